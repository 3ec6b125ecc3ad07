#!/usr/bin/env bash
# scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]: runs a Windows program through
# Wine in a Wine prefix of its own, hard-linked from the one that
# scripts/wine-prefix.sh makes (or WINE_BASE_PREFIX, if set), and removed when
# the program ends. The windows row's launcher in targets.txt. Wine gives the keyboard to one window of a prefix at a time,
# so programs run side by side, each against its own X server, would take
# each other's keys in a shared one. The program keeps this script's process.
set -euo pipefail
# A Windows program started without a standard stream has no handle for it
# and loses what it writes there. Wine itself, started with one of the first
# three descriptors closed, would hand that number to a file of its own, and
# the program's lines would land in it: a closed one is opened on /dev/null.
for fd in 0 1 2; do
    [ -e "/proc/$$/fd/$fd" ] || eval "exec $fd<>/dev/null"
done
base=${WINE_BASE_PREFIX:-$("$(dirname "$0")/wine-prefix.sh")}
# Wine's own messages stay out of the program's, and set-up installs no Mono
# or Gecko into the copy.
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
# Wine rewrites its registry files in place: those are copied, the rest linked.
cp -al "$base/." "$prefix/"
for reg in "$prefix"/*.reg; do
    cp --remove-destination "$base/${reg##*/}" "$reg"
done
export WINEPREFIX=$prefix
# The clean-up waits for the program in a session of its own, so that it
# outlives whatever ends the program's process group with it.
setsid -f bash -c '
    while kill -0 "$1" 2>/dev/null; do sleep 0.2; done
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    rm -rf "$2"' clean-up "$$" "$prefix" </dev/null >/dev/null 2>&1
exec /usr/lib/wine/wine64 "$@"
