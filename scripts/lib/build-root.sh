# shellcheck shell=bash
# Sourced by platforms/linux/package.sh, platforms/linux/test-release.sh and
# platforms/linux/build.sh: the minimal Debian 12 build roots the Debian
# package is built in, one for each architecture: this machine's (amd64)
# natively, every other cross-built from it, with Debian's cross toolchain for
# that architecture (crossbuild-essential-ARCH) and its toolchain file,
# platforms/linux/toolchain-ARCH.cmake. Another architecture's development
# packages of SDL 1.2 cannot be installed beside this machine's, so they never
# go on this machine, only in that architecture's root, where its programs of
# the tests are built too.
# Each root holds the compilers and what `apt-get build-dep` installs for the
# Build-Depends of debian/control, and nothing more, so that a build
# dependency missing there fails the package's build. A root is made once with
# mmdebstrap and cached by scripts/lib/debian-root.sh, keyed by this file,
# debian/control and the mirror it came from.
#   build_root ARCH       makes the root for ARCH (this machine's, or one
#                         with a toolchain file) if needed; sets
#                         build_root_dir; status 64 and a message for another
#   in_build_root CMD...  runs CMD in that root as the calling user, with the
#                         work tree (the current folder) at /src and the
#                         folder the commands write in (build_output,
#                         scripts/lib/build.sh) at /out
#   in_build_root_path PATH
#                         prints PATH, a folder in build_output, as the root
#                         sees it
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

build_root() {
    local arch=$1 recipe project control options native
    recipe=$(realpath "${BASH_SOURCE[0]}")
    project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
    control=$project/debian/control
    native=$(dpkg --print-architecture)
    if [ "$arch" = "$native" ]; then
        options=(--include=build-essential)
    elif [ -f "$project/platforms/linux/toolchain-$arch.cmake" ]; then
        options=(--architectures="$native,$arch" --include="build-essential,crossbuild-essential-$arch")
    else
        local known=("$project"/platforms/linux/toolchain-*.cmake)
        known=("${known[@]##*/toolchain-}")
        echo "no build root for $arch: $native, or an architecture with its platforms/linux/toolchain-ARCH.cmake" \
             "(${known[*]%.cmake})" >&2
        return 64
    fi
    # apt-get build-dep reads the Build-Depends of a source folder's
    # debian/control, here a copy of the project's alone. What it installs is
    # not listed; its errors are shown. A cross build runs no tests
    # (platforms/linux/package.sh): its root has none of theirs.
    local build_dep profiles=
    [ "$arch" = "$native" ] || profiles=nocheck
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
