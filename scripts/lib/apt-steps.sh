# shellcheck shell=bash disable=SC2154
# Sourced by scripts/install-deps.sh, after scripts/lib/steps.sh and
# scripts/lib/as-root.sh: apt-get as a step, the way a user meets it. (What
# those and install-deps.sh set, it reads: shellcheck is told not to look.)
# - Another apt or dpkg at work (a desktop's daily update, say) holds one of
#   apt's locks: the step waits for it, with a line on the console that names
#   the lock and the process holding it, another every apt_lock_note seconds
#   (20), and gives up after apt_lock_wait seconds (INSTALL_DEPS_LOCK_WAIT,
#   900) with status 75.
# - A failed step names its cause as apt's output in the log tells it: the
#   mirror unreachable, a package the release lacks, or apt's own error lines.
# - The install shows its progress: how many of its packages are downloaded,
#   unpacked, set up.
# - Without root and with no usable sudo, the step does not start: the
#   message names the missing packages (apt_missing) and the command an
#   administrator can run (apt_admin_command), with status 69.
#   apt_step TEXT ARGUMENT...   apt-get ARGUMENT... as the step TEXT

apt_lock_wait=${INSTALL_DEPS_LOCK_WAIT:-900}
apt_lock_note=20
# What the update could not fetch, for the install's failure to find a package.
apt_update_problem=

# apt_lock_holder FILE [PID]: the process id of the lock's holder, nothing if
# FILE is not locked, read from /proc/locks (which a user may read too) by
# the file's device and inode. On btrfs and overlay file systems the device
# there is not the one stat sees; the holder that apt itself named (PID) is
# then found by its inode alone.
apt_lock_holder() {
    local id major minor inode kind pid dev maj min ino
    id=$(stat -L -c '%Hd %Ld %i' "$1" 2>/dev/null) || return 0
    read -r major minor inode <<<"$id"
    while read -r _ kind _ _ pid dev _; do
        [ "$kind" != "->" ] || continue
        IFS=: read -r maj min ino <<<"$dev"
        [ "$ino" = "$inode" ] || continue
        if { [ "$((16#$maj))" = "$major" ] && [ "$((16#$min))" = "$minor" ]; } || [ "$pid" = "${2:-}" ]; then
            echo "$pid"
            return 0
        fi
    done </proc/locks
}

# The wait's bound, as "15 min" (or seconds, under a minute).
apt_wait_bound() {
    if [ "$apt_lock_wait" -ge 60 ]; then
        echo "$((apt_lock_wait / 60)) min"
    else
        echo "$apt_lock_wait s"
    fi
}

# "process PID (COMMAND)", as apt names a lock's holder.
apt_process() {
    echo "process $1 ($(cat "/proc/$1/comm" 2>/dev/null || echo gone))"
}

# apt_wait_lock FILE PID DEADLINE: waits while FILE is locked (by PID, when
# apt named it), until SECONDS reaches DEADLINE; returns 1 if it never was.
apt_wait_lock() {
    local file=$1 deadline=$3 pid start=$SECONDS next
    pid=$(apt_lock_holder "$file" "$2")
    [ -n "$pid" ] || return 1
    echo "Waiting for apt's lock $file, held by $(apt_process "$pid"): another apt or dpkg at work (for at most $(apt_wait_bound))"
    next=$((SECONDS + apt_lock_note))
    while [ -n "$pid" ]; do
        [ "$SECONDS" -lt "$deadline" ] || apt_lock_gave_up "$file" "$pid"
        if [ "$SECONDS" -ge "$next" ]; then
            echo "  $((SECONDS - start)) s: still held by $(apt_process "$pid")"
            next=$((SECONDS + apt_lock_note))
        fi
        sleep 1
        pid=$(apt_lock_holder "$file" "$pid")
    done
    echo "  $((SECONDS - start)) s: free"
}

# The install's progress, from apt's output so far on standard input.
apt_install_progress() {
    awk '/^[0-9]+ upgraded, [0-9]+ newly installed/ { total = $1 + $3 }
         /^Get:[0-9]+ / { got++ }
         /^Unpacking / { unpacked++ }
         /^Setting up / { set_up++ }
         NF { last = $0 }
         END {
             if (!total) print last
             else if (unpacked) printf "%d of %d packages unpacked, %d set up\n", unpacked, total, set_up
             else printf "%d of %d packages downloaded\n", got, total
         }'
}

