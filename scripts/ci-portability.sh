#!/usr/bin/env bash
# CI, after ./test.sh has run the suite on classic SDL 1.2: the whole suite
# again on sdl12-compat, then the demos installed with `cmake --install` and
# as a Debian package, each time run by tests/installed_test. The package is
# removed again at the end, so that the next run starts from the same place.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sdl-runtime.sh

SDL_RUNTIME=compat ./test.sh

scripts/install-deps.sh --test --package
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# The package is built on its own, as a release would be.
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-pkg --parallel >/dev/null
installed_test=build/tests/installed_test

# Runs the installed-demo tests on both runtimes, for the prefix given.
run_installed_test() {
    for runtime in classic compat; do
        sdl_runtime_env "$runtime"
        echo "Installed demos under $1, on the $runtime SDL 1.2 runtime"
        env "${runtime_env[@]}" INSTALLED_PREFIX="$1" "$installed_test"
    done
}

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake --install build-pkg --prefix "$staging" >/dev/null
run_installed_test "$staging"

rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls build-pkg/*.deb)
echo "Built $deb, depending on: $(dpkg-deb -f "$deb" Depends)"
if dpkg-query -W -f='${Status}' sdl-demos 2>/dev/null | grep -q 'install ok installed'; then
    "${sudo[@]}" apt-get remove -y -qq sdl-demos >/dev/null
fi
trap 'rm -rf "$staging"; "${sudo[@]}" apt-get remove -y -qq sdl-demos >/dev/null' EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
run_installed_test /usr
