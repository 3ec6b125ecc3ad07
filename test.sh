#!/usr/bin/env bash
# Builds the demos and their tests and runs the whole suite. The tests start
# their own X server (Xvfb) and record sound with SDL's disk audio driver or
# from a private PulseAudio of their own, so no display or sound card is needed.
#   ./test.sh                      the programs built for this machine
#   ./test.sh --target arm64       arm64 Linux programs, run through qemu
#   ./test.sh --target windows     64-bit Windows programs, run through Wine
#   ./test.sh --target web         both built for the web, run in headless Chromium
# The test programs themselves always run on this machine.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    echo "usage: ./test.sh [--target native|arm64|windows|web]" >&2
    exit 64
}
target=native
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
case "$target" in
    native | arm64 | windows | web) ;;
    *)
        echo "the target must be native, arm64, windows or web, not \"$target\"" >&2
        exit 64
        ;;
esac

# SDL_RUNTIME=compat runs the suite on sdl12-compat, the SDL 1.2 API over SDL2,
# instead of classic SDL 1.2 (SDL_RUNTIME=classic, the default); the tests
# check that they got the one asked for.
runtime=${SDL_RUNTIME:-classic}
case "$runtime" in
    classic | compat) ;;
    *)
        echo "SDL_RUNTIME must be classic or compat, not \"$runtime\"" >&2
        exit 64
        ;;
esac
if [ "$target" = windows ] || [ "$target" = web ] && [ "$runtime" != classic ]; then
    echo "the $target programs bring their own SDL 1.2: SDL_RUNTIME=$runtime is for Linux targets" >&2
    exit 64
fi

if [ "$target" = web ]; then
    # The browser suite (tests/web/): node's test runner, and puppeteer-core
    # from the lock file driving Debian's Chromium.
    scripts/install-deps.sh --web
    scripts/build-web.sh
    scripts/web-test-deps.sh
    echo "Running the browser suite for the web programs in headless Chromium"
    WEB_SITE_DIR="$PWD/build-web/site" exec node --test tests/web/
fi

scripts/install-deps.sh --test
. scripts/sdl-runtime.sh
sdl_runtime_env "$runtime"

if [ "$target" = native ]; then
    build=build
    target_args=(-DDEMO_TARGET=native -DDEMO_PROGRAMS_DIR= -DDEMO_LAUNCHER=)
else
    # The programs for the target, and how to run them: build-<target>/launcher.env
    # names the launcher and the environment it needs.
    if [ ! -x "scripts/build-$target.sh" ]; then
        echo "cannot build for $target: scripts/build-$target.sh is missing" >&2
        exit 2
    fi
    "scripts/build-$target.sh"
    build=build-tests-$target
    launcher=
    while IFS= read -r line; do
        case "$line" in
            "" | "#"*) ;;
            DEMO_LAUNCHER=*) launcher=${line#DEMO_LAUNCHER=} ;;
            *=*) export "${line?}" ;;
        esac
    done <"build-$target/launcher.env"
    # The Windows programs run from a Wine prefix made once and cached: made
    # before the suite, so that no test spends its time limit on it.
    if [ "$target" = windows ]; then
        WINE_BASE_PREFIX=$(scripts/wine-prefix.sh)
        export WINE_BASE_PREFIX
    fi
    target_args=(-DDEMO_TARGET="$target" -DDEMO_PROGRAMS_DIR="$PWD/build-$target"
                 -DDEMO_LAUNCHER="$launcher")
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "${target_args[@]}" >/dev/null
cmake --build "$build" --parallel
echo "Running the suite for the $target programs on the $runtime SDL 1.2 runtime: ${runtime_env[*]}"
env "${runtime_env[@]}" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
