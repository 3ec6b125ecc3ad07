#!/usr/bin/env bash
# Builds the demos and starts one of them: ./run.sh ostrel, or ./run.sh kavrin.
# ostrel runs in music/, beside the sample "sonido.ogg" that it plays.
# One line per step; what the steps print goes to build/run.log.
set -euo pipefail
cd "$(dirname "$0")"

program=${1:-}
case "$program" in
    ostrel | kavrin) ;;
    *)
        echo "usage: ./run.sh ostrel|kavrin" >&2
        exit 64
        ;;
esac

. scripts/lib/steps.sh
steps_log build/run.log
# install-deps.sh prints its own steps (none when nothing is missing).
scripts/install-deps.sh
step "Configuring the build in build/" \
    "CMake could not set up the build; the log says why (scripts/install-deps.sh installs a missing package). Removing build/ starts afresh." \
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "Building $program" \
    "The compiler's messages are in the log. Removing build/ and running ./run.sh again starts afresh." \
    cmake --build build --parallel "$(nproc)" --target "$program"

echo "Starting $program"
cd music
exec "../build/$program/$program"
