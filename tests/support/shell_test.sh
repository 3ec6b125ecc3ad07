# shellcheck shell=bash
# Sourced by the shell tests in tests/: a scratch folder of the test's own,
# removed at its end, and the count of its failures.
#   work                 the scratch folder (also removed when read-only)
#   fail MESSAGE...      reports a failure and counts it
#   all_passed MESSAGE   ends the test: status 1 after any failure, else
#                        MESSAGE and status 0
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

all_passed() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$1"
}
