#!/usr/bin/env bash
# platforms/linux/test-release.sh TARGET (a Linux row): the Debian package that
# ./package.sh made for that target's architecture, installed here with apt and run by
# tests/installed_test from its desktop entries, on every SDL 1.2 runtime of
# its row in targets.txt that this machine has (another architecture's
# programs through the row's launcher, qemu), then removed again, so that the
# next run starts from the same place.
# The packages of every architecture hold the same paths, so any one installed goes
# first. A package that runs natively here is first installed from its build
# with `cmake --install` (in the build root it was built in) into a staging
# folder and tested there too.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh
. scripts/lib/as-root.sh

target=${1:?usage: platforms/linux/test-release.sh TARGET (a row of targets.txt with an architecture)}
target_row "$target"
arch=$target_architecture
[ -n "$arch" ] || { echo "no Debian package for $target: its row in targets.txt names no architecture" >&2; exit 64; }
deb=$(release_file "$target") || exit
[ -f "$deb" ] || { echo "no $deb: ./package.sh $target makes it" >&2; exit 2; }
# Another architecture's programs run through its launcher, on its runtime libraries.
deps=(--test --package)
[ "$arch" = "$(dpkg --print-architecture)" ] || deps+=(--arch="$arch")
scripts/install-deps.sh "${deps[@]}"
test_build installed_test
installed_test=$test_build_dir/tests/installed_test

# Runs the installed-demo tests on each runtime, for the install under the
# root given (empty: the system itself); the package's prefix is /usr.
run_installed_test() {
    echo "Installed $target demos under ${1:-/}"
    target_each_runtime "$target" env INSTALLED_ROOT="$1" INSTALLED_PREFIX=/usr "$installed_test"
}

remove_package() {
    if dpkg-query -W -f='${Status}' sdl-demos 2>/dev/null | grep -q 'install ok installed'; then
        apt_get remove -y -qq sdl-demos >/dev/null
    fi
}
staging=
clean_up() {
    [ -z "$staging" ] || rm -rf "$staging"
    remove_package
}
trap clean_up EXIT

# A staged install keeps the paths it was built for (the entries' Path=), under
# a root of its own.
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    . scripts/lib/build-root.sh
    build_root "$arch"
    package_build=$(build_dir "package-$arch")
    staging=$package_build/staging
    rm -rf "$staging"
    # debhelper's CMake build folder, obj-<GNU type>, in the package's source folder.
    in_build_root env DESTDIR="$(in_build_root_path "$staging")" cmake --install \
        "$(in_build_root_path "$package_build")/sdl-demos-$(project_version)/obj-$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE)" \
        >/dev/null
    run_installed_test "$staging"
fi

echo "Installing $deb, depending on: $(dpkg-deb -f "$deb" Depends)"
remove_package
apt_get install -y -qq "$deb" >/dev/null
run_installed_test ""
