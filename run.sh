#!/usr/bin/env bash
# Builds the demos and starts one of them: ./run.sh ostrel, or ./run.sh kavrin.
# ostrel runs in music/, beside the sample "sonido.ogg" that it plays.
# One line per step; what the steps print goes to build/run.log, in the
# checkout's build folder (scripts/lib/build.sh).
# Exit status: the program's; 64, a bad name; 73, a build folder that cannot
# be written; 77, a run as root through sudo in one's own checkout.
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

. scripts/lib/build.sh
build_not_through_sudo ./run.sh || exit
build=$(build_dir)
build_writable "$build" || exit
# As the steps name it: build/ in the checkout.
shown=${build#"$build_project/"}
. scripts/lib/steps.sh
steps_log "$build/run.log"
# install-deps.sh prints its own steps (none when nothing is missing).
scripts/install-deps.sh
step "Configuring the build in $shown/" \
    "CMake could not set up the build; the log says why (scripts/install-deps.sh installs a missing package). Removing $shown/ starts afresh." \
    cmake -S "$build_source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "Building $program" \
    "The compiler's messages are in the log. Removing $shown/ and running ./run.sh again starts afresh." \
    cmake --build "$build" --parallel "$(nproc)" --target "$program"

echo "Starting $program"
cd music
exec "$build/$program/$program"
