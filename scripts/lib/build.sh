# shellcheck shell=bash
# Sourced by the commands that build for this machine, and by
# scripts/lib/targets.sh: the checkout's folders, the build folders, the one
# test build, the compiler cache, and the project's version.
#   build_project            the checkout, absolute
#   build_output             the folder the commands write in, its build/ and
#                            dist/: SDL_DEMOS_OUTPUT if set, otherwise the
#                            checkout, or for a checkout that cannot be built
#                            in (not writable, or a path with a ":", which
#                            make takes for a rule's) a folder of its own in
#                            ${XDG_CACHE_HOME:-~/.cache}/sdl-demos/checkout-KEY/,
#                            keyed by the checkout's path, said once
#   build_source             the checkout as the builds name it: itself, or
#                            for a path with a ":" a link to it in build_output
#   build_dist               build_output/dist, where ./package.sh puts the
#                            release files
#   build_dir NAME           prints the build folder NAME: build_output/build/NAME,
#                            and build_output/build with no NAME
#   build_writable FOLDER    status 0 if FOLDER can be written or made; a
#                            message naming it and the fix otherwise, status 73
#   build_not_through_sudo COMMAND
#                            refuses, status 77 and one line, a command run
#                            as root through sudo in a checkout its user
#                            owns, which would leave root's files there
#   test_build_folder        the test build's folder
#   test_build [TARGET...]   configures the one test build, build/tests (never
#                            a sanitizer build), and builds it (only TARGET...
#                            if given); sets test_build_dir
#   compiler_cache           fills the array compiler_cache with the cmake
#                            options that send a build for this machine (the
#                            test build, the clang and sanitizer builds)
#                            through ccache, where it is installed
#   project_version          prints the project's version, from CMakeLists.txt
#   release_file TARGET      prints the release file ./package.sh TARGET made,
#                            as build_dist/NAME: the one that BUILDINFO records
#                            for TARGET (scripts/release-record.sh); status 2
#                            and a message when there is none, or more than one
build_project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")

build_not_through_sudo() {
    [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] || return 0
    [ "$(stat -c %u "$build_project")" = "$SUDO_UID" ] || return 0
    echo "${1:-$0}: run it as yourself, without sudo: it asks sudo itself for the packages it installs, and a run as root would leave root's files in your checkout" >&2
    return 77
}

build_output=${SDL_DEMOS_OUTPUT:-}
if [ -n "$build_output" ]; then
    # A relative folder is the checkout's, where every command starts.
    [[ "$build_output" == /* ]] || build_output=$build_project/$build_output
    build_output=$(realpath -m -- "$build_output")
elif [ -w "$build_project" ] && [[ "$build_project" != *:* ]]; then
    build_output=$build_project
else
    build_output=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/checkout-$(printf '%s' "$build_project" | sha256sum | cut -c1-16)
    # Said once a run, by its first command (and not by one refused).
    if [ "${SDL_DEMOS_SAID:-}" != "$build_project" ] && build_not_through_sudo 2>/dev/null; then
        if [ -w "$build_project" ]; then
            echo "The checkout's path has a \":\", which make takes for a rule's: building in $build_output (SDL_DEMOS_OUTPUT=FOLDER chooses another)" >&2
        else
            echo "The checkout is read-only here: building in $build_output (SDL_DEMOS_OUTPUT=FOLDER chooses another)" >&2
        fi
        export SDL_DEMOS_SAID=$build_project
    fi
fi
if [[ "$build_output" == *:* ]]; then
    echo "cannot build in $build_output: make takes the \":\" in its path for a rule's; choose another with SDL_DEMOS_OUTPUT=FOLDER" >&2
    exit 2
fi
build_dist=$build_output/dist

build_dir() {
    echo "$build_output/build${1:+/$1}"
}

build_writable() {
    local existing=$1
    while [ ! -e "$existing" ]; do existing=$(dirname "$existing"); done
    [ -w "$existing" ] && return 0
    if [ "$(stat -c %u "$existing")" != "$(id -u)" ]; then
        echo "cannot write in $existing, which $(stat -c %U "$existing") owns (left by a run as root?): remove it with sudo rm -rf \"$existing\", or choose another folder with SDL_DEMOS_OUTPUT=FOLDER" >&2
    else
        echo "cannot write in $existing: make it writable (chmod u+w \"$existing\"), or choose another folder with SDL_DEMOS_OUTPUT=FOLDER" >&2
    fi
    return 73
}

build_source=$build_project
if [[ "$build_project" == *:* ]]; then
    build_source=$build_output/source
    # Not made by a run that build_not_through_sudo refuses, which would own it.
    build_not_through_sudo 2>/dev/null && mkdir -p "$build_output" && ln -sfn "$build_project" "$build_source"
fi

test_build_folder=$(build_dir tests)

# ccache keys each object by the compiler, its options and the preprocessed
# source, so only what changed is compiled again, in a clone at any place:
# paths under the project count relative to it (CCACHE_BASEDIR), and the build
# folder is left out of the key (CCACHE_NOHASHDIR), as the objects do not
# carry it: the project's paths in their debug information are written
# relative to the project (-ffile-prefix-map, in CMakeLists.txt's
# project_options). Its cache is kept beside the project's others. The release
# builds do without it.
compiler_cache() {
    compiler_cache=()
    command -v ccache >/dev/null || return 0
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/ccache}
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
    export CCACHE_BASEDIR=$build_source CCACHE_NOHASHDIR=true
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

test_build() {
    test_build_dir=$test_build_folder
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    build_writable "$test_build_dir" || return
    compiler_cache
    cmake -S "$build_source" -B "$test_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
        -DSANITIZE= "${compiler_cache[@]}" >/dev/null
    cmake --build "$test_build_dir" --parallel "$(nproc)" "${targets[@]}"
}

project_version() {
    sed -n 's/^project(sdl-demos VERSION \([^ ]*\)$/\1/p' "$build_project/CMakeLists.txt"
}

release_file() {
    local record=$build_dist/BUILDINFO files
    files=$([ ! -f "$record" ] || awk -v target="$1" '
        /^File: / { file = substr($0, 7) }
        $0 == "Target: " target { print file }' "$record")
    case "$files" in
        '') echo "no release file of $1 in $build_dist/: ./package.sh $1 makes it" >&2; return 2 ;;
        *$'\n'*) echo "more than one release file of $1 in $build_dist/: $(paste -sd' ' <<<"$files")" >&2; return 2 ;;
    esac
    echo "$build_dist/$files"
}
