#!/usr/bin/env bash
# The reader of the table of targets (scripts/lib/targets.sh): the project's
# own targets.txt reads whole, in any order of its rows, and a table with a
# fault is refused with status 65 and a message that names its line and what
# is wrong, whichever target is asked for.
set -uo pipefail
. "$(dirname "$0")/../scripts/lib/targets.sh"
. "$(dirname "$0")/support/shell_test.sh"

# A row that reads, to build bad tables from.
good_row='target: one
system: linux
line-ending: lf
runtimes: classic
suite: ctest
package: platforms/linux/package.sh
release-test: platforms/linux/test-release.sh'
built_row='target: two
system: windows
programs: two
build: platforms/windows/build.sh
line-ending: crlf
runtimes: classic
suite: ctest
package: platforms/windows/package.sh
release-test: platforms/windows/test-release.sh'

# Each case: what is wrong, the table, and the message it must get.
check_bad() {
    local what=$1 table=$2 message=$3 out status
    printf '%s\n' "$table" >"$work/targets.txt"
    targets_table=$work/targets.txt
    for call in target_names target_machine "target_row one"; do
        out=$($call 2>&1 >/dev/null)
        status=$?
        [ "$status" -eq 65 ] || fail "$what: $call ended with status $status, not 65"
        [ "$out" = "$message" ] || fail "$what: $call said \"$out\", not \"$message\""
    done
}

check_bad "a field not known" "$good_row
colour: blue" 'targets.txt:8: no field "colour" is known (the fields are in the comment atop the table)'
check_bad "a line of no field" "# a comment
$good_row
just words" 'targets.txt:9: not a "field: value" line: just words'
check_bad "a positional row, as the table once was" \
    "amd64    build/tests   -   -   1   classic ctest a b" \
    'targets.txt:1: not a "field: value" line: amd64    build/tests   -   -   1   classic ctest a b'
check_bad "a field twice" "$good_row
suite: node" 'targets.txt:8: "suite" a second time in one row (first at line 5)'
check_bad "a field with no value" "$good_row
launcher:" 'targets.txt:8: "launcher" has no value: a field left out is none'
check_bad "a row without its package" "$(grep -v '^package:' <<<"$good_row")" \
    'targets.txt:1: the row "one" has no "package"'
check_bad "a row with no name" "$(grep -v '^target:' <<<"$good_row")" \
    'targets.txt:1: this row has no "target": every row is named'
check_bad "a name that is no name" "$(sed 's/^target: one/target: one two/' <<<"$good_row")" \
    'targets.txt:1: the target "one two" is not a name of a-z, 0-9, - and _'
check_bad "two rows of one name" "$good_row

$(sed 's/^target: two/target: one/' <<<"$built_row")" \
    'targets.txt:9: a second row named "one" (the first at line 1)'
check_bad "a suite not known" "$(sed 's/^suite: ctest/suite: make/' <<<"$good_row")" \
    'targets.txt:5: suite "make": ctest or node'
check_bad "a line ending not known" "$(sed 's/^line-ending: lf/line-ending: cr/' <<<"$good_row")" \
    'targets.txt:3: line-ending "cr": lf or crlf'
check_bad "a ctest row without its line ending" "$(grep -v '^line-ending:' <<<"$good_row")" \
    'targets.txt:1: the row "one" has no "line-ending", which its ctest suite needs'
check_bad "a patience of none" "$good_row
patience: 0" 'targets.txt:8: patience "0": a whole number of 1 or more'
check_bad "a system not known" "$(sed 's/^system: linux/system: amiga/' <<<"$good_row")" \
    'targets.txt:2: system "amiga": linux, windows or web'
check_bad "a build without its folder" "$(grep -v '^programs:' <<<"$built_row")

$good_row" 'targets.txt:1: the row "two" has a "build" or a "programs" folder without the other'
check_bad "two rows without a build" "$good_row

$(grep -v '^programs:\|^build:' <<<"$built_row")" \
    'targets.txt:9: the rows "one" and "two" both have no build: only one row'"'"'s programs are the test build'"'"'s'
