#!/usr/bin/env bash
# tests/wine_run_test.sh KAVRIN_TEST OSTREL_TEST: the Wine launcher
# (DEMO_LAUNCHER, run on DEMO_PROGRAMS_DIR's kavrin.exe) where the temporary
# folder is on a filesystem of its own (a tmpfs, as /tmp often is, while the
# cached prefix is on disk), and where no
# prefix can be made for the run at all. Each case runs in a mount namespace
# of its own (unshare --mount), with its own tmpfs; the programs run against
# the tests' own X server, started by the test programs, as in the suite.
set -uo pipefail
kavrin_test=$1 ostrel_test=$2
kavrin_exe=${DEMO_PROGRAMS_DIR:?DEMO_PROGRAMS_DIR names the Windows programs\' build}/kavrin/kavrin.exe
launcher=("${DEMO_LAUNCHER:?DEMO_LAUNCHER names the Wine launcher}")
base=${WINE_BASE_PREFIX:-$("$(dirname "$(realpath "$0")")/../platforms/windows/wine-prefix.sh")}
cache=${base%/*}

# Root may mount in a mount namespace of its own; anyone else, as root of a
# user namespace of their own.
unshare=(unshare --mount)
[ "$(id -u)" = 0 ] || unshare=(unshare --map-root-user --mount)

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
# the cached prefix's folder is read-only), then the command.
in_namespace() { # in_namespace SCRATCH MOUNTS COMMAND...
    "${unshare[@]}" bash -euc '
        scratch=$1 mounts=$2 cache=$3
        shift 3
        mkdir -p "$scratch/tmp"
        mount -t tmpfs -o mode=1777 tmpfs "$scratch/tmp"
        case "$mounts" in *ro-tmp*) mount -o remount,ro "$scratch/tmp" ;; esac
        case "$mounts" in
            *ro-cache*) mount --bind "$cache" "$cache" && mount -o remount,bind,ro "$cache" ;;
        esac
        TMPDIR=$scratch/tmp exec "$@"' in-namespace "$1" "$2" "$cache" "${@:3}"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The programs run: kavrin draws and reports keys, ostrel plays the sample on M.
programs_run() { # programs_run MOUNTS
    in_namespace "$scratch" "$1" "$kavrin_test" --gtest_filter=KavrinTest.KeysAreReportedInOrder &&
        in_namespace "$scratch" "$1" "$ostrel_test" --gtest_filter=OstrelTest.ShippedSamplePlays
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
check base-is-no-prefix launcher_refuses "" "$scratch/no-prefix" "is not a Wine prefix"
check nowhere-to-make-it launcher_refuses ro-tmp,ro-cache "$base" \
    "cannot make a Wine prefix for this run"
[ "$failures" = 0 ]
