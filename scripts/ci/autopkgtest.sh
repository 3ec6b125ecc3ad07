#!/usr/bin/env bash
# scripts/ci/autopkgtest.sh: the amd64 package's autopkgtest
# (debian/tests/control), run as Debian's CI runs it: autopkgtest, on the
# package that ./package.sh amd64 made and the source package beside it,
# with its null backend on a testbed that is a fresh copy of a minimal
# Debian 12 root (mmdebstrap's minbase, with autopkgtest and one user, and
# dpkg told not to sync each file, as autopkgtest's own testbeds are; made
# once and cached by scripts/lib/debian-root.sh, keyed by this file and the
# mirror). There autopkgtest installs the package and the tests'
# dependencies with apt, then runs the tests as that user, as a user runs the
# demos. Any test failed or skipped fails the run; autopkgtest's output, with
# each test's, is in build/autopkgtest/output/. Needs root (as_root), as
# in-bare-root.sh does.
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
# The machine's user, and its sources where the bare machines keep theirs
# (debian.sources, as in-bare-root.sh expects).
debian_root autopkgtest-bookworm "$(realpath "$0")" --variant=minbase --include=autopkgtest,passwd \
    --customize-hook="chroot \"\$1\" useradd --create-home --shell /bin/bash $bare_user" \
    --customize-hook='echo force-unsafe-io >"$1/etc/dpkg/dpkg.cfg.d/unsafe-io"' \
    --customize-hook='mv "$1/etc/apt/sources.list.d/0000main.sources" "$1/etc/apt/sources.list.d/debian.sources"'
bare_root_dir=$debian_root_dir
bare_root_copy "$machine"
# What autopkgtest is given, in the machine's /srv: the package and the
# source package (.dsc and the tarball it names).
as_root mkdir -p "$machine/srv/autopkgtest"
as_root cp "$deb" "$dsc" "${dsc%.dsc}.tar.xz" "$machine/srv/autopkgtest/"

echo "autopkgtest of $(basename "$deb") on a Debian 12 testbed (null backend)"
# autopkgtest's exit status: 0 all passed, 2 one skipped, 4 one failed, 8 no
# test run, more for the testbed's own failures.
status=0
(cd "$machine" && as_root env BARE_ROOT="$machine" BARE_OWN_X=1 "$project/scripts/ci/in-bare-root.sh" sh -euc '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update --quiet >/dev/null
    cd /srv/autopkgtest
    exec autopkgtest --user="$1" --output-dir=/srv/autopkgtest/output --no-built-binaries \
        ./*.deb ./*.dsc -- null' autopkgtest "$bare_user") || status=$?
as_root cp -r "$machine/srv/autopkgtest/output" "$build/output" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    echo "autopkgtest: exit status $status (2: a test skipped, 4: a test failed, 8: no test); its output is in $build/output" >&2
    exit 1
fi
