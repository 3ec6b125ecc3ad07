#!/usr/bin/env bash
# scripts/ci/autopkgtest.sh: the amd64 package's autopkgtest
# (debian/tests/control), run as Debian's CI runs it: autopkgtest, on the
# package that ./package.sh amd64 made and the source package beside it. Its
# testbed is a fresh copy of the bare Debian 12 machine
# (scripts/lib/bare-root.sh), where the machine's administrator installs
# autopkgtest and runs it with its null backend, the machine itself: it
# installs the package and the tests' dependencies with apt, then runs the
# tests as the machine's user, as a user runs the demos. Any test failed or
# skipped fails the run; autopkgtest's output, with each test's, is in
# build/autopkgtest/output/. Needs root (as_root), as in-bare-root.sh does.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/bare-root.sh
. scripts/lib/build.sh
. scripts/lib/as-root.sh

scripts/install-deps.sh --bare
deb=$(release_file amd64) || exit
dsc=$(dirname "$deb")/sdl-demos_$(project_version).dsc
[ -f "$dsc" ] || { echo "no $dsc beside $deb: ./package.sh amd64 makes both" >&2; exit 2; }

project=$PWD
build=$(build_dir autopkgtest)
machine=$build/machine
clean_machine() { as_root rm -rf "$machine"; }
clean_machine
trap clean_machine EXIT
mkdir -p "$build"
rm -rf "$build/output"
bare_root bookworm
bare_root_copy "$machine"
# What autopkgtest is given, in the machine's /srv: the package and the
# source package (.dsc and the tarball it names).
as_root mkdir -p "$machine/srv/autopkgtest"
as_root cp "$deb" "$dsc" "${dsc%.dsc}.tar.xz" "$machine/srv/autopkgtest/"

echo "autopkgtest of $(basename "$deb") on a bare Debian 12 machine (null backend)"
# autopkgtest's exit status: 0 all passed, 2 one skipped, 4 one failed, 8 no
# test run, more for the testbed's own failures.
status=0
(cd "$machine" && as_root env BARE_ROOT="$machine" BARE_OWN_X=1 "$project/scripts/ci/in-bare-root.sh" sh -euc '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update --quiet >/dev/null
    apt-get install --yes --quiet --no-install-recommends autopkgtest >/dev/null
    cd /srv/autopkgtest
    exec autopkgtest --user="$1" --output-dir=/srv/autopkgtest/output --no-built-binaries \
        ./*.deb ./*.dsc -- null' autopkgtest "$bare_user") || status=$?
as_root cp -r "$machine/srv/autopkgtest/output" "$build/output" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    echo "autopkgtest: exit status $status (2: a test skipped, 4: a test failed, 8: no test); its output is in $build/output" >&2
    exit 1
fi