check_bad "no row without a build" "$built_row" \
    'targets.txt:9: no row without a build: one row'"'"'s programs are the test build'"'"'s'

# A good table: a name it lacks is a usage fault, status 64, naming those it has.
printf '%s\n\n%s\n' "$good_row" "$built_row" >"$work/targets.txt"
targets_table=$work/targets.txt
out=$(target_row three 2>&1)
status=$?
[ "$status" -eq 64 ] || fail "an unknown target: status $status, not 64"
[ "$out" = 'no target "three": the targets are one two' ] || fail "an unknown target: said \"$out\""
target_row two || fail "the good table's row two did not read"
[ "$target_programs" = "$build_output/build/two" ] || fail "row two's programs: $target_programs"
[ "$target_build" = "$targets_project/platforms/windows/build.sh" ] || fail "row two's build: $target_build"
[ -z "$target_launcher" ] || fail "row two's fields left out are not none: launcher $target_launcher"
[ "$target_patience" = 1 ] || fail "row two's fields left out are not none: patience $target_patience"
target_row one || fail "the good table's row one did not read"
[ "$target_programs" = "$test_build_folder" ] ||
    fail "the row without a build is not the test build's: $target_programs"

# The project's own table: every row reads, one is the machine's, and its
# rows in the other order read the same, with the same machine.
targets_table=$targets_project/targets.txt
names=$(target_names) || fail "the project's targets.txt does not read"
machine=$(target_machine) || fail "the project's targets.txt names no machine's row"
for name in $names; do
    target_row "$name" >/dev/null || fail "the project's row $name does not read"
    # shellcheck disable=SC2046 # the variables' names, a word each
    declare -p $(compgen -v target_ | grep -v '^target_env$') >"$work/row-$name" 2>/dev/null
done
awk 'BEGIN { RS = ""; ORS = "\n\n" } { rows[NR] = $0 } END { for (i = NR; i >= 1; i--) print rows[i] }' \
    "$targets_table" >"$work/reversed.txt"
targets_table=$work/reversed.txt
[ "$(target_names)" = "$(tac <<<"$names")" ] || fail "the reversed table's names are not the rows reversed"
[ "$(target_machine)" = "$machine" ] || fail "the reversed table's machine is $(target_machine), not $machine"
for name in $names; do
    target_row "$name"
    # shellcheck disable=SC2046 # the variables' names, a word each
    declare -p $(compgen -v target_ | grep -v '^target_env$') >"$work/reversed-$name" 2>/dev/null
    cmp -s "$work/row-$name" "$work/reversed-$name" || fail "the row $name reads otherwise from the reversed table"
done

# The table is read once in a process: each call after the first, in this
# shell or a subshell of it, takes what was read; a table whose text changed
# is read again. Each read is one awk.
printf '%s\n\n%s\n' "$good_row" "$built_row" >"$work/once.txt"
targets_table=$work/once.txt
: >"$work/reads"
mkdir -p "$work/counting"
printf '#!/bin/sh\necho read >>"%s"\nexec %s "$@"\n' "$work/reads" "$(command -v awk)" >"$work/counting/awk"
chmod +x "$work/counting/awk"
PATH=$work/counting:$PATH
if ! target_names >/dev/null || ! target_machine >/dev/null || ! target_row two; then
    fail "the table read once does not read"
fi
if [ "$(target_names | paste -sd' ')" != "one two" ] || [ "$(target_machine)" != one ]; then
    fail "the table read once reads otherwise in a subshell"
fi
[ "$(wc -l <"$work/reads")" -eq 1 ] || fail "the table was read $(wc -l <"$work/reads") times for one text, not once"
echo "patience: 3" >>"$work/once.txt"
target_row two
[ "$target_patience" = 3 ] || fail "a changed table was not read again: row two's patience is $target_patience"
[ "$(wc -l <"$work/reads")" -eq 2 ] || fail "the changed table made $(wc -l <"$work/reads") reads in all, not 2"
unset -f awk

all_passed "The table's reader refuses every bad table with its line and reads the project's in any order, once for each text"
