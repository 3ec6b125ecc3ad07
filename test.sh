#!/usr/bin/env bash
# Builds the demos and their tests and runs the whole suite. The tests start
# their own X server (Xvfb) and record sound with SDL's disk audio driver or
# from a private PulseAudio of their own, so no display or sound card is needed.
#   ./test.sh                      the programs built for this machine (its row in
#                                  targets.txt: the one the test build makes)
#   ./test.sh --target arm64       arm64 Linux programs, run through qemu
#   ./test.sh --target windows     64-bit Windows programs, run through Wine
#   ./test.sh --target web         both built for the web, run in Chromium and Firefox ESR
# The targets, and how each is built and run, are the rows of targets.txt. The
# test programs themselves always run on this machine: one test build, in
# build/tests/, serves every target.
# Exit status: 0, all passed; 64, a bad target; 73, a build folder that cannot
# be written; 77, a run as root through sudo in one's own checkout; otherwise
# the suite's.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/targets.sh
. scripts/lib/build.sh
build_not_through_sudo ./test.sh || exit
build_writable "$(build_dir)" || exit

usage() {
    echo "usage: ./test.sh [--target $(target_names | paste -sd'|')]" >&2
    exit 64
}
target=$(target_machine) || exit
while [ $# -gt 0 ]; do
    case "$1" in
        --target)
            [ $# -ge 2 ] || usage
            target=$2
            shift 2
            ;;
        --target=*)
            target=${1#--target=}
            shift
            ;;
        *) usage ;;
    esac
done
target_row "$target" || exit

if [ "$target_suite" = node ]; then
    # The browser suite (tests/web/): node's test runner, and puppeteer-core
    # from the lock file driving Debian's Chromium.
    target_runtime "$target" "${SDL_RUNTIME:-}" >/dev/null || exit
    scripts/install-deps.sh --web
    "$target_build" "$target"
    platforms/web/test-deps.sh
    echo "Running the browser suite for the $target programs in Chromium and Firefox ESR"
    export WEB_SITE_DIR="$target_programs/site"
    # The pages' audits run alone, after the rest: the time they measure is
    # the page's, not that of the other test files' browsers.
    mapfile -t suite < <(find tests/web -maxdepth 1 -name '*.test.js' ! -name audits.test.js | LC_ALL=C sort)
    status=0
    node --test "${suite[@]}" || status=$?
    node --test tests/web/audits.test.js || status=$?
    exit "$status"
fi

scripts/install-deps.sh --test
# The suite runs on the SDL 1.2 runtime named by SDL_RUNTIME (classic,
# compat-sdl2, compat-sdl3, or compat for this release's sdl12-compat), by
# default on the release's own; the tests check that they got the one asked
# for (docs/runtimes.md).
runtime=$(target_runtime "$target" "${SDL_RUNTIME:-}") || exit
[ -z "$target_build" ] || "$target_build" "$target"
test_build
target_env "$target" "$runtime"
# A test labelled in_process runs a module built here, not the programs: it
# runs only for the row whose programs the test build makes. One labelled
# only_NAME runs only for the row NAME.
# sway's headless desktop is the tests' from Debian 13 on, where
# scripts/install-deps.sh --test installs it: where it is not installed, the
# cases on it (labelled sway) are left out, and said so.
also_excluded=()
if ! command -v sway >/dev/null; then
    also_excluded=(sway)
    echo "No sway here (scripts/install-deps.sh installs it from Debian 13 on): the cases on its desktop are left out"
fi
labels_excluded=$(target_labels_excluded "$target" "${also_excluded[@]}")
# The launcher is tried once before the suite: one that sets itself up (Wine's
# prefix) does it before any test's time limit starts, and one that cannot run
# fails here with its own message.
if [ -n "$target_launcher" ] && ! env "${target_env[@]}" "$target_launcher" --version >/dev/null; then
    echo "the $target launcher does not run: $target_launcher --version failed" >&2
    exit 2
fi
echo "Running the suite for the $target programs on the $runtime SDL 1.2 runtime: ${target_env[*]}"
status=0
env "${target_env[@]}" ctest --test-dir "$test_build_dir" --output-on-failure --parallel "${TEST_JOBS:-$(nproc)}" \
    --label-exclude "$labels_excluded" | tee "$test_build_dir/ctest.log" || status=$?

# A case that skips says why (GoogleTest's "Skipped" line, then the reason).
# A suite that skips more than one case in eight shows too little of what it
# was run for (a tool or a library missing) and fails; the emulated rows skip
# the cases of a sound server of the tests', which their programs cannot reach.
ran=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$test_build_dir/ctest.log")
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$test_build_dir/ctest.log" || true)
if [ "$skipped" -gt 0 ]; then
    echo "Skipped, and why:"
    awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
         skip { print "  " name ": " $0; skip = 0 }
         /: Skipped$/ { skip = 1 }' "$test_build_dir/Testing/Temporary/LastTest.log"
fi
if [ $((skipped * 8)) -gt "${ran:-0}" ]; then
    echo "$skipped of ${ran:-0} cases were skipped, more than one in eight: the suite shows too little here" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
