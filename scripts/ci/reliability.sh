#!/usr/bin/env bash
# The reliability checks of CI, in build/clang, build/asan and build/tsan (the
# build folders of scripts/lib/build.sh): both programs and their tests built
# warning-free by clang++ and g++, clang-tidy and cppcheck finding nothing,
# the whole end-to-end suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, and ostrel's threading tests under
# ThreadSanitizer, and a minute of fuzzing ostrel's music load
# (scripts/ci/fuzz-music.sh). Any sanitizer report from any process fails the run.
# First, every relative link of the README and docs/ must resolve
# (scripts/ci/check-links.sh), and shellcheck must find nothing in any shell
# script.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh
root=$PWD
clang_dir=$(build_dir clang) asan_dir=$(build_dir asan) tsan_dir=$(build_dir tsan)
jobs=$(nproc)

scripts/install-deps.sh --test --analysis

echo "== the README's and docs/'s links"
scripts/ci/check-links.sh

# Every shell script git tracks, by its #! line or its name; the sourced
# libraries name their shell in a directive. .shellcheckrc has the settings.
echo "== shellcheck"
mapfile -t scripts < <({
    git ls-files -z | xargs -0 awk 'FNR == 1 && /^#!.*[\/ ](ba)?sh$/ { print FILENAME } { nextfile }'
    git ls-files '*.sh'
} | sort -u)
shellcheck "${scripts[@]}"

compiler_cache
configure() { # build-dir, then extra cmake arguments
    local dir=$1
    shift
    cmake -S "$build_source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
        -DCMAKE_CXX_FLAGS=-Werror "${compiler_cache[@]}" "$@" >/dev/null
}
build() { # build-dir [target...]: all of it, or only the targets named
    local dir=$1
    shift
    cmake --build "$dir" --parallel "$jobs" ${1:+--target "$@"}
}

echo "== clang++ build, warnings as errors"
configure "$clang_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
build "$clang_dir"

# The project's own sources, as compiled: no generated or system files.
compiled=$(python3 - "$build_source" "$(build_dir)" "$clang_dir" <<'EOF'
import json, os, sys
root, builds, clang = sys.argv[1:]
seen = sorted({e["file"] for e in json.load(open(os.path.join(clang, "compile_commands.json")))})
print("\n".join(f for f in seen if f.startswith(root + "/") and not f.startswith(builds + "/")))
EOF
)
mapfile -t sources <<<"$compiled"

echo "== clang-tidy (${#sources[@]} files; checks in .clang-tidy)"
scripts/ci/clang-tidy-cached.py "$clang_dir" "${sources[@]}"

echo "== cppcheck"
cppcheck --quiet --project="$clang_dir/compile_commands.json" -i "$clang_dir" \
    --enable=warning,performance,portability --library=googletest \
    --suppress=missingIncludeSystem --inline-suppr --error-exitcode=1 -j "$jobs"

# Every sanitizer writes its reports to files here, one per process, so that a
# report from a program whose exit status no test looks at still fails the run.
reports=$asan_dir/sanitizer-reports
check_reports() {
    if compgen -G "$reports/*" >/dev/null; then
        echo "Sanitizer reports:" >&2
        cat "$reports"/* >&2
        exit 1
    fi
}

echo "== g++ AddressSanitizer + UndefinedBehaviorSanitizer build, the whole suite"
configure "$asan_dir" -DSANITIZE=address
build "$asan_dir"
rm -rf "$reports" && mkdir -p "$reports"
# Mesa unloads its DRI driver as a program closes its display, before the leak
# checker runs: what the driver still held would then look leaked, with no
# names to tell whose it was. Loading the driver from the start keeps it mapped.
dri_driver=$(dpkg -L "libgl1-mesa-dri:$(dpkg --print-architecture)" | grep '/swrast_dri\.so$' | head -n 1)
(
    export ASAN_OPTIONS="halt_on_error=1:exitcode=66:detect_leaks=1:verify_asan_link_order=0:log_path='$reports/asan'"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66:log_path='$reports/ubsan'"
    export LSAN_OPTIONS="suppressions='$root/tests/sanitizers/lsan.supp':print_suppressions=0"
    export LD_PRELOAD=$dri_driver
    # The sanitizer builds' own programs are those of the row the test build makes.
    ctest --test-dir "$asan_dir" --output-on-failure --parallel "$jobs" \
        --label-exclude "$(target_labels_excluded "$(target_machine)")"
)
check_reports

echo "== g++ ThreadSanitizer build, ostrel's threading tests"
reports=$tsan_dir/sanitizer-reports
configure "$tsan_dir" -DSANITIZE=thread
# Only what those tests run: their labels' targets.
build "$tsan_dir" labelled_threading labelled_in_process
rm -rf "$reports" && mkdir -p "$reports"
(
    export TSAN_OPTIONS="halt_on_error=1:exitcode=66:log_path='$reports/tsan'"
    ctest --test-dir "$tsan_dir" --output-on-failure --parallel "$jobs" --label-regex '^(threading|in_process)$'
)
check_reports

echo "== libFuzzer over ostrel's music load, for a minute"
scripts/ci/fuzz-music.sh
echo "== reliability checks passed"
