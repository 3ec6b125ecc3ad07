#!/usr/bin/env bash
# platforms/windows/wine-run.sh PROGRAM.exe [ARGUMENT...]: runs a Windows program through
# Wine in a Wine prefix of its own, made from the cached one of
# platforms/windows/wine-prefix.sh (or from WINE_BASE_PREFIX, when set) and removed when
# the program ends. Wine gives the keyboard to one window of a prefix at a
# time, so programs run side by side, each against its own X server, would
# take each other's keys in a shared one. The program keeps this script's
# process. The windows row's launcher in targets.txt. When the run's prefix cannot be made, it says why and ends with
# status 125, before Wine starts.
set -euo pipefail
# A Windows program started without a standard stream has no handle for it
# and loses what it writes there. Wine itself, started with one of the first
# three descriptors closed, would hand that number to a file of its own, and
# the program's lines would land in it: a closed one is opened on /dev/null.
for fd in 0 1 2; do
    [ -e "/proc/$$/fd/$fd" ] || eval "exec $fd<>/dev/null"
done

fail() {
    echo "wine-run.sh: $*" >&2
    exit 125
}
if [ -n "${WINE_BASE_PREFIX:-}" ]; then
    base=${WINE_BASE_PREFIX%/}
else
    base=$("$(dirname "$(realpath "$0")")/wine-prefix.sh") || fail "there is no Wine prefix to start from"
fi
[ -f "$base/system.reg" ] || fail "$base is not a Wine prefix: it has no system.reg"

# The run's prefix is hard-linked from the cached one, in the temporary folder
# or, when that is on another filesystem (links cannot cross), beside the
# cached one; failing both, it is a full copy in the temporary folder.
tmp=${TMPDIR:-/tmp}
prefix=
reasons=()
# Until the clean-up below watches the run's prefix, this script removes it
# itself when it ends early, by a signal too.
trap '[ -z "$prefix" ] || rm -rf "$prefix"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
make_prefix() { # make_prefix FOLDER CP-OPTION
    local out
    if ! prefix=$(mktemp -d "$1/wine-run.XXXXXX" 2>&1); then
        reasons+=("$prefix")
        prefix=
        return 1
    fi
    if out=$(cp "$2" "$base/." "$prefix/" 2>&1); then
        return 0
    fi
    reasons+=("$(head -1 <<<"$out")")
    rm -rf "$prefix"
    prefix=
    return 1
}
if ! make_prefix "$tmp" -al && ! make_prefix "${base%/*}" -al && ! make_prefix "$tmp" -a; then
    why=$(printf '%s; ' "${reasons[@]}")
    fail "cannot make a Wine prefix for this run from $base: ${why%; }"
fi
# Wine rewrites its registry files in place: those are copied, not linked.
for reg in "$prefix"/*.reg; do
    cp --remove-destination "$base/${reg##*/}" "$reg" || fail "cannot copy ${reg##*/} into $prefix"
done
export WINEPREFIX=$prefix
# TMPDIR only placed the run's prefix. Debian's Wine keeps its server's socket
# in a folder under TMPDIR (when there is no /run/user/UID), named in the
# prefix's file "wineserver": the clean-up's wineserver must look where the
# program's did, and Debian 13's Wine 10 aborts at start ("free(): invalid
# pointer") whenever TMPDIR is set. A Windows program takes its temporary
# folder from TEMP and TMP, not from it.
unset TMPDIR
# Wine's own messages stay out of the program's; Mono and Gecko, which the
# prefix was made without, are not asked for.
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
. "$(dirname "$(realpath "$0")")/wine-locale.sh"
# The clean-up waits for the program in a session of its own, so that it
# outlives whatever ends the program's process group with it.
setsid -f bash -c '
    while kill -0 "$1" 2>/dev/null; do sleep 0.2; done
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    rm -rf "$2"' clean-up "$$" "$prefix" </dev/null >/dev/null 2>&1
trap - EXIT INT TERM
exec /usr/lib/wine/wine64 "$@"
