#!/usr/bin/env bash
# Fuzzes ostrel's music load for a bounded time: libFuzzer (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) over the program's own
# open-and-check and the mixer's Ogg player behind it (tests/fuzz/), on each
# SDL 1.2 runtime of this machine's programs in turn, from the seed corpus
# (made by make_music_seeds) and the kept corpus (tests/fuzz/corpus/). Any
# input that ends the target fails the run and is kept in build/fuzz/findings/ (scripts/lib/build.sh);
# once the program copes with it, it goes into tests/fuzz/corpus/, which the
# suite replays.
#   scripts/ci/fuzz-music.sh              60 seconds in all
#   FUZZ_SECONDS=600 scripts/ci/fuzz-music.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh
seconds=${FUZZ_SECONDS:-60}

scripts/install-deps.sh --test --analysis

compiler_cache
dir=$(build_dir fuzz)
cmake -S "$build_source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DMUSIC_FUZZER=ON \
    -DCMAKE_CXX_COMPILER=clang++ "${compiler_cache[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target music_load_fuzzer make_music_seeds

work=$dir/run
findings=$dir/findings
rm -rf "$work" "$findings"
mkdir -p "$work/seeds" "$work/new" "$findings"
"$dir/tests/fuzz/make_music_seeds" music/sonido.ogg "$work/seeds"

target_row "$(target_machine)"
share=$((seconds / ${#target_runtimes[@]}))
for runtime in "${target_runtimes[@]}"; do
    sdl_runtime_env "$runtime"
    echo "== fuzzing the music load for $share s on $runtime"
    # The libraries' own leaks (SDL_mixer's at each link of a chained file)
    # are not the load's; the suite's sanitizer run checks that the program
    # frees what it loads. Inputs larger than the sample are no new kind.
    # In a process of its own, which goes on after a finding, keeping each.
    env "${runtime_env[@]}" ASAN_OPTIONS=detect_leaks=0 \
        "$dir/tests/fuzz/music_load_fuzzer" -fork=1 -ignore_crashes=1 -max_total_time="$share" \
        -max_len=100000 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
        "$work/new" "$work/seeds" tests/fuzz/corpus >"$work/$runtime.log" 2>&1 || true
    grep -E '^#[0-9]+: cov: ' "$work/$runtime.log" | tail -1 || true
done

# A finding is new unless it ends in the known limit of docs/known-limits.md:
# libvorbisfile's seek to the start of the piece (ov_pcm_seek_page), which
# the mixer makes as it starts a piece, crashing inside libogg.
new_findings=0
for finding in "$findings"/*; do
    [ -f "$finding" ] || continue
    report=$(ASAN_OPTIONS=detect_leaks=0 "$dir/tests/fuzz/music_load_fuzzer" "$finding" 2>&1 || true)
    if grep -E '^    #[0-3] .* in ogg_stream_pagein' <<<"$report" >/dev/null &&
       grep -E '^    #[1-4] .* in ov_pcm_seek_page' <<<"$report" >/dev/null; then
        echo "Known limit (libvorbisfile's seek to the start, in libogg): $finding"
    else
        echo "New finding: $finding" >&2
        grep -E -A12 '^==[0-9]+==(ERROR|WARNING)|deadly signal' <<<"$report" >&2 || true
        new_findings=$((new_findings + 1))
    fi
done
if [ "$new_findings" -gt 0 ]; then
    echo "The fuzzer found $new_findings new inputs that end ostrel's music load, kept in $findings" >&2
    exit 1
fi
echo "== the music load fuzzed: no new finding"
