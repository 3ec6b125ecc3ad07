# Sourced by platforms/linux/check-deb.sh: the Debian 12 root whose lintian
# judges the Debian packages. They are built for Debian 12 (in the build roots
# of scripts/lib/build-root.sh), so that release's lintian judges them, not
# this machine's: a later lintian knows of later practice (a newer debhelper
# compat level, fields that have become defaults), which Debian 12's tools
# would refuse or complain of in turn. A root of its own, so that lintian's
# packages never reach the build roots. Made once and cached by
# scripts/lib/debian-root.sh, keyed by this file and the mirror.
#   lint_root                 makes the root if needed; sets lint_root_dir
#   in_lint_root DIR CMD...   runs CMD in that root as the calling user, with
#                             the folder DIR at /check
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

lint_root() {
    debian_root lint "$(realpath "${BASH_SOURCE[0]}")" --variant=apt --include=lintian || return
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
