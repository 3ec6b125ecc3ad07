#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing; with
# --package, making the Debian package; with --analysis, the clang build and
# the static analysers; with --arch=ARCH, building and running the programs
# of another Debian architecture, a Linux row's; with --windows, the Windows
# build and its run under Wine; with --web, the web build and its browser
# suite; with --bare, making the bare machine's root; with --pipewire, running
# the sound server tests on PipeWire; with --release-check, the check that the
# release files are reproducible) needs,
# and only those that are missing. Runs apt-get as root, or through sudo
# (asking for its password on the terminal first, where it wants one).
# Prints one line per step; what apt and dpkg print goes to
# build/install-deps.log, or to the log of the script that called this one
# (STEPS_LOG, see scripts/lib/steps.sh). Waits for another apt at work;
# statuses: 64 for an option it does not know, 69 without root and with no
# usable sudo, 75 when another apt held its lock for 15 minutes, apt-get's own
# when it failed (scripts/lib/apt-steps.sh).
set -euo pipefail
. "$(dirname "$0")/lib/steps.sh"

foreign=
# The second SDL 1.2 runtime, sdl12-compat in a folder of its own
# (libsdl1.2-compat), where libsdl1.2debian is classic SDL 1.2: Debian 12
# alone. From Debian 13 on, libsdl1.2debian is sdl12-compat itself, the one
# runtime of the release (scripts/lib/sdl-runtime.sh).
# The tests' headless desktop, sway with Xwayland, wtype (keys), grim
# (pictures) and libwayland-dev for the harness's own pointer of its seat:
# from Debian 13 on. Debian 12's sway 1.7 does not run as root, as the suite
# runs there in CI, and its SDL2 2.26.5 crashes on Wayland.
second_runtime=()
desktop=(sway xwayland wtype grim libwayland-dev)
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then
    second_runtime=(libsdl1.2-compat)
    desktop=()
fi
packages=(cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libgl-dev libglu1-mesa-dev)
for option in "$@"; do
    case "$option" in
        --test)
            # Xvfb with Mesa's software OpenGL, XTEST for input, sox for music
            # fixtures, libpng for the README's picture of kavrin, the second SDL
            # 1.2 runtime where the release has one, PulseAudio with pactl and parec, the real
            # sound server of ostrel's tests, and Weston with libdecor's cairo
            # plugin, a Wayland desktop for ostrel on sdl12-compat; the
            # headless sway desktop above, for both programs; ccache, which
            # keeps the test build's objects between builds.
            packages+=(libgtest-dev libx11-dev libxtst-dev libpng-dev xvfb libgl1-mesa-dri sox libsox-fmt-base
                       "${second_runtime[@]}" pulseaudio pulseaudio-utils weston libdecor-0-plugin-1-cairo
                       "${desktop[@]}" ccache)
            ;;
        --package)
            # mmdebstrap makes the build roots dpkg-buildpackage runs in
            # (scripts/lib/build-root.sh; mount for their mounts) and the
            # root of lintian (scripts/lib/lint-root.sh); git tells the
            # sources from what a build made; dpkg-dev names an
            # architecture's GNU type; desktop-file-validate and groff check
            # the package.
            packages+=(mmdebstrap mount git dpkg-dev desktop-file-utils groff-base man-db)
            ;;
        --pipewire)
            # PipeWire's pulse server and its session manager, and the
            # session bus that the session manager needs.
            packages+=(pipewire pipewire-pulse wireplumber dbus-daemon)
            ;;
        --analysis)
            # The second compiler and the static analysers of the reliability
            # checks (shellcheck for the shell scripts), and the clang runtime
            # with libFuzzer for the fuzz target.
            packages+=(clang clang-tidy cppcheck shellcheck libclang-rt-dev)
            ;;
        --windows)
            # mingw-w64 for the programs and their libraries (built from Debian's
            # source packages, which dpkg-source unpacks), Wine to run them, zip
            # for the release file.
            packages+=(gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
                       dpkg-dev xz-utils make wine64 zip unzip)
            ;;
        --release-check)
            # git for the check's clones; diffoscope (its minimal set of
            # tools, with unzip's zipinfo for the zips) shows what differs.
            packages+=(git diffoscope-minimal unzip)
            ;;
        --bare)
            # mmdebstrap makes the bare machine's root (scripts/lib/bare-root.sh).
            packages+=(mmdebstrap)
            ;;
        --web)
            # Emscripten (its own SDL 1.2 and OpenGL emulation; its JavaScript
            # optimizer needs acorn), Chromium and Firefox ESR for the browser
            # suite and the benchmark (Firefox under Xvfb, where it has WebGL;
            # PulseAudio its sound device), node and npm to drive them (any
            # node of 18 or later will do, so one already there is kept), sox
            # for the music fixtures, zip for the site's release file, gzip
            # and brotli for the site's compressed files, nginx and its
            # brotli_static module to serve the site as docs/platforms.md
            # tells, in the release's test and the pages' audits.
            packages+=(emscripten node-acorn chromium firefox-esr xvfb libgl1-mesa-dri pulseaudio
                       sox libsox-fmt-base zip gzip brotli nginx libnginx-mod-http-brotli-static)
            command -v node >/dev/null || packages+=(nodejs)
            command -v npm >/dev/null || packages+=(npm)
            ;;
        --arch=*)
            # mmdebstrap makes the build root the cross build happens in
            # (mount, which it and the build's own mounts need, is no
            # essential package); the programs run here through qemu's
            # user-mode emulator, on that architecture's runtime libraries
            # beside this machine's (multiarch). Its development packages
            # stay inside the build root.
            foreign=${option#--arch=}
            packages+=(mmdebstrap mount qemu-user-static
                       libc6:"$foreign" libstdc++6:"$foreign" libsdl1.2debian:"$foreign" libsdl-mixer1.2:"$foreign"
                       libgl1:"$foreign" libglu1-mesa:"$foreign" libgl1-mesa-dri:"$foreign"
                       "${second_runtime[@]/%/:$foreign}")
            ;;
        *)
            echo "scripts/install-deps.sh: no option $option (the options are in the comment atop it)" >&2
            exit 64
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

. "$(dirname "$0")/lib/build.sh"
steps_log "$(build_dir)/install-deps.log"
. "$(dirname "$0")/lib/as-root.sh"
. "$(dirname "$0")/lib/apt-steps.sh"
# What an administrator can run instead, where this user cannot.
admin=(apt-get install --no-install-recommends "${missing[@]}")
add_foreign=
if [ -n "$foreign" ] && ! dpkg --print-foreign-architectures | grep -qx -- "$foreign"; then
    add_foreign=1
    admin=(dpkg --add-architecture "$foreign" '&&' apt-get update '&&' "${admin[@]}")
fi
apt_missing=${missing[*]}
apt_admin_command=${admin[*]}
can_be_root || apt_no_root
if [ -n "$add_foreign" ]; then
    step "Adding $foreign to dpkg's architectures" "Run it by hand to see why: sudo dpkg --add-architecture $foreign" \
        as_root dpkg --add-architecture "$foreign"
fi
apt_step "Updating the list of Debian packages" update
step_progress=apt_install_progress apt_step "Installing Debian packages: ${missing[*]}" \
    install -y --no-install-recommends "${missing[@]}"
