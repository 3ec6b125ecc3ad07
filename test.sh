#!/usr/bin/env bash
# Builds the demos and their tests and runs the whole suite. The tests start
# their own X server (Xvfb) and record sound with SDL's disk audio driver, so
# no display or sound card is needed.
set -euo pipefail
cd "$(dirname "$0")"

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

scripts/install-deps.sh --test
. scripts/sdl-runtime.sh
sdl_runtime_env "$runtime"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build --parallel
echo "Running the suite on the $runtime SDL 1.2 runtime: ${runtime_env[*]}"
env "${runtime_env[@]}" ctest --test-dir build --output-on-failure --parallel "$(nproc)"
