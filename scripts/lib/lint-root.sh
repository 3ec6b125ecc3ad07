# shellcheck shell=bash
# Sourced by platforms/linux/check-deb.sh: the Debian roots whose tools judge
# the Debian package, lintian and appstreamcli, one for each release. The
# package is built for Debian 12 (in the build roots of
# scripts/lib/build-root.sh), so that release's lintian judges it first; then
# testing's, which knows of later practice (a newer debhelper compat level,
# fields that have become defaults) that Debian 12's tools would refuse or
# complain of in turn. The metainfo files are validated by each release's
# appstreamcli, as each release's software centre reads them. Roots of their
# own, so that these packages never reach the build roots. Each is made once
# and cached by scripts/lib/debian-root.sh, keyed by this file, its release
# and the mirror.
#   lint_root [CODENAME]      makes the root of that release (bookworm unless
#                             named) if needed; sets lint_root_dir
#   in_lint_root DIR CMD...   runs CMD in the root lint_root last made, as the
#                             calling user, with the folder DIR at /check
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

lint_root() {
    local release=${1:-bookworm}
    debian_root --release "$release" "lint-$release" "$(realpath "${BASH_SOURCE[0]}")" \
        --variant=apt --include=lintian,appstream || return
    lint_root_dir=$debian_root_dir
}

# The mounts live in a private mount namespace and end with it.
in_lint_root() {
    local folder
    folder=$(realpath "$1")
    shift
    as_root unshare --mount --propagation private -- sh -euc '
        root=$1 folder=$2 uid=$3 gid=$4
        shift 4
        mkdir -p "$root/check"
        mount --bind "$folder" "$root/check"
        mount -t proc proc "$root/proc"
        exec chroot --userspec="$uid:$gid" "$root" env -i PATH=/usr/bin:/bin HOME=/tmp LANG=C.UTF-8 "$@"
    ' in_lint_root "$lint_root_dir" "$folder" "$(id -u)" "$(id -g)" "$@"
}
