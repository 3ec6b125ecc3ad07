#!/usr/bin/env bash
# Builds ostrel.exe and kavrin.exe for 64-bit Windows into build-windows/, each
# with the DLLs it needs beside it, and writes build-windows/launcher.env: how
# the tests run them here, through Wine. It makes no Wine prefix: only running
# the programs needs one (scripts/wine-prefix.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

deps=$(scripts/build-windows-deps.sh | tail -1)
out=build-windows
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-windows.cmake" \
    -DWINDOWS_DEPS_PREFIX="$deps" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DDEMO_TEST_INTERPOSER=ON >/dev/null
cmake --build "$out" --parallel

for program in ostrel kavrin; do
    exe=$out/$program/$program.exe
    subsystem=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Subsystem\t*//p')
    case "$subsystem" in
        *"Windows CUI"*) ;;
        *) echo "$exe is not a console program: $subsystem" >&2; exit 1 ;;
    esac
    scripts/windows-dlls.sh "$deps/bin" "$exe" | while IFS= read -r dll; do
        cp -p "$dll" "$out/$program/"
    done
done

# Each program runs in a Wine prefix of its own, made from the one that
# scripts/wine-prefix.sh makes once (WINE_BASE_PREFIX, which ./test.sh sets):
# see scripts/wine-run.sh.
cat >"$out/launcher.env" <<ENV
# Written by scripts/build-windows.sh: the Windows programs run through Wine.
DEMO_LAUNCHER=$PWD/scripts/wine-run.sh
WINEDLLOVERRIDES=mscoree,mshtml=
WINEDEBUG=-all
ENV
