#!/usr/bin/env bash
# Measures kavrin and ostrel against their floors, the least code that does the
# same work (bench/), in a private Xvfb, and prints the table of figures;
# ostrel's latency is timed on a private PulseAudio, on both SDL 1.2 runtimes.
#   ./bench.sh            the full run: 5 pairs; status 1 if a goal does not hold
#   ./bench.sh --short    a quick run that shows it works and checks no goal
#   ./bench.sh --only web [--short]   the web figures: both demos built for
#                         the web, in Chromium and Firefox ESR side by side,
#                         and Lighthouse's performance score of each page
#                         (tests/web/bench.js)
# Other options: --pairs N, --only kavrin|ostrel.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/targets.sh
. scripts/lib/build.sh
build_not_through_sudo ./bench.sh || exit
build_writable "$(build_dir)" || exit

only=
previous=
for arg in "$@"; do
    [ "$previous" != --only ] || only=$arg
    case "$arg" in --only=*) only=${arg#--only=} ;; esac
    previous=$arg
done
if [ "$only" = web ]; then
    short=()
    for arg in "$@"; do [ "$arg" != --short ] || short=(--short); done
    scripts/install-deps.sh --web
    target_row web
    "$target_build" web >/dev/null
    platforms/web/test-deps.sh
    WEB_SITE_DIR="$target_programs/site" exec node tests/web/bench.js "${short[@]}"
fi

scripts/install-deps.sh --test
# The one test build, optimized as ./run.sh builds, and never a sanitizer build.
test_build demo_bench >/dev/null
# ostrel's latency is timed on each SDL 1.2 runtime of this release, by name,
# in the environment that runs a program on it.
runtimes=()
for name in $(sdl_runtimes); do
    sdl_runtime_env "$name"
    runtimes+=(--runtime "$name")
    for setting in "${runtime_env[@]}"; do runtimes+=(--env "$setting"); done
done
exec "$test_build_dir/bench/demo_bench" "${runtimes[@]}" "$@"
