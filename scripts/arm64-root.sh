# Sourced by scripts/build-arm64.sh and scripts/package-deb.sh: the minimal
# Debian 12 build root the arm64 cross build happens in. The arm64
# development packages of SDL 1.2 cannot be installed beside the amd64 ones,
# so they never go on this machine, only in here. The root is made once with
# mmdebstrap and cached by scripts/debian-root.sh, keyed by this file (which
# holds its package list) and the mirror it came from.
#   arm64_root            makes the root if needed; sets arm64_root_dir
#   in_arm64_root CMD...  runs CMD in the root as the calling user, with the
#                         work tree (the current folder) at /src

# What the build root holds: the cross compiler, CMake and the arm64
# development files of what the demos link, and cpack's tools for packaging.
arm64_root_packages=(crossbuild-essential-arm64 cmake pkg-config dpkg-dev file
                     libsdl1.2-dev:arm64 libsdl-mixer1.2-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64)
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

arm64_root() {
    local include
    include=$(IFS=,; echo "${arm64_root_packages[*]}")
    debian_root arm64 "$(realpath "${BASH_SOURCE[0]}")" \
        --variant=apt --architectures=amd64,arm64 --include="$include" || return
    arm64_root_dir=$debian_root_dir
}

# The mounts live in a private mount namespace and end with it.
in_arm64_root() {
    as_root unshare --mount --propagation private -- sh -euc '
        root=$1 src=$2 uid=$3 gid=$4
        shift 4
        mkdir -p "$root/src"
        mount --bind "$src" "$root/src"
        mount -t proc proc "$root/proc"
        exec chroot --userspec="$uid:$gid" "$root" env HOME=/tmp "$@"
    ' in_arm64_root "$arm64_root_dir" "$PWD" "$(id -u)" "$(id -g)" "$@"
}
