# Sourced by the commands that build for this machine, and by
# scripts/lib/targets.sh: the build folders, the one test build, the compiler
# cache, and the project's version.
#   build_dir NAME           prints the build folder NAME: build/NAME
#   test_build_folder        the test build's folder, in the project
#   test_build [TARGET...]   configures the one test build, build/tests (never
#                            a sanitizer build), and builds it (only TARGET...
#                            if given); sets test_build_dir
#   compiler_cache           fills the array compiler_cache with the cmake
#                            options that send a build for this machine (the
#                            test build, the clang and sanitizer builds)
#                            through ccache, where it is installed
#   project_version          prints the project's version, from CMakeLists.txt
#   release_file TARGET      prints the release file ./package.sh TARGET made,
#                            as dist/NAME: the one that dist/BUILDINFO records
#                            for TARGET (scripts/release-record.sh); status 2
#                            and a message when there is none, or more than one
build_project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")

build_dir() {
    echo "build/$1"
}

test_build_folder=$(build_dir tests)

# ccache keys each object by the compiler, its options and the preprocessed
# source, so only what changed is compiled again, in a clone at any place:
# paths under the project count relative to it (CCACHE_BASEDIR), and the build
# folder is left out of the key (CCACHE_NOHASHDIR), as the objects do not
# carry it: the project's paths in their debug information are written
# relative to the project (-ffile-prefix-map, in compiler_cache's flags). Its
# cache is kept beside the project's others. The release builds do without it.
compiler_cache() {
    compiler_cache=()
    command -v ccache >/dev/null || return 0
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/ccache}
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
    export CCACHE_BASEDIR=$build_project CCACHE_NOHASHDIR=true
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

test_build() {
    test_build_dir=$build_project/$test_build_folder
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    compiler_cache
    cmake -S "$build_project" -B "$test_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
        -DSANITIZE= "${compiler_cache[@]}" >/dev/null
    cmake --build "$test_build_dir" --parallel "$(nproc)" "${targets[@]}"
}

project_version() {
    sed -n 's/^project(sdl-demos VERSION \([^ ]*\)$/\1/p' "$build_project/CMakeLists.txt"
}

release_file() {
    local record=$build_project/dist/BUILDINFO files
    files=$([ ! -f "$record" ] || awk -v target="$1" '
        /^File: / { file = substr($0, 7) }
        $0 == "Target: " target { print file }' "$record")
    case "$files" in
        '') echo "no release file of $1 in dist/: ./package.sh $1 makes it" >&2; return 2 ;;
        *$'\n'*) echo "more than one release file of $1 in dist/: $(paste -sd' ' <<<"$files")" >&2; return 2 ;;
    esac
    echo "dist/$files"
}
