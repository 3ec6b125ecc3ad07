# Sourced by scripts/arm64-root.sh and scripts/bare-root.sh: a Debian 12 root
# made once with mmdebstrap and cached by scripts/cache.sh, keyed by its
# recipe (the file that holds its mmdebstrap options and package list), this
# file and the mirror it came from, so a changed recipe makes a new one.
#   debian_root NAME RECIPE MMDEBSTRAP_OPTION...
#       makes the root NAME from RECIPE if needed; sets debian_root_dir
. "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
# make_debian_root FOLDER SOURCES NAME MMDEBSTRAP_OPTION...
make_debian_root() {
    local folder=$1 sources=$2 name=$3
    shift 3
    echo "Making the Debian 12 root $name (once): $folder"
    as_root mmdebstrap --quiet --mode=root "$@" bookworm "$folder" "$sources"
}

debian_root() {
    local name=$1 recipe=$2
    shift 2
    # The root uses the machine's own Debian mirror, as its sources name it.
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ ! -r "$sources" ]; then
        echo "$name root: $sources is missing: cannot tell which Debian mirror to use" >&2
        return 2
    fi
    cached --as-root "$name-root" "$(cache_key "$recipe" "${BASH_SOURCE[0]}" "$sources")" \
        make_debian_root "$sources" "$name" "$@" || return
    debian_root_dir=$cached_dir
}
