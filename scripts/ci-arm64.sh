#!/usr/bin/env bash
# CI for arm64 Linux: the end-to-end suite against the arm64 programs run
# through qemu, on classic SDL 1.2 and on sdl12-compat, then the arm64 Debian
# package made, installed here with apt (its programs run through qemu too)
# and run by tests/installed_test, and removed again. The arm64 and amd64
# packages hold the same paths, so any amd64 one installed goes first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sdl-runtime.sh

./test.sh --target arm64
SDL_RUNTIME=compat ./test.sh --target arm64

# ./package.sh runs scripts/package-arm64.sh and checks the package.
./package.sh arm64
version=$(sed -n 's/^project(sdl_demos VERSION \([^ ]*\)$/\1/p' CMakeLists.txt)
deb=dist/sdl-demos_${version}_arm64.deb
installed_test=build-tests-arm64/tests/installed_test

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=(apt-get -o DPkg::Lock::Timeout=900)
remove_package() {
    if dpkg-query -W -f='${Status}' sdl-demos 2>/dev/null | grep -q 'install ok installed'; then
        "${sudo[@]}" "${apt[@]}" remove -y -qq sdl-demos >/dev/null
    fi
}
echo "Installing $deb, depending on: $(dpkg-deb -f "$deb" Depends)"
remove_package
trap remove_package EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "./$deb" >/dev/null
for runtime in classic compat; do
    sdl_runtime_env "$runtime"
    echo "Installed arm64 demos, on the $runtime SDL 1.2 runtime"
    env "${runtime_env[@]}" INSTALLED_ROOT= INSTALLED_PREFIX=/usr "$installed_test"
done
