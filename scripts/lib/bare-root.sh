# Sourced by scripts/ci/bare-machine.sh: the bare machine, a minimal Debian
# root of one release (mmdebstrap's minbase: dpkg, apt and the essential
# packages, nothing of the project's), made once for each release and cached
# by scripts/lib/debian-root.sh. A run never changes the cached root: it works on
# a fresh copy.
#   bare_root [CODENAME]   makes the root of that release (bookworm, Debian
#                          12, unless named) if needed; sets bare_root_dir
#   bare_root_copy DIR     puts a fresh copy of the root in DIR
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

bare_root() {
    local release=${1:-bookworm}
    # Its sources are where Debian's own images keep them, debian.sources,
    # the file scripts/lib/debian-root.sh reads the mirror from, as on this
    # machine.
    debian_root --release "$release" "bare-$release" "$(realpath "${BASH_SOURCE[0]}")" --variant=minbase \
        --customize-hook='mv "$1/etc/apt/sources.list.d/0000main.sources" "$1/etc/apt/sources.list.d/debian.sources"' ||
        return
    bare_root_dir=$debian_root_dir
}

bare_root_copy() {
    as_root rm -rf "$1"
    as_root cp -a --reflink=auto "$bare_root_dir" "$1"
    as_root rm -f "$1/.complete"
}
