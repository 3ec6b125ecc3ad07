#!/usr/bin/env bash
# Runs a command in a copy of the bare machine's root (scripts/bare-root.sh),
# the one BARE_ROOT names, as that machine's administrator (root): the tests'
# launcher in scripts/ci-bare-machine.sh, and its own way in. Needs root.
# What reaches in from this machine: the X server's sockets (/tmp/.X11-unix),
# as a desktop's display reaches a program; the tests' temporary folder
# (TMPDIR) at the same path, where they keep a program's output and sound;
# a cache of the packages that the bare machine's apt has downloaded, which
# only saves downloading them again (its own, not this machine's: an apt at
# work here holds that one's lock, and apt in the root would fail on it);
# and of the environment only DISPLAY and the variables of SDL, Mesa and
# llvmpipe. A path under BARE_ROOT, as a word of the command or the current
# folder, is taken as the same path inside the root.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "in-bare-root.sh: needs root (chroot and mounts): run it with sudo" >&2
    exit 2
fi
root=$(realpath "${BARE_ROOT:?BARE_ROOT names the copy of the bare root to run in}")
if [ ! -x "$root/usr/bin/apt-get" ]; then
    echo "in-bare-root.sh: $root is not a Debian root" >&2
    exit 2
fi
tmp=$(realpath "${TMPDIR:-/tmp}")
downloads=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/bare-apt-archives
mkdir -p "$downloads/partial"

inside() {
    case "$1" in
        "$root") echo / ;;
        "$root"/*) echo "${1#"$root"}" ;;
        *) echo "$1" ;;
    esac
}
words=()
for word in "$@"; do
    words+=("$(inside "$word")")
done

environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
while IFS= read -r name; do
    environment+=("$name=${!name}")
done < <(compgen -e | grep -E '^(DISPLAY|SDL_.*|LIBGL_.*|MESA_.*|GALLIUM_.*|LP_.*)$' || true)

# The mounts live in a private mount namespace and end with it; every step
# execs the next, so the command keeps this process's id.
exec unshare --mount --propagation private -- sh -euc '
    root=$1 tmp=$2 downloads=$3 cwd=$4
    shift 4
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root/tmp/.X11-unix" "$root$tmp" "$root/var/cache/apt/archives"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    [ "$tmp" = /tmp ] || mount --bind "$tmp" "$root$tmp"
    mount --bind "$downloads" "$root/var/cache/apt/archives"
    exec chroot "$root" sh -c "cd \"\$0\" && exec env -i \"\$@\"" "$cwd" "$@"
' in-bare-root "$root" "$tmp" "$downloads" "$(inside "$PWD")" "${environment[@]}" "${words[@]}"
