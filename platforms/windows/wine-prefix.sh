#!/usr/bin/env bash
# Makes the Wine prefix that the Windows programs are run from here, once for
# this version of Wine, cached by scripts/lib/cache.sh, and prints its folder.
# Only running the programs needs it (platforms/windows/wine-run.sh starts each from a
# copy of it); building and packaging them do not.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../../scripts/lib/cache.sh"
. "$(dirname "$(realpath "$0")")/wine-locale.sh"

wine=/usr/lib/wine/wine64
# Set-up is told not to install Mono and Gecko, which nothing here needs; the
# programs run with the same overrides (platforms/windows/wine-run.sh).
overrides="mscoree,mshtml="

make_wine_prefix() { # make_wine_prefix FOLDER
    local prefix=$1 log=$cache_root/wine-prefix.log
    echo "Making the Wine prefix $prefix" >&2
    # Wine's set-up reports what a 64-bit-only Wine lacks (the 32-bit
    # rundll32.exe, for one), which matters to nothing here: its output is
    # kept in a log, shown only if the set-up fails.
    # Without TMPDIR too, which Debian 13's Wine 10 aborts on, and under which
    # Debian's wineserver -w would look for another server than the set-up's
    # (platforms/windows/wine-run.sh).
    if ! env -u DISPLAY -u TMPDIR WINEARCH=win64 WINEPREFIX="$prefix" WINEDLLOVERRIDES="$overrides" \
        WINEDEBUG=-all "$wine" wineboot --init >"$log" 2>&1 ||
        ! env -u TMPDIR WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w >>"$log" 2>&1; then
        cat "$log" >&2
        echo "Could not make the Wine prefix $prefix: Wine's set-up failed (its output is above, and in $log)" >&2
        return 1
    fi
}

if ! version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null); then
    echo "Wine is not installed (Debian package wine64): scripts/install-deps.sh --windows installs it" >&2
    exit 1
fi
cached wine-prefix "$(printf %s "$version" | cache_key -)" make_wine_prefix
echo "$cached_dir"
