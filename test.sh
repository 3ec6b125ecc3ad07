#!/usr/bin/env bash
# Builds the demos and their tests and runs the whole suite. The tests start
# their own X server (Xvfb) and record sound with SDL's disk audio driver or
# from a private PulseAudio of their own, so no display or sound card is needed.
#   ./test.sh                      the programs built for this machine (amd64)
#   ./test.sh --target arm64       arm64 Linux programs, run through qemu
#   ./test.sh --target windows     64-bit Windows programs, run through Wine
#   ./test.sh --target web         both built for the web, run in Chromium and Firefox ESR
# The targets, and how each is built and run, are the rows of targets.txt. The
# test programs themselves always run on this machine: one test build, in
# build/tests/, serves every target.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/targets.sh

usage() {
    echo "usage: ./test.sh [--target $(target_names | paste -sd'|')]" >&2
    exit 64
}
target=amd64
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

# SDL_RUNTIME=compat runs the suite on sdl12-compat, the SDL 1.2 API over SDL2,
# instead of classic SDL 1.2 (SDL_RUNTIME=classic, the default); the tests
# check that they got the one asked for.
runtime=${SDL_RUNTIME:-${target_runtimes[0]}}
if ! printf '%s\n' "${target_runtimes[@]}" | grep -qx -- "$runtime"; then
    echo "SDL_RUNTIME=$runtime: the $target programs run on ${target_runtimes[*]}" >&2
    exit 64
fi

if [ "$target_suite" = node ]; then
    # The browser suite (tests/web/): node's test runner, and puppeteer-core
    # from the lock file driving Debian's Chromium.
    scripts/install-deps.sh --web
    "$target_build" "$target"
    scripts/web-test-deps.sh
    echo "Running the browser suite for the $target programs in Chromium and Firefox ESR"
    WEB_SITE_DIR="$target_programs/site" exec node --test tests/web/
fi

scripts/install-deps.sh --test
[ -z "$target_build" ] || "$target_build" "$target"
test_build
target_env "$target" "$runtime"
# A test labelled in_process runs a module built here, not the programs: it
# runs only for the row whose programs the test build makes. One labelled
# only_NAME runs only for the row NAME.
excluded=$(target_labels_excluded "$target")
# The launcher is tried once before the suite: one that sets itself up (Wine's
# prefix) does it before any test's time limit starts, and one that cannot run
# fails here with its own message.
if [ -n "$target_launcher" ] && ! env "${target_env[@]}" "$target_launcher" --version >/dev/null; then
    echo "the $target launcher does not run: $target_launcher --version failed" >&2
    exit 2
fi
echo "Running the suite for the $target programs on the $runtime SDL 1.2 runtime: ${target_env[*]}"
env "${target_env[@]}" ctest --test-dir "$test_build_dir" --output-on-failure --parallel "${TEST_JOBS:-$(nproc)}" \
    --label-exclude "$excluded"
