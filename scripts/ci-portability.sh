#!/usr/bin/env bash
# CI, after ./test.sh has run the suite on classic SDL 1.2: the whole suite
# again on sdl12-compat, then the Debian package made and checked by
# ./package.sh, and the demos installed from its build with `cmake --install`
# into a staging folder and as the package, each time run by
# tests/installed_test from their desktop entries. The package is removed again
# at the end, so that the next run starts from the same place.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sdl-runtime.sh

SDL_RUNTIME=compat ./test.sh

scripts/install-deps.sh --test --package
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# The package, built on its own as a release is (in build-pkg/, for /usr),
# checked by lintian, desktop-file-validate and groff.
./package.sh amd64
version=$(sed -n 's/^project(sdl_demos VERSION \([^ ]*\)$/\1/p' CMakeLists.txt)
deb=dist/sdl-demos_${version}_amd64.deb
installed_test=build/tests/installed_test

# Runs the installed-demo tests on both runtimes, for the install under the
# root given (empty: the system itself); the package's prefix is /usr.
run_installed_test() {
    for runtime in classic compat; do
        sdl_runtime_env "$runtime"
        echo "Installed demos under ${1:-/}, on the $runtime SDL 1.2 runtime"
        env "${runtime_env[@]}" INSTALLED_ROOT="$1" INSTALLED_PREFIX=/usr "$installed_test"
    done
}

# A staged install keeps the paths it was built for (the entries' Path=), under
# a root of its own.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
DESTDIR=$staging cmake --install build-pkg >/dev/null
run_installed_test "$staging"

echo "Installing $deb, depending on: $(dpkg-deb -f "$deb" Depends)"
if dpkg-query -W -f='${Status}' sdl-demos 2>/dev/null | grep -q 'install ok installed'; then
    "${sudo[@]}" apt-get remove -y -qq sdl-demos >/dev/null
fi
trap 'rm -rf "$staging"; "${sudo[@]}" apt-get remove -y -qq sdl-demos >/dev/null' EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "./$deb" >/dev/null
run_installed_test ""