# The first "Failed to fetch" of apt's output OUTPUT: its reason and address.
apt_fetch_failure() {
    sed -nE 's/^[WE]: Failed to fetch ([^ ]+) +(.*)$/\2 (\1)/p' <<<"$1" | head -n 1
}

# What went wrong, in a line or two, from apt's output OUTPUT.
apt_cause() {
    local output=$1 names fetch errors release
    names=$(sed -nE "s/^E: Unable to locate package (.*)$/\1/p; s/^E: Package '([^']*)' has no installation candidate$/\1/p" \
        <<<"$output" | paste -sd' ')
    fetch=$(apt_fetch_failure "$output")
    errors=$(grep -E '^(E: |sudo: )' <<<"$output" | head -n 3 | paste -sd' ') || true
    release=$(. /etc/os-release && echo "${PRETTY_NAME:-this release}")
    if [ -n "$names" ] && [ -n "$apt_update_problem" ]; then
        echo "The Debian mirror could not be reached: $apt_update_problem; so apt has no list of the packages."
        echo "Check the network and the Debian mirror in /etc/apt/sources.list.d/, then try again."
    elif [ -n "$names" ]; then
        echo "$release has no package $names (apt-get: ${errors%% E: *})."
    elif [ -n "$fetch" ]; then
        echo "Could not download from the Debian mirror: $fetch."
        echo "Check the network and the Debian mirror in /etc/apt/sources.list.d/, then try again."
    elif [ -n "$errors" ]; then
        echo "apt-get says: $errors"
    else
        echo "apt-get printed no error line."
    fi
}

apt_step() {
    local text=$1 deadline=$((SECONDS + apt_lock_wait)) locks file held output status
    shift
    if [ "$1" = update ]; then
        locks=(/var/lib/apt/lists/lock)
    else
        locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock)
    fi
    for file in "${locks[@]}"; do
        apt_wait_lock "$file" "" "$deadline" || true
    done
    while :; do
        # A long wait may outlast sudo's password.
        can_be_root || apt_no_root
        status=0
        try_step "$text" apt_get -o DPkg::Lock::Timeout=0 "$@" || status=$?
        output=$(tail -c "+$step_output_start" "$STEPS_LOG")
        held=$(sed -nE 's/^E: Could not get lock ([^ ]+)\. It is held by process ([0-9]+).*/\1 \2/p' <<<"$output" | head -n 1)
        if [ "$status" -eq 0 ] || [ -z "$held" ]; then
            break
        fi
        # Taken after the look above: waited for, or, where /proc/locks
        # does not show it, tried again a moment later.
        if ! apt_wait_lock "${held% *}" "${held#* }" "$deadline"; then
            [ "$SECONDS" -lt "$deadline" ] || apt_lock_gave_up "${held% *}" "${held#* }"
            sleep 2
        fi
    done
    [ "$status" -eq 0 ] || step_failed "$text" "$(apt_cause "$output")" "$status"
    if [ "$1" = update ] && [ -n "$(apt_fetch_failure "$output")" ]; then
        apt_update_problem=$(apt_fetch_failure "$output")
        echo "  Not all of it could be fetched: $apt_update_problem"
    fi
}

# The wait's end, past its deadline: status 75, as sysexits' EX_TEMPFAIL.
apt_lock_gave_up() {
    {
        echo "Gave up after $(apt_wait_bound): apt's lock $1 is still held by $(apt_process "$2")."
        echo "Try again once it is done."
    } | tee -a "$STEPS_LOG" >&2
    exit 75
}

# No root and no usable sudo: which packages are missing and what an
# administrator can run, status 69, as sysexits' EX_UNAVAILABLE. The caller
# sets apt_missing (the packages) and apt_admin_command.
apt_no_root() {
    {
        echo "Missing Debian packages, which cannot be installed here ($root_problem): $apt_missing"
        echo "An administrator can install them with: $apt_admin_command"
    } | tee -a "$STEPS_LOG" >&2
    exit 69
}
