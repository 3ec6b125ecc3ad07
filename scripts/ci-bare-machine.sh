#!/usr/bin/env bash
# CI on a bare machine: a minimal Debian 12 root with nothing of the project in
# it (scripts/bare-root.sh), which the display of an X server on this machine
# reaches through its socket, as a desktop's display reaches a program. The X
# server stays outside: Debian's xvfb would bring libgl1 into the root.
#  - In a fresh copy of the root, a fresh clone of this commit: its ./run.sh
#    kavrin installs, builds and opens the window, and Escape ends it; its
#    ./run.sh ostrel plays the sample, and closing the window ends it
#    (tests/bare_machine_test).
#  - In another fresh copy, the amd64 Debian package installed with apt and
#    nothing else, its programs started from their desktop entries
#    (tests/installed_test).
# The tests run here and start the programs in the root through
# scripts/in-bare-root.sh, so they run as root (through sudo for a user).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bare-root.sh
. scripts/steps.sh
. scripts/targets.sh
. scripts/as-root.sh

scripts/install-deps.sh --test --package --bare

build=$(build_dir bare)
machine=$PWD/$build/machine
steps_log "$build/ci-bare-machine.log"
clean_machine() { as_root rm -rf "$machine"; }
clean_machine
trap clean_machine EXIT
mkdir -p "$machine/tmp"

bare_root
step "Making the amd64 package: ./package.sh amd64" "Its messages are in the log." ./package.sh amd64
deb=dist/sdl-demos_$(project_version)_amd64.deb

# The tests, from the one test build, with the launcher that runs the amd64
# programs in the root.
step "Building the tests in $(build_dir tests)/" "The log says what CMake or the compiler found." \
    test_build bare_machine_test installed_test
target_env amd64 classic
# What the tests and the root share: a temporary folder of their own.
tests_env=("${target_env[@]}" DEMO_LAUNCHER="$PWD/scripts/in-bare-root.sh" TMPDIR="$machine/tmp")

echo "A fresh clone of $(git rev-parse --short HEAD) on a bare machine: ./run.sh"
bare_root_copy "$machine/run"
git clone --quiet --no-checkout "$PWD" "$machine/clone"
git -C "$machine/clone" checkout --quiet --detach "$(git rev-parse HEAD)"
as_root mv "$machine/clone" "$machine/run/root/sdl-demos"
# Both halves run, whatever the first found.
status=0
if ! as_root env "${tests_env[@]}" BARE_ROOT="$machine/run" BARE_PROJECT="$machine/run/root/sdl-demos" \
    "$test_build_dir/tests/bare_machine_test"; then
    status=1
    # The copy goes at the end; run.sh's log stays.
    cp "$machine/run/root/sdl-demos/build/run.log" "$build/bare-run.log" 2>/dev/null &&
        echo "run.sh's log on the bare machine: $build/bare-run.log"
fi

echo "$deb on a bare machine, installed with apt, depending on: $(dpkg-deb -f "$deb" Depends)"
bare_root_copy "$machine/deb"
as_root cp "$deb" "$machine/deb/root/"
in_root=(as_root env "${tests_env[@]}" BARE_ROOT="$machine/deb" scripts/in-bare-root.sh)
step "Updating the bare machine's list of Debian packages" "Check the network and the Debian mirror." \
    "${in_root[@]}" apt-get update
step "Installing $(basename "$deb") there" "apt's message is in the log." \
    "${in_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "/root/$(basename "$deb")"
as_root env "${tests_env[@]}" BARE_ROOT="$machine/deb" INSTALLED_ROOT="$machine/deb" INSTALLED_PREFIX=/usr \
    "$test_build_dir/tests/installed_test" || status=1
exit "$status"
