# Sourced by scripts/build-arm64.sh and scripts/package-arm64.sh: the minimal
# Debian 12 build root the arm64 cross build happens in. The arm64
# development packages of SDL 1.2 cannot be installed beside the amd64 ones,
# so they never go on this machine, only in here. The root is made once with
# mmdebstrap and cached, keyed by this file (which holds its package list) and
# the mirror it came from, so a changed recipe makes a new one.
#   arm64_root            makes the root if needed; sets arm64_root_dir
#   in_arm64_root CMD...  runs CMD in the root as the calling user, with the
#                         work tree (the current folder) at /src

# What the build root holds: the cross compiler, CMake and the arm64
# development files of what the demos link, and cpack's tools for packaging.
arm64_root_packages=(crossbuild-essential-arm64 cmake pkg-config dpkg-dev file
                     libsdl1.2-dev:arm64 libsdl-mixer1.2-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64)
arm64_root_recipe=$(realpath "${BASH_SOURCE[0]}")
arm64_root_sudo=()
[ "$(id -u)" -eq 0 ] || arm64_root_sudo=(sudo)

arm64_root() {
    # The build root uses the machine's own Debian mirror, as its sources name it.
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ ! -r "$sources" ]; then
        echo "arm64 build root: $sources is missing: cannot tell which Debian mirror to use" >&2
        return 2
    fi
    local cache key
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos
    key=$(cat "$arm64_root_recipe" "$sources" | sha256sum | cut -c1-16)
    arm64_root_dir=$cache/arm64-root-$key
    [ -e "$arm64_root_dir/.complete" ] && return 0

    mkdir -p "$cache"
    # One maker at a time; a half-made root is never left under the final name.
    (
        flock 9
        [ -e "$arm64_root_dir/.complete" ] && exit 0
        echo "Making the Debian 12 build root for arm64 (once): $arm64_root_dir"
        local tmp=$arm64_root_dir.tmp include old
        "${arm64_root_sudo[@]}" rm -rf "$tmp"
        include=$(IFS=,; echo "${arm64_root_packages[*]}")
        "${arm64_root_sudo[@]}" mmdebstrap --quiet --mode=root --variant=apt \
            --architectures=amd64,arm64 --include="$include" bookworm "$tmp" "$sources"
        "${arm64_root_sudo[@]}" touch "$tmp/.complete"
        # Roots made from an older recipe are of no further use.
        for old in "$cache"/arm64-root-*; do
            [ -d "$old" ] && [ "$old" != "$tmp" ] && "${arm64_root_sudo[@]}" rm -rf "$old"
        done
        "${arm64_root_sudo[@]}" mv "$tmp" "$arm64_root_dir"
    ) 9>"$cache/arm64-root.lock"
}

# The mounts live in a private mount namespace and end with it.
in_arm64_root() {
    "${arm64_root_sudo[@]}" unshare --mount --propagation private -- sh -euc '
        root=$1 src=$2 uid=$3 gid=$4
        shift 4
        mkdir -p "$root/src"
        mount --bind "$src" "$root/src"
        mount -t proc proc "$root/proc"
        exec chroot --userspec="$uid:$gid" "$root" env HOME=/tmp "$@"
    ' in_arm64_root "$arm64_root_dir" "$PWD" "$(id -u)" "$(id -g)" "$@"
}
