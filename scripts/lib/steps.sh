# Sourced by run.sh and scripts/install-deps.sh: a script's steps, one line
# each on the console, with everything the commands print kept in a log file.
# When a step fails, the script says which one, what to do about it and where
# the log is, shows the log's last lines, and ends with the step's status.
#   steps_log FILE                 logs to FILE from now on, unless a calling
#                                  script already chose a log (STEPS_LOG),
#                                  which the steps then add to
#   step TEXT HINT COMMAND...      prints TEXT, runs COMMAND into the log;
#                                  on failure HINT says what to do

steps_log() {
    if [ -z "${STEPS_LOG:-}" ]; then
        mkdir -p "$(dirname "$1")"
        STEPS_LOG=$(realpath "$1")
        : >"$STEPS_LOG"
        export STEPS_LOG
    fi
}

step() {
    local text=$1 hint=$2 status=0
    shift 2
    echo "$text"
    printf '\n== %s\n== %s\n' "$text" "$*" >>"$STEPS_LOG"
    "$@" </dev/null >>"$STEPS_LOG" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        {
            echo "Failed (status $status): $text"
            echo "$hint"
            echo "The full output is in $STEPS_LOG; its last lines:"
            tail -n 15 "$STEPS_LOG" | sed 's/^/    /'
        } >&2
        exit "$status"
    fi
}
