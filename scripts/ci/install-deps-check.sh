#!/usr/bin/env bash
# scripts/ci/install-deps-check.sh [RELEASE]: the install step as users meet
# it, on a bare machine of that Debian release (bookworm, Debian 12, unless
# named; scripts/lib/bare-root.sh), each user with a fresh
# clone of this commit in "/home/USER/my projects/sdl-demos":
#  - users whom sudo does not let in, without a terminal (sudo not installed;
#    not in the sudoers file; in them, but with a password): ./run.sh kavrin
#    names the missing packages and the line an administrator can run, says
#    why it cannot install them itself, and ends with 69;
#  - a user with sudo NOPASSWD, while another process holds apt's lock on its
#    lists for 25 s, as an apt-get update does (an fcntl lock), then dpkg's
#    for 10 s: scripts/install-deps.sh says that it waits for that lock and
#    who holds it, then installs the packages; and held past the wait's
#    bound, it says so and ends with 75;
#  - the same user, the mirror out of reach and no list of packages yet:
#    the install fails with apt's status, 100, naming what the update could
#    not fetch and the network.
# Prints each case's result and "N passed, N failed". Runs as root (through
# sudo for a user), as scripts/ci/in-bare-root.sh does.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/bare-root.sh
. scripts/lib/build.sh
. scripts/lib/as-root.sh

build=$(build_dir install-deps-check)
machine=$build/machine
scripts/install-deps.sh --bare
bare_machine_remove "$machine"
mkdir -p "$build"
trap 'bare_machine_remove "$machine"' EXIT
bare_root "${1:-bookworm}"
bare_root_copy "$machine"
# in_root COMMAND...: COMMAND as the bare machine's root, in its /.
in_root() {
    (cd "$machine" && as_root env BARE_ROOT="$machine" "$OLDPWD/scripts/ci/in-bare-root.sh" "$@")
}

# add_user NAME [SUDOERS_LINE] [PASSWORD]: a user with a fresh clone.
add_user() {
    in_root useradd --create-home --shell /bin/bash "$1"
    [ -z "${3:-}" ] || in_root sh -c 'echo "$1" | chpasswd' - "$1:$3"
    [ -z "${2:-}" ] || in_root sh -c 'mkdir -p /etc/sudoers.d && echo "$1" >"/etc/sudoers.d/$2"' - "$2" "$1"
    bare_clone "$machine" "$1"
}

# as_user NAME COMMAND...: COMMAND in NAME's clone, as NAME, with no
# terminal (a session of its own); its output in $build/NAME.out.
as_user() {
    local user=$1
    shift
    in_root setsid --wait runuser -u "$user" -- \
        env HOME="/home/$user" sh -c 'cd "$HOME/my projects/sdl-demos" && exec "$@"' - "$@" \
        >"$build/$user.out" 2>&1 </dev/null
}

passed=0 failed=0
# check NAME CONDITION...: counts the case; a failed one shows its output.
check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok: $name"
        passed=$((passed + 1))
    else
        echo "FAILED: $name"
        failed=$((failed + 1))
    fi
}

# no_root_case USER REASON: ./run.sh kavrin as USER ends with 69, naming the
# packages, the administrator's line and REASON, before any step of apt's.
no_root_case() {
    local user=$1 reason=$2 status=0 out
    as_user "$user" ./run.sh kavrin || status=$?
    out=$build/$user.out
    [ "$status" -eq 69 ] || { echo "status $status, not 69"; cat "$out"; return 1; }
    # shellcheck disable=SC2015 # all of them hold, or the output is shown
    grep -qE '^Missing Debian packages, .*: cmake g\+\+ make .*libsdl1\.2-dev' "$out" &&
        grep -qF "$reason" "$out" &&
        grep -qE '^An administrator can install them with: apt-get install --no-install-recommends cmake g\+\+ make .*libsdl1\.2-dev' "$out" &&
        ! grep -qiE 'network|Updating the list' "$out" ||
        { cat "$out"; return 1; }
}

# The users, and why sudo does not let each in. The bare machine comes
# with sudo, as a desktop does; the first user meets one without it.
in_root env SUDO_FORCE_REMOVE=yes dpkg --purge sudo >"$build/sudo-purge.log" 2>&1
add_user ana
add_user carl "carl ALL=(ALL) ALL" carlpw
add_user ben "ben ALL=(ALL) NOPASSWD: ALL"
check "no sudo installed" no_root_case ana "(sudo is not installed)"
# The README's list of ./run.sh's packages, for a user to ask for, is the one named.
readme_case() {
    local named listed
    named=$(sed -n 's/^An administrator can install them with: apt-get install --no-install-recommends //p' "$build/ana.out")
    listed=$(sed -n 's/^| `.\/run.sh` | \([^|]*\) |.*/\1/p' README.md)
    if [ -z "$named" ] || [ "$named" != "${listed% }" ]; then
        echo "named: $named; README: $listed"
        return 1
    fi
}
check "the README's list of run.sh's packages" readme_case
echo "Installing sudo on the bare machine"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo >"$build/sudo-install.log" 2>&1
check "not in the sudoers file, no terminal" no_root_case ana \
    "(sudo lets ana in only with a password, if at all, and there is no terminal to type one on)"
