#!/usr/bin/env bash
# The cache of what is slow to make (scripts/lib/cache.sh), with a maker that
# makes a folder and nothing else, used by scripts as two checkouts of
# different versions would use it, each with its own key: an entry is made
# once; a failed maker leaves nothing complete; an entry of root's goes to the
# system cache, nothing of it to the user's; a maker at work says so; when a
# checkout makes its entry, the other checkout's is kept while a script holds
# it or while it was used lately, and removed once neither is so.
set -uo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
. "$project/scripts/lib/cache.sh"
. "$project/tests/support/shell_test.sh"

export XDG_CACHE_HOME=$work/cache
cache=$XDG_CACHE_HOME/sdl-demos
key_a=$(echo a | cache_key -)
key_b=$(echo b | cache_key -)
made=$work/made.log

# A checkout's script: uses the entry "fake" of the key KEY. USE_FAIL=1: its
# maker fails. USE_AS_ROOT=1: the entry is root's, as_root recording each
# command in as-root.log (the test runs as it is). USE_HOLD=FOLDER: once it
# has the entry, says "ready" on FOLDER/ready and uses the entry until a line
# comes on FOLDER/release, then ends with status 3 if the entry is no longer
# complete.
cat >"$work/use.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
. "$PROJECT/scripts/lib/cache.sh"
cache_system_root=$WORK/system
as_root() { echo "$*" >>"$WORK/as-root.log"; "$@"; }
[ -z "${USE_ALIVE_SECONDS:-}" ] || cache_alive_seconds=$USE_ALIVE_SECONDS
make_fake() {
    echo "$2" >>"$WORK/made.log"
    mkdir "$1"
    # USE_SLOW=FILE: the maker works until its script's standard error, in
    # FILE, says it is still at work (a minute at most).
    if [ -n "${USE_SLOW:-}" ]; then
        for _ in $(seq 600); do
            ! grep -q "still making" "$USE_SLOW" || break
            read -r -t 0.1 _ <>"$WORK/never" || true
        done
    fi
    [ -z "${USE_FAIL:-}" ]
}
option=()
[ -z "${USE_AS_ROOT:-}" ] || option=(--as-root)
cached "${option[@]}" fake "$1" make_fake "$1"
if [ -n "${USE_HOLD:-}" ]; then
    echo ready >"$USE_HOLD/ready"
    read -r _ <"$USE_HOLD/release"
    [ -e "$cached_dir/.complete" ] || exit 3
fi
EOF
chmod +x "$work/use.sh"
export PROJECT=$project WORK=$work
use() { "$work/use.sh" "$@"; }

# An entry is made once, then used as it is.
use "$key_a" || fail "the first use of an entry failed"
use "$key_a" || fail "the second use of an entry failed"
[ -e "$cache/fake-$key_a/.complete" ] || fail "the entry made has no completion mark"
[ "$(cat "$made")" = "$key_a" ] || fail "the maker ran otherwise than once: $(tr '\n' ' ' <"$made")"

# A failed maker leaves its entry incomplete, and the next use makes it again.
rm -rf "$cache" "$made"
USE_FAIL=1 use "$key_a" 2>/dev/null && fail "a failed maker's use succeeded"
[ ! -e "$cache/fake-$key_a/.complete" ] || fail "a failed maker's entry is marked complete"
use "$key_a" || fail "the use after a failed maker failed"
if [ ! -e "$cache/fake-$key_a/.complete" ] || [ "$(wc -l <"$made")" != 2 ]; then
    fail "the use after a failed maker did not make the entry again"
fi

# An entry of root's is in the system cache, made through as_root, and the
# user's cache holds nothing.
rm -rf "$cache" "$made"
USE_AS_ROOT=1 use "$key_a" || fail "the use of an entry of root's failed"
[ -e "$work/system/fake-$key_a/.complete" ] || fail "the entry of root's is not complete in the system cache"
[ ! -e "$cache" ] || fail "an entry of root's left in the user's cache: $(find "$cache" | tr '\n' ' ')"
grep -qx "touch $work/system/fake-$key_a/.complete" "$work/as-root.log" ||
    fail "the entry of root's was not completed through as_root"

