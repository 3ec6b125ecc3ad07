# Sourced by scripts/arm64-root.sh and scripts/bare-root.sh: a Debian 12 root
# made once with mmdebstrap and cached, keyed by its recipe (the file that
# holds its mmdebstrap options and package list), this file and the mirror it
# came from, so a changed recipe makes a new one.
#   debian_root NAME RECIPE MMDEBSTRAP_OPTION...
#       makes the root NAME from RECIPE if needed; sets debian_root_dir
debian_root_sudo=()
[ "$(id -u)" -eq 0 ] || debian_root_sudo=(sudo)

debian_root() {
    local name=$1 recipe=$2
    shift 2
    # The root uses the machine's own Debian mirror, as its sources name it.
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ ! -r "$sources" ]; then
        echo "$name root: $sources is missing: cannot tell which Debian mirror to use" >&2
        return 2
    fi
    local cache key
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos
    key=$(cat "$recipe" "${BASH_SOURCE[0]}" "$sources" | sha256sum | cut -c1-16)
    debian_root_dir=$cache/$name-root-$key
    [ -e "$debian_root_dir/.complete" ] && return 0

    mkdir -p "$cache"
    # One maker at a time; a half-made root is never left under the final name.
    (
        flock 9
        [ -e "$debian_root_dir/.complete" ] && exit 0
        echo "Making the Debian 12 root $name (once): $debian_root_dir"
        local tmp=$debian_root_dir.tmp old
        "${debian_root_sudo[@]}" rm -rf "$tmp"
        "${debian_root_sudo[@]}" mmdebstrap --quiet --mode=root "$@" bookworm "$tmp" "$sources"
        "${debian_root_sudo[@]}" touch "$tmp/.complete"
        # Roots made from an older recipe are of no further use.
        for old in "$cache/$name"-root-*; do
            [ -d "$old" ] && [ "$old" != "$tmp" ] && "${debian_root_sudo[@]}" rm -rf "$old"
        done
        "${debian_root_sudo[@]}" mv "$tmp" "$debian_root_dir"
    ) 9>"$cache/$name-root.lock"
}
