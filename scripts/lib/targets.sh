# Sourced by ./test.sh, ./package.sh, .ci/run and the scripts they call: the
# table of targets (targets.txt) and the one rule for build folders.
#   target_names             prints the targets, one a line, in the table's order
#   target_row NAME          sets target_programs, target_build,
#                            target_launcher, target_patience, target_runtimes
#                            (an array: the row's runtimes this machine has,
#                            the release's own first), target_suite,
#                            target_package and target_release (paths in the
#                            project made absolute, - made empty); status 64
#                            and a message for a target the table lacks
#   target_runtime NAME [RUNTIME]
#                            prints the runtime the tests of NAME's programs
#                            run on: RUNTIME (compat made this machine's
#                            sdl12-compat), by default the first; status 64
#                            and one line naming those it has if the machine
#                            has no such runtime for them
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
targets_project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
targets_table=$targets_project/targets.txt
. "$targets_project/scripts/lib/sdl-runtime.sh"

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
    local listed here
    IFS=, read -r -a listed <<<"$runtimes"
    target_runtimes=("${listed[@]}")
    # A row whose programs run on this machine's SDL 1.2, rather than on one
    # their release ships (Windows) or the browser's, lists sdl12-compat.
    target_machine_sdl=
    [[ "$runtimes" != *compat-* ]] || target_machine_sdl=1
    if [ -n "$target_machine_sdl" ]; then
        # In the order of this machine's runtimes: its release's own first.
        here=$(sdl_runtimes)
        mapfile -t target_runtimes < <(grep -Fx -f <(printf '%s\n' "${listed[@]}") <<<"$here")
    fi
}

target_runtime() {
    target_row "$1" || return
    local asked=${2:-} name
    if [ -z "$asked" ]; then
        if [ ${#target_runtimes[@]} -eq 0 ]; then
            echo "the $1 programs run on none of this machine's SDL 1.2 runtimes ($(sdl_runtimes | paste -sd' '))" >&2
            return 64
        fi
        echo "${target_runtimes[0]}"
        return
    fi
    name=$asked
    if [ -n "$target_machine_sdl" ]; then
        name=$(sdl_runtime_name "$asked") || return
    fi
    if ! printf '%s\n' "${target_runtimes[@]}" | grep -qx -- "$name"; then
        echo "SDL_RUNTIME=$asked: the $1 programs run here on ${target_runtimes[*]}" >&2
        return 64
    fi
    echo "$name"
}

target_env() {
    target_row "$1" || return
    if [ -n "$target_machine_sdl" ]; then
        sdl_runtime_env "$2" || return
    else
        runtime_env=(SDL_RUNTIME="$2")
    fi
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
    export CCACHE_BASEDIR=$targets_project CCACHE_NOHASHDIR=true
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
    sed -n 's/^project(sdl-demos VERSION \([^ ]*\)$/\1/p' "$targets_project/CMakeLists.txt"
}
