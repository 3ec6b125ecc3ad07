#!/usr/bin/env bash
# scripts/ci/autopkgtest.sh: the amd64 package's autopkgtest
# (debian/tests/control), run as Debian's CI runs it: autopkgtest, on the
# package that ./package.sh amd64 made and the source package beside it, with
# the unshare backend. Its testbed is a minimal Debian 12 root (mmdebstrap
# --variant=apt, with one user), a tarball made once and cached by
# scripts/lib/cache.sh, keyed by this file and the mirror: in a fresh copy
# of it autopkgtest installs the package and the tests' dependencies from the
# mirror, then runs the tests as that user, as a user runs the demos. Any
# test failed or skipped fails the run; autopkgtest's own output, with each
# test's, is in build/autopkgtest/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/build.sh
. scripts/lib/debian-root.sh

scripts/install-deps.sh --autopkgtest
deb=$(release_file amd64) || exit
dsc=$(dirname "$deb")/sdl-demos_$(project_version).dsc
[ -f "$dsc" ] || { echo "no $dsc beside $deb: ./package.sh amd64 makes both" >&2; exit 2; }

release=bookworm tester=tester
make_testbed() {
    as_root mmdebstrap --mode=root --variant=apt --include=passwd \
        --customize-hook="chroot \"\$1\" useradd --create-home $tester" \
        "$release" "$1/testbed.tar" - <<<"$2"
}
sources=$(debian_root_sources "$release")
cached --as-root autopkgtest-testbed "$(cache_key "$(realpath "$0")" - <<<"$release $sources")" \
    make_testbed "$sources"

output=$(build_dir autopkgtest)
rm -rf "$output"
echo "autopkgtest of $(basename "$deb") in a Debian 12 testbed (unshare)"
# autopkgtest's exit status: 0 all passed, 2 one skipped, 4 one failed, 8 no
# test run, more for the testbed's own failures.
status=0
as_root autopkgtest --output-dir="$output" --user="$tester" --no-built-binaries \
    "$deb" "$dsc" -- unshare --release "$release" --tarball "$cached_dir/testbed.tar" || status=$?
if [ "$status" -ne 0 ]; then
    echo "autopkgtest: exit status $status (2: a test skipped, 4: a test failed, 8: no test; its output is in $output)" >&2
    exit 1
fi
