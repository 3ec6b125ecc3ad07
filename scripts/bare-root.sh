# Sourced by scripts/ci-bare-machine.sh: the bare machine, a minimal Debian 12
# root (mmdebstrap's minbase: dpkg, apt and the essential packages, nothing of
# the project's), made once and cached by scripts/debian-root.sh. A run never
# changes the cached root: it works on a fresh copy.
#   bare_root              makes the root if needed; sets bare_root_dir
#   bare_root_copy DIR     puts a fresh copy of the root in DIR
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

bare_root() {
    debian_root bare "$(realpath "${BASH_SOURCE[0]}")" --variant=minbase || return
    bare_root_dir=$debian_root_dir
}

bare_root_copy() {
    as_root rm -rf "$1"
    as_root cp -a --reflink=auto "$bare_root_dir" "$1"
    as_root rm -f "$1/.complete"
}
