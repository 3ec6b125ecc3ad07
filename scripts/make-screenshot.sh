#!/usr/bin/env bash
# Makes docs/kavrin.png, the picture of kavrin's window in the README, from
# the real program in a private Xvfb. kavrin_test checks that the committed
# picture is still what kavrin draws: run this again when the scene changes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DDEMO_TARGET=native \
      -DDEMO_PROGRAMS_DIR= -DDEMO_LAUNCHER= >/dev/null
cmake --build build --parallel --target kavrin_screenshot kavrin >/dev/null
build/tests/kavrin_screenshot docs/kavrin.png
echo "Wrote docs/kavrin.png"
