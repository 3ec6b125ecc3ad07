#!/usr/bin/env bash
# Makes docs/kavrin.png, the picture of kavrin's window in the README, from
# the real program in a private Xvfb. kavrin_test checks that the committed
# picture is still what kavrin draws: run this again when the scene changes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/build.sh

scripts/install-deps.sh --test
test_build kavrin_screenshot kavrin >/dev/null
"$test_build_dir/tests/kavrin_screenshot" docs/kavrin.png
echo "Wrote docs/kavrin.png"
