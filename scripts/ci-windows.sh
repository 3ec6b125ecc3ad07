#!/usr/bin/env bash
# CI for the Windows programs: their libraries (cached), the build, the
# end-to-end suite through Wine, the release zip and the test of its contents,
# each step timed.
set -euo pipefail
cd "$(dirname "$0")/.."

step() {
    local start=$SECONDS
    "$@"
    echo "ci-windows: $* took $((SECONDS - start)) s"
}
step scripts/build-windows-deps.sh
step ./test.sh --target windows
step scripts/package-windows.sh
step scripts/test-windows-package.sh
