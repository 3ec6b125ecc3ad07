#!/usr/bin/env bash
# Makes the Wine prefix that the Windows programs are run from here, once for
# this version of Wine, in ${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/, and
# prints its folder. Only running the programs needs it (scripts/wine-run.sh
# starts each from a copy of it); building and packaging them do not.
set -euo pipefail

wine=/usr/lib/wine/wine64
# Set-up is told not to install Mono and Gecko, which nothing here needs; the
# programs run with the same overrides (scripts/wine-run.sh).
overrides="mscoree,mshtml="
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos
prefix=$cache/wine-prefix-$(dpkg-query -W -f='${Version}' wine64 | sha256sum | cut -c1-16)
# A finished prefix is never changed again: it needs no lock (and its cache
# may be read-only).
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/wine-prefix.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
    echo "Making the Wine prefix $prefix" >&2
    rm -rf "$prefix"
    # Wine's set-up reports what a 64-bit-only Wine lacks (the 32-bit
    # rundll32.exe, for one), which matters to nothing here: its output is
    # kept in a log, shown only if the set-up fails.
    log=$cache/wine-prefix.log
    if ! env -u DISPLAY WINEARCH=win64 WINEPREFIX="$prefix" WINEDLLOVERRIDES="$overrides" \
        WINEDEBUG=-all "$wine" wineboot --init >"$log" 2>&1 ||
        ! WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w >>"$log" 2>&1; then
        cat "$log" >&2
        echo "Could not make the Wine prefix $prefix: Wine's set-up failed (its output is above, and in $log)" >&2
        exit 1
    fi
    touch "$prefix/.complete"
fi
echo "$prefix"
