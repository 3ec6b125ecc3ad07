#!/usr/bin/env bash
# Builds ostrel.exe and kavrin.exe for 64-bit Windows into build-windows/, each
# with the DLLs it needs beside it, and writes build-windows/launcher.env: how
# the tests run them here, through Wine in a prefix made once and cached.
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

# The Wine prefix, made once for this version of Wine. Set-up is told not to
# install Mono and Gecko, which nothing here needs.
wine=/usr/lib/wine/wine64
overrides="mscoree,mshtml="
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos
prefix=$cache/wine-prefix-$(dpkg-query -W -f='${Version}' wine64 | sha256sum | cut -c1-16)
mkdir -p "$cache"
exec 9>"$cache/wine-prefix.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
    echo "Making the Wine prefix $prefix"
    rm -rf "$prefix"
    env -u DISPLAY WINEARCH=win64 WINEPREFIX="$prefix" WINEDLLOVERRIDES="$overrides" WINEDEBUG=-all \
        "$wine" wineboot --init
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w
    touch "$prefix/.complete"
fi
exec 9>&-

# Each program runs in a copy of the prefix: see scripts/wine-run.sh.
cat >"$out/launcher.env" <<ENV
# Written by scripts/build-windows.sh: the Windows programs run through Wine.
DEMO_LAUNCHER=$PWD/scripts/wine-run.sh
WINE_BASE_PREFIX=$prefix
WINEDLLOVERRIDES=$overrides
WINEDEBUG=-all
ENV
