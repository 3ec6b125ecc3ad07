#!/usr/bin/env bash
# Makes the Wine prefix the Windows programs run in here, once for this
# version of Wine, cached under ${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/,
# and prints its folder. Set-up is told not to install Mono and Gecko, which
# nothing here needs. scripts/wine-run.sh runs each program in a copy of it.
set -euo pipefail

wine=/usr/lib/wine/wine64
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos
prefix=$cache/wine-prefix-$(dpkg-query -W -f='${Version}' wine64 | sha256sum | cut -c1-16)
if [ ! -f "$prefix/.complete" ]; then
    mkdir -p "$cache"
    exec 9>"$cache/wine-prefix.lock"
    flock 9
    if [ ! -f "$prefix/.complete" ]; then
        echo "Making the Wine prefix $prefix" >&2
        rm -rf "$prefix"
        env -u DISPLAY WINEARCH=win64 WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all \
            "$wine" wineboot --init >&2
        WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w
        touch "$prefix/.complete"
    fi
    exec 9>&-
fi
echo "$prefix"
