#!/usr/bin/env bash
# platforms/windows/build.sh windows: builds ostrel.exe and kavrin.exe for
# 64-bit Windows into the row's programs folder (build/windows/), each
# with the DLLs it needs beside it. The tests run them through
# platforms/windows/wine-run.sh, the windows row's launcher in targets.txt. It makes no
# Wine prefix: only running the programs needs one (platforms/windows/wine-prefix.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh

target=${1:?usage: platforms/windows/build.sh TARGET (windows)}
target_row "$target"
deps=$(platforms/windows/build-deps.sh | tail -1)
out=$target_programs
cmake -S "$build_source" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$build_source/platforms/windows/toolchain.cmake" \
    -DWINDOWS_DEPS_PREFIX="$deps" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DDEMO_TEST_INTERPOSER=ON >/dev/null
cmake --build "$out" --parallel "$(nproc)"

for program in ostrel kavrin sdl_reason_probe; do
    exe=$out/$program/$program.exe
    subsystem=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Subsystem\t*//p')
    case "$subsystem" in
        *"Windows CUI"*) ;;
        *) echo "$exe is not a console program: $subsystem" >&2; exit 1 ;;
    esac
    platforms/windows/dlls.sh "$deps/bin" "$exe" | while IFS= read -r dll; do
        cp -p "$dll" "$out/$program/"
    done
done