# While the maker works, a line every cache_alive_seconds says so; one that
# ends sooner gets none; the lines end with it, leaving nothing that holds the
# script's output open.
mkfifo "$work/never"
rm -rf "$cache" "$made"
USE_ALIVE_SECONDS=1 USE_SLOW=$work/slow.err timeout 70 bash -c 'out=$("$1" "$2" 2>"$3"; echo ended)
    [ "$out" = ended ]' slow "$work/use.sh" "$key_a" "$work/slow.err" ||
    fail "the use of a slow maker failed or did not end"
grep -qx "  still making fake: [0-9]* s so far" "$work/slow.err" ||
    fail "a slow maker's use said nothing while it worked: $(cat "$work/slow.err")"
rm -rf "$cache"
USE_ALIVE_SECONDS=60 use "$key_a" 2>"$work/quick.err" || fail "the use of a quick maker failed"
[ ! -s "$work/quick.err" ] || fail "a quick maker's use said: $(cat "$work/quick.err")"

# Each case: the other checkout's entry (key a) when this one makes its own
# (key b): whether a script of the other checkout holds it, the days since
# its last use, how it was left, and whether it must be kept or removed.
#   left: complete; unfinished (no completion mark); or old (made before the
#   entries had their .lock, dated by its folder)
mkfifo "$work/ready" "$work/release"
check() { # check WHAT HELD DAYS LEFT kept|removed
    local what=$1 held=$2 days=$3 left=$4 want=$5 pid='' got status
    rm -rf "$cache" "$made"
    use "$key_a" || { fail "$what: making the other checkout's entry failed"; return; }
    if [ "$held" = held ]; then
        USE_HOLD=$work use "$key_a" &
        pid=$!
        # Its "ready" says it holds the entry; a holder that ended first has
        # closed the pipe, and the read gives nothing.
        exec {ready}<>"$work/ready"
        read -r -t 60 -u "$ready" _ || fail "$what: the holding script never said ready"
        exec {ready}<&-
    fi
    case "$left" in
        unfinished) rm "$cache/fake-$key_a/.complete" ;;
        old) rm "$cache/fake-$key_a.lock" ;;
    esac
    if [ "$days" != 0 ]; then
        touch -d "$days days ago" "$cache/fake-$key_a"
        [ ! -e "$cache/fake-$key_a.lock" ] || touch -d "$days days ago" "$cache/fake-$key_a.lock"
    fi
    use "$key_b" || fail "$what: making this checkout's entry failed"
    [ -e "$cache/fake-$key_b/.complete" ] || fail "$what: this checkout's entry is not complete"
    got=kept
    [ -e "$cache/fake-$key_a" ] || got=removed
    [ "$got" = "$want" ] || fail "$what: the other checkout's entry was $got, not $want"
    if [ "$got" = removed ] && [ -e "$cache/fake-$key_a.lock" ]; then
        fail "$what: the removed entry's .lock is left"
    fi
    if [ -n "$pid" ]; then
        timeout 60 sh -c 'echo go >"$1"' release "$work/release" || fail "$what: the holding script ended early"
        wait "$pid"
        status=$?
        [ "$status" = 0 ] || fail "$what: the holding script's entry went while it used it (status $status)"
    fi
}
keep=$cache_keep_days
check "held now, last used $((keep * 4)) days ago" held $((keep * 4)) complete kept
check "not held, used $((keep - 1)) days ago" free $((keep - 1)) complete kept
check "not held, used today" free 0 complete kept
check "not held, unused for $((keep + 1)) days" free $((keep + 1)) complete removed
check "not held, unfinished, unused for $((keep + 1)) days" free $((keep + 1)) unfinished removed
check "made before the .lock files, $((keep - 1)) days ago" free $((keep - 1)) old kept
check "made before the .lock files, $((keep + 1)) days ago" free $((keep + 1)) old removed

all_passed "The cache makes each entry once and keeps another checkout's entry while it is held or lately used"