check "sudo with a password, no terminal" no_root_case carl \
    "(sudo lets carl in only with a password, if at all, and there is no terminal to type one on)"

# lock_case LOCK SECONDS STATUS PATTERN COMMAND...: while a process here
# holds the root's LOCK for SECONDS, as apt and dpkg hold theirs (an fcntl
# lock), COMMAND, as ben, ends with STATUS, and its output has the line
# that names the lock and its holder, and a line that matches PATTERN. The
# holder says when the lock is its.
lock_case() {
    local lock=$1 seconds=$2 expected=$3 pattern=$4 status=0 holder pid out=$build/ben.out
    shift 4
    # Emptied here, before the holder starts: what an earlier one wrote is not its.
    : >"$build/holder.out"
    as_root python3 -c '
import fcntl, os, sys, time
with open(sys.argv[1], "w") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    print("held by", os.getpid(), flush=True)
    time.sleep(float(sys.argv[2]))
' "$machine$lock" "$seconds" >"$build/holder.out" 2>"$build/holder.err" &
    holder=$!
    while ! pid=$(sed -n 's/^held by //p' "$build/holder.out") || [ -z "$pid" ]; do
        kill -0 "$holder" 2>/dev/null || { echo "the holder ended"; return 1; }
        sleep 0.1
    done
    as_user ben "$@" || status=$?
    as_root kill "$pid" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    [ "$status" -eq "$expected" ] || { echo "status $status, not $expected"; cat "$out"; return 1; }
    # shellcheck disable=SC2015 # all of them hold, or the output is shown
    grep -qE "^Waiting for apt's lock $lock, held by process $pid \(python3\): " "$out" &&
        grep -qE "$pattern" "$out" && ! grep -qi network "$out" ||
        { cat "$out"; return 1; }
}

# Past the wait's bound (here 3 s), the message, and 75.
check "the lists' lock held past the wait" lock_case /var/lib/apt/lists/lock 60 75 \
    "^Gave up after 3 s: apt's lock /var/lib/apt/lists/lock is still held by process [0-9]+ \(python3\)\.$" \
    env INSTALL_DEPS_LOCK_WAIT=3 scripts/install-deps.sh
# Once it is free, the update, then the install.
check "the lists' lock held for 25 s" lock_case /var/lib/apt/lists/lock 25 0 \
    '^Installing Debian packages: cmake ' scripts/install-deps.sh
installed() { in_root dpkg-query -W "$@" >/dev/null; }
check "what run.sh needs is installed" installed cmake g++ libsdl1.2-dev libglu1-mesa-dev
# dpkg's lock, held while the install would start: the update, then the wait.
check "dpkg's lock held for 10 s" lock_case /var/lib/dpkg/lock-frontend 10 0 \
    '^Installing Debian packages: mmdebstrap$' scripts/install-deps.sh --bare
check "mmdebstrap is installed" installed mmdebstrap

# The mirror out of reach, as on a machine offline, with no list of packages
# yet: apt's update fetches nothing, and warns only; the install that finds
# no package then fails, naming what the update could not fetch, and the
# network.
offline_case() {
    local status=0 out=$build/ben.out
    in_root sh -c 'rm -rf /var/lib/apt/lists/* &&
        sed -i "s|^URIs: .*|URIs: http://127.0.0.1:9/debian|" /etc/apt/sources.list.d/debian.sources'
    as_user ben scripts/install-deps.sh --test || status=$?
    [ "$status" -eq 100 ] || { echo "status $status, not 100"; cat "$out"; return 1; }
    # shellcheck disable=SC2015 # all of them hold, or the output is shown
    grep -qE '^Failed \(status 100\): Installing Debian packages: ' "$out" &&
        grep -qE '^The Debian mirror could not be reached: .*127\.0\.0\.1:9.*; so apt has no list of the packages\.$' "$out" &&
        grep -qxF 'Check the network and the Debian mirror in /etc/apt/sources.list.d/, then try again.' "$out" ||
        { cat "$out"; return 1; }
}
check "the mirror out of reach" offline_case

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
