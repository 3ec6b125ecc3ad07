#!/usr/bin/env bash
# scripts/ci/bare-machine.sh [RELEASE...]: CI on bare machines of each Debian
# release named (bookworm, Debian 12, unless named; trixie, Debian 13; forky,
# testing): a minimal root with nothing of the project in it and a user with
# sudo (scripts/lib/bare-root.sh), which the display of an X server on this
# machine reaches through its socket, as a desktop's display reaches a
# program. The X server stays outside: Debian's xvfb would bring libgl1 into
# the root.
#  - In a fresh copy of the root, a fresh clone of this commit, the user's, in
#    a folder of their home whose name has a space: as the user, while
#    another process holds the lock of apt's lists (25 s at the least), its
#    ./run.sh kavrin waits for it, installs, builds and opens the window,
#    and Escape ends it; its ./run.sh ostrel plays the sample, and closing
#    the window ends it (tests/bare_machine_test). The clone's ./test.sh
#    then runs the whole suite there as the user, on the release's own SDL
#    1.2, with X servers of its own in the root.
#  - In another fresh copy, the Debian package of this machine's row in
#    targets.txt (the one the test build makes), made here, installed by the
#    administrator with apt and nothing else, its programs started by the
#    user from their desktop entries (tests/installed_test).
# Afterwards nothing in the user's home may be root's. The tests run here as
# root (through sudo for a user) and start the programs in the root through
# scripts/ci/in-bare-root.sh, as the user; each test's folder is the user's.
# The releases named run side by side, each on machines of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/bare-root.sh
. scripts/lib/steps.sh
. scripts/lib/targets.sh
. scripts/lib/build.sh
. scripts/lib/as-root.sh

releases=("${@:-bookworm}")
scripts/install-deps.sh --test --package --bare

build=$(build_dir bare)
steps_log "$build/ci-bare-machine.log"
clean_machines() { local machine; for machine in "$build"/machine-*; do [ ! -e "$machine" ] || bare_machine_remove "$machine"; done; }
clean_machines
trap clean_machines EXIT

own_target=$(target_machine)
target_row "$own_target"
step "Making the $own_target package: ./package.sh $own_target" "Its messages are in the log." ./package.sh "$own_target"
deb=$(release_file "$own_target")
# The tests, from the one test build.
step "Building the tests in $test_build_folder/" "The log says what CMake or the compiler found." \
    test_build bare_machine_test installed_test

# One release's bare machines, in build/bare/machine-RELEASE/, their steps
# logged in build/bare/ci-bare-machine-RELEASE.log. Every part runs, whatever
# an earlier one found; the status is 1 if one failed.
check_release() {
    local release=$1 status=0
    local machine=$build/machine-$release
    STEPS_LOG=$build/ci-bare-machine-$release.log
    : >"$STEPS_LOG"
    root_runtime=$(sdl_runtime_of_release "$release") || return
    bare_root "$release"
    echo "A fresh clone of $(git rev-parse --short HEAD) on a bare $release machine: ./run.sh"
    mkdir -p "$machine/tmp"
    bare_root_copy "$machine/run"
    bare_clone "$machine/run" "$bare_user"
    local uid=$bare_uid gid=$bare_gid home=$bare_home clone=$bare_clone_dir
    local user_env=(BARE_USER="$bare_user" DEMO_ACCOUNT="$uid:$gid")
    as_root chown "$uid:$gid" "$machine/tmp"
    # The tests run on this machine's runtime of the same kind (its
    # sdl12-compat for a root's, which resamples the same way), and expect the
    # programs in the root to run on the root's own, with the launcher that
    # runs them there; the tests and the root share a temporary folder.
    tests_runtime=classic
    [ "$root_runtime" = classic ] || tests_runtime=compat
    target_env "$own_target" "$tests_runtime"
    tests_env=("${target_env[@]}" SDL_RUNTIME="$root_runtime" DEMO_LAUNCHER="$PWD/scripts/ci/in-bare-root.sh"
               TMPDIR="$machine/tmp")

    if ! as_root env "${tests_env[@]}" "${user_env[@]}" BARE_ROOT="$machine/run" BARE_PROJECT="$machine/run$clone" \
        "$test_build_dir/tests/bare_machine_test"; then
        status=1
        # The copy goes at the end; run.sh's log stays.
        as_root cp "$machine/run$clone/build/run.log" "$build/bare-run-$release.log" 2>/dev/null &&
            echo "run.sh's log on the bare $release machine: $build/bare-run-$release.log"
    fi
    echo "The same clone's ./test.sh on the bare $release machine"
    if ! as_root env BARE_ROOT="$machine/run" BARE_USER="$bare_user" BARE_OWN_X=1 \
        TEST_JOBS="${TEST_JOBS:-$(nproc)}" scripts/ci/in-bare-root.sh sh -c 'cd "$1" && ./test.sh' sh "$clone"; then
        status=1
        as_root cp "$machine/run$clone/build/install-deps.log" "$build/bare-install-deps-$release.log" \
            2>/dev/null || true
    fi
    users_home "$machine/run" "$home" || status=1

    echo "$deb on a bare $release machine, installed with apt, depending on: $(dpkg-deb -f "$deb" Depends)"
    bare_root_copy "$machine/deb"
    as_root cp "$deb" "$machine/deb/root/"
    in_root=(as_root env "${tests_env[@]}" BARE_ROOT="$machine/deb" scripts/ci/in-bare-root.sh)
    step "Updating the bare $release machine's list of Debian packages" "Check the network and the Debian mirror." \
        "${in_root[@]}" apt-get update
    step "Installing $(basename "$deb") there" "apt's message is in the log." \
        "${in_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "/root/$(basename "$deb")"
    as_root env "${tests_env[@]}" "${user_env[@]}" BARE_ROOT="$machine/deb" INSTALLED_ROOT="$machine/deb" \
        INSTALLED_PREFIX=/usr "$test_build_dir/tests/installed_test" || status=1
    users_home "$machine/deb" "$home" || status=1
    bare_machine_remove "$machine"
    return "$status"
}

# The releases side by side, each on machines of its own (their own roots,
# X servers, sound servers and temporary folders): their suites spend most
# of their time waiting on the programs they drive. What each printed is
# shown when it ends, in the order named.
status=0
pids=()
for release in "${releases[@]}"; do
    check_release "$release" >"$build/ci-bare-machine-$release.out" 2>&1 &
    pids+=("$!")
done
for i in "${!releases[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "== The bare ${releases[$i]} machines"
    cat "$build/ci-bare-machine-${releases[$i]}.out"
done
exit "$status"
