# Sourced by ./test.sh, ./package.sh, .ci/run and the scripts they call: the
# table of targets (targets.txt) and the one rule for build folders.
#   target_names             prints the targets, one a line, in the table's order
#   target_row NAME          sets target_programs, target_build,
#                            target_launcher, target_patience, target_runtimes
#                            (an array), target_suite, target_package and
#                            target_release (paths in the project made
#                            absolute, - made empty); status 64 and a message
#                            for a target the table lacks
#   target_runtimes_here NAME
#                            fills the array target_runtimes_here with the
#                            runtimes of NAME's row that this machine has:
#                            for a row named for a dpkg architecture of this
#                            machine (amd64, arm64), whose programs run on
#                            its installed libraries, those installed for
#                            it; for any other, all of the row's (they are
#                            shipped with the programs)
#   target_env NAME RUNTIME  fills the array target_env with the environment
#                            that runs the tests on NAME's programs on RUNTIME
#   target_labels_excluded NAME
#                            prints the CTest label regex of the tests that
#                            do not run for NAME's programs: in_process (a
#                            module built here, run in-process) unless the
#                            test build makes NAME's programs, and
#                            only_OTHER for every other row
#   build_dir NAME           prints the build folder NAME: build/NAME
#   test_build [TARGET...]   configures the one test build, build/tests (never
#                            a sanitizer build), and
#                            builds it (only TARGET... if given); sets
#                            test_build_dir
#   compiler_cache           fills the array compiler_cache with the cmake
#                            options that send a build for this machine (the
#                            test build, the clang and sanitizer builds)
#                            through ccache, where it is installed
#   project_version          prints the project's version, from CMakeLists.txt
targets_project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
targets_table=$targets_project/targets.txt
. "$targets_project/scripts/sdl-runtime.sh"

target_names() {
    awk '!/^#/ && NF { print $1 }' "$targets_table"
}

# A command of the table: a path in the project made absolute, - none.
target_command() {
    case "$1" in
        -) echo ;;
        */*) echo "$targets_project/$1" ;;
        *) echo "$1" ;;
    esac
}

target_row() {
    local row
    row=$(awk -v name="$1" '!/^#/ && $1 == name' "$targets_table")
    if [ -z "$row" ]; then
        echo "no target \"$1\": the targets are $(target_names | paste -sd' ')" >&2
        return 64
    fi
    local name programs build launcher runtimes package release
    read -r name programs build launcher target_patience runtimes target_suite package release <<<"$row"
    target_programs=$targets_project/$programs
    target_build=$(target_command "$build")
    target_launcher=$(target_command "$launcher")
    target_package=$(target_command "$package")
    target_release=$(target_command "$release")
    IFS=, read -r -a target_runtimes <<<"$runtimes"
}

# The SDL 1.2 runtimes installed for a dpkg architecture, one a line: classic
# where libsdl1.2debian is classic SDL 1.2 (Debian 12), compat where
# sdl12-compat is (libsdl1.2-compat; from Debian 13 on, libsdl1.2debian
# itself is sdl12-compat and classic SDL 1.2 is gone).
sdl_runtimes_installed() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Status} ${source:Package}' "libsdl1.2debian:$1" 2>/dev/null) || true
    case "$status" in
        "installed libsdl1.2") echo classic ;;
        "installed sdl12-compat") echo compat; return ;;
    esac
    [ "$(dpkg-query -W -f='${db:Status-Status}' "libsdl1.2-compat:$1" 2>/dev/null)" != installed ] || echo compat
}

target_runtimes_here() {
    target_row "$1" || return
    target_runtimes_here=("${target_runtimes[@]}")
    local architectures installed runtime
    architectures=$(dpkg --print-architecture; dpkg --print-foreign-architectures)
    grep -qx -- "$1" <<<"$architectures" || return 0
    installed=$(sdl_runtimes_installed "$1")
    target_runtimes_here=()
    for runtime in "${target_runtimes[@]}"; do
        ! grep -qx -- "$runtime" <<<"$installed" || target_runtimes_here+=("$runtime")
    done
}

target_env() {
    target_row "$1" || return
    sdl_runtime_env "$2" || return
    target_env=(DEMO_TARGET="$1" DEMO_PROGRAMS_DIR="$target_programs" DEMO_LAUNCHER="$target_launcher"
                DEMO_PATIENCE="$target_patience" "${runtime_env[@]}")
}

target_labels_excluded() {
    target_row "$1" || return
    local excluded=() other
    [ -z "$target_build" ] || excluded+=(in_process)
    for other in $(target_names); do
        [ "$other" = "$1" ] || excluded+=("only_$other")
    done
    echo "^($(IFS='|'; echo "${excluded[*]}"))\$"
}

build_dir() {
    echo "build/$1"
}

# ccache keys each object by the compiler, its options and the preprocessed
# source (and, with debug information, the build folder), so only what
# changed is compiled again, in a clone at the same place as well. Its cache
# is kept beside the project's others. The release builds do without it.
compiler_cache() {
    compiler_cache=()
    command -v ccache >/dev/null || return 0
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/ccache}
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

test_build() {
    test_build_dir=$targets_project/$(build_dir tests)
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    compiler_cache
    cmake -S "$targets_project" -B "$test_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
        -DSANITIZE= "${compiler_cache[@]}" >/dev/null
    cmake --build "$test_build_dir" --parallel "$(nproc)" "${targets[@]}"
}

project_version() {
    sed -n 's/^project(sdl_demos VERSION \([^ ]*\)$/\1/p' "$targets_project/CMakeLists.txt"
}
