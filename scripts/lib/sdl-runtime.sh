# shellcheck shell=bash
# Sourced by scripts/lib/targets.sh, for every script of the table: the SDL 1.2
# runtimes this machine has, as dpkg shows them installed. Each is named for
# what it is, and is a Debian release's own (their one list,
# scripts/lib/debian-releases.txt):
#   classic      SDL 1.2.15 itself (Debian 12's libsdl1.2debian)
#   compat-sdl2  sdl12-compat, the SDL 1.2 API over SDL2 (Debian 12's
#                libsdl1.2-compat, in a folder of its own beside classic SDL;
#                Debian 13's libsdl1.2debian)
#   compat-sdl3  sdl12-compat over sdl2-compat, the SDL2 API over SDL3
#                (libsdl1.2debian from Debian 14, testing, on)
#   compat       this machine's sdl12-compat, whichever of the two it is
# The release's own is the one libsdl1.2debian holds, where the loader finds
# it; one in a folder of its own is chosen with LD_LIBRARY_PATH.
#   sdl_runtimes [ARCH]      prints the runtimes the machine has for ARCH (its
#                            own by default), one a line, its own first
#   sdl_runtime_name NAME    prints the runtime NAME stands for here (compat
#                            made one of the two); status 64 and a message
#                            naming what the machine has if it has none such
#   sdl_runtime_env NAME     fills the array runtime_env with the environment
#                            that runs the tests on that runtime: SDL_RUNTIME,
#                            which tells the tests which one to expect, and the
#                            folders of any runtime not the release's own, for
#                            this machine and every other architecture
#                            installed for programs run through an emulator
#                            (arm64): each loader skips the other's libraries
#   sdl_runtime_of_release CODENAME
#                            prints the runtime that Debian release's own
#                            SDL 1.2 is (what a root of it runs on)

# The source package of an installed package (for ARCH), or nothing.
sdl_runtime_source() {
    dpkg-query -W -f='${db:Status-Abbrev} ${source:Package}\n' "$1:$2" 2>/dev/null | awk '$1 == "ii" { print $2 }'
}

# Which sdl12-compat ARCH's SDL2 makes: SDL2 itself, or sdl2-compat over SDL3.
sdl_runtime_compat() {
    case "$(sdl_runtime_source libsdl2-2.0-0 "$1")" in
        libsdl2) echo compat-sdl2 ;;
        sdl2-compat) echo compat-sdl3 ;;
    esac
}

# What dpkg shows of each architecture's runtimes, asked once per process:
# the lines of sdl_runtime_folders by architecture, and the architectures.
declare -A sdl_runtime_known=()
sdl_runtime_arches=()

# sdl_runtime_read ARCH: asks dpkg about ARCH's runtimes, unless it was asked.
sdl_runtime_read() {
    local arch=$1 lib lines=
    [ -z "${sdl_runtime_known[$arch]+set}" ] || return 0
    case "$(sdl_runtime_source libsdl1.2debian "$arch")" in
        libsdl1.2) lines="classic -"$'\n' ;;
        sdl12-compat) lines="$(sdl_runtime_compat "$arch") -"$'\n' ;;
    esac
    if [ -n "$(sdl_runtime_source libsdl1.2-compat "$arch")" ] &&
        lib=$(dpkg -L "libsdl1.2-compat:$arch" | grep -m1 '/libSDL-1\.2\.so\.0$'); then
        lines+="$(sdl_runtime_compat "$arch") $(dirname "$lib")"$'\n'
    fi
    sdl_runtime_known[$arch]=$lines
}

# sdl_runtime_read_all: asks once for the architectures, this machine's first
# and then the others dpkg installs for, and for each one's runtimes. Called
# in the shell itself, before a subshell asks, it keeps the answers for all.
sdl_runtime_read_all() {
    local arch
    [ ${#sdl_runtime_arches[@]} -gt 0 ] ||
        mapfile -t sdl_runtime_arches < <(dpkg --print-architecture; dpkg --print-foreign-architectures)
    for arch in "${sdl_runtime_arches[@]}"; do
        sdl_runtime_read "$arch"
    done
}

# Prints "NAME FOLDER" for each runtime of ARCH; FOLDER is - for the release's own.
sdl_runtime_folders() {
    sdl_runtime_read "$1"
    printf '%s' "${sdl_runtime_known[$1]}"
}

sdl_runtimes() {
    sdl_runtime_read_all
    sdl_runtime_folders "${1:-${sdl_runtime_arches[0]}}" | awk '$1 != "" && !seen[$1]++ { print $1 }'
}

sdl_runtime_name() {
    local name=$1 here
    here=$(sdl_runtimes)
    [ "$name" != compat ] || name=$(grep -m1 '^compat-' <<<"$here") || name=compat
    if ! grep -qx -- "$name" <<<"$here"; then
        echo "SDL_RUNTIME=$1: this machine's SDL 1.2 runtimes are $(paste -sd' ' <<<"$here") (see docs/runtimes.md)" >&2
        return 64
    fi
    echo "$name"
}

sdl_runtime_env() {
    local name arch folder dirs=
    name=$(sdl_runtime_name "$1") || return
    runtime_env=(SDL_RUNTIME="$name")
    sdl_runtime_read_all
    for arch in "${sdl_runtime_arches[@]}"; do
        folder=$(sdl_runtime_folders "$arch" | awk -v name="$name" '$1 == name { print $2; exit }')
        [ -z "$folder" ] || [ "$folder" = - ] || dirs=${dirs:+$dirs:}$folder
    done
    [ -z "$dirs" ] || runtime_env+=(LD_LIBRARY_PATH="$dirs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}")
}

# The Debian releases and their runtimes: codename, version, runtime.
debian_releases_list=$(dirname "${BASH_SOURCE[0]}")/debian-releases.txt

# The runtime a Debian release's libsdl1.2debian is: what a bare root of that
# release runs the programs on.
sdl_runtime_of_release() {
    awk -v release="$1" '
        /^#/ { next }
        { known = known (known == "" ? "" : ", ") $1 }
        $1 == release { print $3; found = 1 }
        END {
            if (!found) {
                printf "no SDL 1.2 runtime known for the Debian release \"%s\": %s\n", release, known > "/dev/stderr"
                exit 64
            }
        }' "$debian_releases_list"
}
