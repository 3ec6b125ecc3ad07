# shellcheck shell=bash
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
#   try_step TEXT COMMAND...       the same, but a failure only returns its
#                                  status, the step's output in the log
#                                  starting at byte step_output_start (so the
#                                  caller can read what went wrong and call
#                                  step_failed, or try again)
#   step_failed TEXT HINT STATUS   the failure's message; ends with STATUS
#   steps_plan=1                   makes each step print its TEXT and run
#                                  nothing: the plan of the script's steps
# A logged step that runs long shows it is alive: every step_heartbeat seconds
# (15) a line indented by two spaces, with the time so far and what the
# function named by step_progress prints from the step's output on its
# standard input (by default the output's last line).

step_heartbeat=${step_heartbeat:-15}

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
    try_step "$text" "$@" || status=$?
    [ "$status" -eq 0 ] || step_failed "$text" "$hint" "$status"
}

try_step() {
    local text=$1 status=0 start=$SECONDS ticker
    shift
    echo "$text"
    [ -z "${steps_plan:-}" ] || return 0
    if [ -n "${STEPS_LOG:-}" ]; then
        printf '\n== %s\n== %s\n' "$text" "$*" >>"$STEPS_LOG"
        step_output_start=$(($(stat -c %s "$STEPS_LOG") + 1))
        step_ticker "$start" &
        ticker=$!
        "$@" </dev/null >>"$STEPS_LOG" 2>&1 || status=$?
        kill "$ticker" 2>/dev/null || true
        wait "$ticker" 2>/dev/null || true
    else
        "$@" </dev/null || status=$?
        [ "$status" -ne 0 ] || echo "$text took $((SECONDS - start)) s"
    fi
    return "$status"
}

# The heartbeat of the step started at START, until the step kills it (or
# the script that ran the step is gone). Its sleep holds none of the script's
# streams, so nothing waits for it once it is killed.
step_ticker() {
    local start=$1 script=$$ sleeper="" progress
    trap '[ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null; exit 0' TERM
    while :; do
        sleep "$step_heartbeat" >/dev/null 2>&1 &
        sleeper=$!
        wait "$sleeper" || true
        kill -0 "$script" 2>/dev/null || exit 0
        progress=$(tail -c "+$step_output_start" "$STEPS_LOG" | "${step_progress:-step_last_line}" | cut -c1-100) || true
        echo "  $((SECONDS - start)) s${progress:+: $progress}"
    done
}

step_last_line() {
    grep -v '^[[:space:]]*$' | tail -n 1
}

step_failed() {
    local text=$1 hint=$2 status=$3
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
}
