#!/usr/bin/env bash
# A name the tree does not know is refused, before anything is made, with
# status 64 and a line that says so: a target the table lacks, by every
# command a row names, by ./test.sh, ./package.sh and the release record
# (which writes no record for it); a row a platform's command does not serve;
# an option the install step does not know; an architecture with no toolchain
# file, by the build roots.
set -uo pipefail
project=$(realpath "$(dirname "$0")/..")
. "$project/scripts/lib/targets.sh"
. "$project/tests/support/shell_test.sh"

names=$(target_names | paste -sd' ')
unknown="no target \"none-such\": the targets are $names"

# Each case: what is run, the line it must end with on standard error.
check_refused() {
    local message=$1 out status
    shift
    out=$(cd "$project" && SOURCE_DATE_EPOCH=1 "$@" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 64 ] || fail "$*: status $status, not 64 ($out)"
    [ "$(tail -n 1 <<<"$out")" = "$message" ] || fail "$*: said \"$out\", not \"$message\""
}

# The commands the rows name, each once.
commands=()
for name in $names; do
    target_row "$name"
    for command in "$target_build" "$target_package" "$target_release_test"; do
        [ -z "$command" ] || [[ " ${commands[*]} " == *" $command "* ]] || commands+=("$command")
    done
done
for command in "${commands[@]}"; do
    check_refused "$unknown" "$command" none-such
done
check_refused "$unknown" ./test.sh --target none-such
check_refused "usage: ./package.sh $(tr ' ' '|' <<<"$names")..." ./package.sh none-such

mkdir "$work/dist"
echo made >"$work/dist/demo.zip"
check_refused "$unknown" scripts/release-record.sh "$work/dist" none-such "$work/dist/demo.zip"
[ ! -e "$work/dist/BUILDINFO" ] || fail "the release record wrote a BUILDINFO for a target the table lacks"

# A row the command is not for: the machine's row has no cross build, and a
# row with no architecture no Debian package.
machine=$(target_machine)
for name in $names; do
    target_row "$name"
    [ -n "$target_architecture" ] ||
        check_refused "no Debian package for $name: its row in targets.txt names no architecture" \
            platforms/linux/package.sh "$name"
done
check_refused "platforms/linux/build.sh builds no $machine: its row is no Linux architecture built here" \
    platforms/linux/build.sh "$machine"

# An option the install step does not know: what it was once named.
check_refused "scripts/install-deps.sh: no option --arm64 (the options are in the comment atop it)" \
    scripts/install-deps.sh --test --arm64

# An architecture Debian has, with no toolchain file here.
. "$project/scripts/lib/build-root.sh"
toolchains=()
for file in "$project"/platforms/linux/toolchain-*.cmake; do
    name=${file##*/toolchain-}
    toolchains+=("${name%.cmake}")
done
check_refused "no build root for mips64el: $(dpkg --print-architecture), or an architecture with its platforms/linux/toolchain-ARCH.cmake (${toolchains[*]})" \
    build_root mips64el

all_passed "Every name the tree does not know is refused with status 64 and a line that says so"
