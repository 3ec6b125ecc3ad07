#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing; with
# --package, making the Debian package; with --analysis, the clang build and
# the static analysers) needs, and only those that are
# missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libgl-dev libglu1-mesa-dev)
for option in "$@"; do
    case "$option" in
        --test)
            # Xvfb with Mesa's software OpenGL, XTEST for input, sox for music
            # fixtures, libpng for the README's picture of kavrin, and sdl12-compat,
            # the second SDL 1.2 runtime.
            packages+=(libgtest-dev libx11-dev libxtst-dev libpng-dev xvfb libgl1-mesa-dri sox libsox-fmt-base
                       libsdl1.2-compat)
            ;;
        --package)
            # cpack's DEB generator and dpkg-shlibdeps, which names the package's dependencies.
            # lintian, desktop-file-validate and groff, which check the package.
            packages+=(dpkg-dev file lintian desktop-file-utils groff-base man-db)
            ;;
        --analysis)
            # The second compiler and the static analysers of the reliability checks.
            packages+=(clang clang-tidy cppcheck)
            ;;
    esac
done

# A package that may be installed for a second architecture too (arm64 beside
# amd64) is asked about for this machine's own; one for all architectures
# answers only to its bare name.
native_arch=$(dpkg --print-architecture)
status_of() {
    dpkg-query -W -f='${Status}' "$1:$native_arch" 2>/dev/null || dpkg-query -W -f='${Status}' "$1" 2>/dev/null
}
missing=()
for p in "${packages[@]}"; do
    if [ "$(status_of "$p")" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Another install may hold dpkg's lock for a while: wait for it rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=900)
"${sudo[@]}" "${apt[@]}" update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
