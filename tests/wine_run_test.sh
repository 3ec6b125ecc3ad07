#!/usr/bin/env bash
# tests/wine_run_test.sh KAVRIN_TEST OSTREL_TEST OSTREL_SOUND_PATH_TEST SIGNALS_TEST:
# the Wine launcher
# (DEMO_LAUNCHER, run on DEMO_PROGRAMS_DIR's kavrin.exe) with TMPDIR naming a
# folder on a filesystem of its own (a tmpfs, as /tmp often is, or a user's
# own one from libpam-tmpdir, while the cached prefix is on disk), where no
# prefix can be made for the run at all, and ended by a signal; and from a
# folder whose name is not ASCII, in the POSIX locale. After each run
# nothing of it may be left, in the temporary folder or beside the prefix it
# started from. Each case runs in a mount namespace of its own (unshare
# --mount), with its own tmpfs; the programs run against the tests' own X
# server, started by the test programs, as in the suite.
set -uo pipefail
kavrin_test=$1 ostrel_test=$2 ostrel_sound_path_test=$3 signals_test=$4
kavrin_exe=${DEMO_PROGRAMS_DIR:?DEMO_PROGRAMS_DIR names the Windows programs\' build}/kavrin/kavrin.exe
launcher=("${DEMO_LAUNCHER:?DEMO_LAUNCHER names the Wine launcher}")
base=${WINE_BASE_PREFIX:-$("$(dirname "$(realpath "$0")")/../platforms/windows/wine-prefix.sh")}
cache=${base%/*}

# The mounts are made as root of a user namespace of its own, as anyone may,
# root or not, so that the cases run as a user's do; there the user's cache
# is still theirs (Mesa would look for its cache in the home of root, whom
# they are there).
unshare=(env XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}" unshare --map-root-user --mount)

failures=0
check() { # check NAME COMMAND...: runs a case, says how it went
    local name=$1 start=$SECONDS
    shift
    echo "CASE $name"
    if "$@"; then
        echo "PASS $name ($((SECONDS - start)) s)"
    else
        echo "FAIL $name ($((SECONDS - start)) s)"
        failures=$((failures + 1))
    fi
}

# In a new mount namespace: a fresh tmpfs on SCRATCH/tmp, TMPDIR pointing into
# it, then the case's own mounts (ro-tmp: that tmpfs is read-only; ro-cache:
# the cached prefix's folder is read-only; each by a read-only remount of the
# mount alone, which a user namespace allows where a remount of the tmpfs
# itself is refused), then the command.
in_namespace() { # in_namespace SCRATCH MOUNTS COMMAND...
    "${unshare[@]}" bash -euc '
        scratch=$1 mounts=$2 cache=$3
        shift 3
        mkdir -p "$scratch/tmp"
        mount -t tmpfs -o mode=1777 tmpfs "$scratch/tmp"
        case "$mounts" in *ro-tmp*) mount -o remount,bind,ro "$scratch/tmp" ;; esac
        case "$mounts" in
            *ro-cache*) mount --bind "$cache" "$cache" && mount -o remount,bind,ro "$cache" ;;
        esac
        TMPDIR=$scratch/tmp exec "$@"' in-namespace "$1" "$2" "$cache" "${@:3}"
}

scratch=$(mktemp -d)
# The runs start from a prefix of their own, hard-linked from the cached one
# beside it, so that what they leave there is theirs and no other test's.
own=$(mktemp -d "$cache/wine-run-test.XXXXXX")
trap 'rm -rf "$scratch" "$own"' EXIT
cp -al "$base" "$own/prefix"
export WINE_BASE_PREFIX=$own/prefix scratch own

# Waits for the runs' clean-ups (in the namespace): fails if anything is left
# in the temporary folder, or beside the prefix, a minute after.
nothing_left() {
    local left deadline=$((SECONDS + 60))
    while left=$(find "$TMPDIR" "$own" -mindepth 1 -maxdepth 1 ! -path "$own/prefix") && [ -n "$left" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { printf 'left behind:\n%s\n' "$left"; return 1; }
        sleep 0.2
    done
}
export -f nothing_left

# The programs run: kavrin draws and reports keys, ostrel plays the sample on
# M (each killed by its test at the end), closing ostrel's window and SIGINT
# end each with status 0 and nothing on its standard error.
programs_run() { # programs_run MOUNTS
    in_namespace "$scratch" "$1" bash -c '
        "$1" --gtest_filter=KavrinTest.KeysAreReportedInOrder &&
            "$2" --gtest_filter=OstrelTest.ShippedSamplePlays &&
            "$3" --gtest_filter="*ClosingTheWindowEndsWithStatusZero/disk" &&
            "$4" --gtest_filter="Programs/SignalTest.*SIGINT" &&
            nothing_left' programs-run "$kavrin_test" "$ostrel_test" "$ostrel_sound_path_test" "$signals_test"
}

# From a folder whose name is not ASCII, in the POSIX locale (a login with no
# LANG), kavrin runs as from any other.
outside_ascii() {
    local folder="$scratch/programas ñandú"
    mkdir -p "$folder/kavrin" && cp "$DEMO_PROGRAMS_DIR"/kavrin/*.exe "$DEMO_PROGRAMS_DIR"/kavrin/*.dll "$folder/kavrin/" &&
        in_namespace "$scratch" "" env -u LANG -u LANGUAGE LC_ALL=C DEMO_PROGRAMS_DIR="$folder" bash -c '
            "$1" --gtest_filter=KavrinTest.KeysAreReportedInOrder && nothing_left' outside-ascii "$kavrin_test"
}

# The launcher ends by the signal: at WHEN "started", while its program (Wine's
# cmd, waiting for a key, which SIGINT does not end) runs; at "making", as
# soon as the run's prefix is begun, before Wine starts.
ended_by() { # ended_by SIGNAL WHEN
    in_namespace "$scratch" "" bash -c '
        set -m # its own process group, which takes SIGINT as from a terminal
        signal=$1 when=$2
        rm -f "$scratch/in" && mkfifo "$scratch/in"
        "$DEMO_LAUNCHER" cmd /c "echo ready& pause" <"$scratch/in" >"$scratch/out" 2>&1 &
        pid=$!
        exec 3>"$scratch/in"
        deadline=$((SECONDS + 60))
        if [ "$when" = started ]; then
            until grep -q ready "$scratch/out"; do
                [ "$SECONDS" -lt "$deadline" ] || { echo "cmd did not start:"; cat "$scratch/out"; exit 1; }
                sleep 0.1
            done
        else
            until compgen -G "$own/wine-run.*" >/dev/null; do
                [ "$SECONDS" -lt "$deadline" ] || { echo "no prefix was made:"; cat "$scratch/out"; exit 1; }
            done
        fi
        kill -s "$signal" "$pid"
        # A signal that came too late to end the launcher before Wine started
        # leaves cmd waiting: the end of its input ends it.
        exec 3>&-
        wait "$pid"
        echo "the launcher ended with status $?"
        nothing_left' ended-by "$1" "$2"
}

# The launcher ends at once, before Wine starts, with status 125 and the reason.
launcher_refuses() { # launcher_refuses MOUNTS BASE REASON
    local status
    in_namespace "$scratch" "$1" timeout 60 env WINE_BASE_PREFIX="$2" \
        "${launcher[@]}" "$kavrin_exe" >"$scratch/out.txt" 2>"$scratch/err.txt"
    status=$?
    cat "$scratch/err.txt"
    [ "$status" = 125 ] || { echo "status $status, not 125"; return 1; }
    grep -qF "$3" "$scratch/err.txt" || { echo "the reason is not \"$3\""; return 1; }
    [ ! -s "$scratch/out.txt" ] || { echo "the program wrote:"; cat "$scratch/out.txt"; return 1; }
}

# The run's prefix is hard-linked beside the cached one; with that folder
# read-only too, it is copied into the temporary folder.
check tmp-on-its-own-filesystem programs_run ""
check tmp-elsewhere-and-cache-read-only programs_run ro-cache
check folder-outside-ascii-in-the-posix-locale outside_ascii
check base-is-no-prefix launcher_refuses "" "$scratch/no-prefix" "is not a Wine prefix"
check nowhere-to-make-it launcher_refuses ro-tmp,ro-cache "$base" \
    "cannot make a Wine prefix for this run"
for ending in TERM:started KILL:started TERM:making INT:making; do
    check "ended-by-SIG${ending%:*}-${ending#*:}" ended_by "${ending%:*}" "${ending#*:}"
done
[ "$failures" = 0 ]
