#!/usr/bin/env bash
# Builds the demos and starts one of them: ./run.sh ostrel, or ./run.sh kavrin.
# ostrel runs in music/, beside the sample "sonido.ogg" that it plays.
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

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel --target "$program" >/dev/null

cd music
exec "../build/$program/$program"
