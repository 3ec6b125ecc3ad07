# Sourced by run.sh, scripts/install-deps.sh, .ci/run and CI's checks: a
# script's steps, one line each on the console. Once the script has chosen a
# log file, everything the commands print goes there; until then it goes to
# the console, and each step ends with a line that says how long it took.
# When a step fails, the script says which one, what to do about it and where
# its output is (with the log's last lines), and ends with the step's status.
#   steps_log FILE                 logs to FILE from now on, unless a calling
#                                  script already chose a log (STEPS_LOG),
#                                  which the steps then add to
#   step TEXT HINT COMMAND...      prints TEXT, runs COMMAND; on failure HINT
#                                  (if any) says what to do
#   steps_plan=1                   makes each step print its TEXT and run
#                                  nothing: the plan of the script's steps

steps_log() {
    if [ -z "${STEPS_LOG:-}" ]; then
        mkdir -p "$(dirname "$1")"
        STEPS_LOG=$(realpath "$1")
        : >"$STEPS_LOG"
        export STEPS_LOG
    fi
}

step() {
    local text=$1 hint=$2 status=0 start=$SECONDS
    shift 2
    echo "$text"
    [ -z "${steps_plan:-}" ] || return 0
    if [ -n "${STEPS_LOG:-}" ]; then
        printf '\n== %s\n== %s\n' "$text" "$*" >>"$STEPS_LOG"
        "$@" </dev/null >>"$STEPS_LOG" 2>&1 || status=$?
    else
        "$@" </dev/null || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        {
            echo "Failed (status $status): $text"
            [ -z "$hint" ] || echo "$hint"
            if [ -n "${STEPS_LOG:-}" ]; then
                echo "The full output is in $STEPS_LOG; its last lines:"
                tail -n 15 "$STEPS_LOG" | sed 's/^/    /'
            else
                echo "Its output is above."
            fi
        } >&2
        exit "$status"
    fi
    [ -n "${STEPS_LOG:-}" ] || echo "$text took $((SECONDS - start)) s"
}
