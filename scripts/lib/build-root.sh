# shellcheck shell=bash
# Sourced by platforms/linux/package.sh, platforms/linux/test-release.sh and
# platforms/linux/build.sh: the minimal Debian 12 build roots the Debian
# package is built in, one for each architecture: amd64 natively, arm64
# cross-built from amd64. The arm64 development packages of SDL 1.2 cannot be
# installed beside the amd64 ones, so they never go on this machine, only in
# the arm64 root, where the arm64 programs of the tests are built too.
# Each root holds the compilers and what `apt-get build-dep` installs for the
# Build-Depends of debian/control, and nothing more, so that a build
# dependency missing there fails the package's build. A root is made once with
# mmdebstrap and cached by scripts/lib/debian-root.sh, keyed by this file,
# debian/control and the mirror it came from.
#   build_root ARCH       makes the root for ARCH (amd64 or arm64) if needed;
#                         sets build_root_dir
#   in_build_root CMD...  runs CMD in that root as the calling user, with the
#                         work tree (the current folder) at /src and the
#                         folder the commands write in (build_output,
#                         scripts/lib/build.sh) at /out
#   in_build_root_path PATH
#                         prints PATH, a folder in build_output, as the root
#                         sees it
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

build_root() {
    local arch=$1 recipe control options
    recipe=$(realpath "${BASH_SOURCE[0]}")
    control=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../debian/control")
    # shellcheck disable=SC2054 # mmdebstrap's lists are comma-separated
    case "$arch" in
        amd64) options=(--include=build-essential) ;;
        arm64) options=(--architectures=amd64,arm64 --include=build-essential,crossbuild-essential-arm64) ;;
        *)
            echo "no build root for $arch: amd64 or arm64" >&2
            return 64
            ;;
    esac
    # apt-get build-dep reads the Build-Depends of a source folder's
    # debian/control, here a copy of the project's alone. What it installs is
    # not listed; its errors are shown. A cross build runs no tests
    # (platforms/linux/package.sh): its root has none of theirs.
    local build_dep profiles=
    [ "$arch" = amd64 ] || profiles=nocheck
    build_dep=$(printf 'mkdir -p "$1/tmp/build-dep/debian" && cp %q "$1/tmp/build-dep/debian/" &&
        chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get build-dep --yes --quiet --no-install-recommends \
            --host-architecture=%q --build-profiles=%q /tmp/build-dep >/dev/null &&
        rm -r "$1/tmp/build-dep"' "$control" "$arch" "$profiles")
    # The root's key covers the recipe and what apt-get build-dep read.
    debian_root "$arch-build" <(cat "$recipe" "$control") \
        --variant=apt "${options[@]}" --customize-hook="$build_dep" || return
    build_root_dir=$debian_root_dir
}

# The mounts live in a private mount namespace and end with it.
# shellcheck disable=SC2154 # build_output: scripts/lib/build.sh, sourced beside this
in_build_root() {
    mkdir -p "$build_output"
    as_root unshare --mount --propagation private -- sh -euc '
        root=$1 src=$2 out=$3 uid=$4 gid=$5
        shift 5
        mkdir -p "$root/src" "$root/out"
        mount --bind "$src" "$root/src"
        mount --bind "$out" "$root/out"
        mount -t proc proc "$root/proc"
        exec chroot --userspec="$uid:$gid" "$root" env HOME=/tmp "$@"
    ' in_build_root "$build_root_dir" "$PWD" "$build_output" "$(id -u)" "$(id -g)" "$@"
}

in_build_root_path() {
    echo "/out${1#"$build_output"}"
}
