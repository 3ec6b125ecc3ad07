#!/usr/bin/env bash
# Runs a command in a copy of a bare machine's root (scripts/lib/bare-root.sh),
# the one BARE_ROOT names, as that machine's administrator (root), or with
# BARE_USER=NAME as that user of the root, as a login starts it: its login
# shell's login run (/etc/profile, the home's ~/.profile) sets the rest, from
# HOME, USER, LOGNAME and SHELL. The tests' launcher in
# scripts/ci/bare-machine.sh, and its own way in. Needs root.
# What reaches in from this machine: the X server's sockets (/tmp/.X11-unix),
# as a desktop's display reaches a program, unless BARE_OWN_X=1 (the root
# then keeps its own, for the X servers that the suite run in it starts: one
# there sees no display of this machine's to take); the tests' temporary
# folder (TMPDIR) at the same path, where they keep a program's output and
# sound; caches that only save work done before: the packages that the bare
# machines of its release have downloaded (not this machine's), put into the
# root's own apt cache before the command (bare_downloads of
# scripts/lib/bare-root.sh; bare_machine_remove puts back what the root's apt
# downloaded), and ccache's for the builds there (in the home of the one
# the command runs as, and theirs); and of the environment only DISPLAY,
# TEST_JOBS and the variables of SDL, Mesa and llvmpipe. A path under
# BARE_ROOT, as a word of the command or the current folder, is taken as the
# same path inside the root.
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
# shellcheck source=/dev/null # the root's own
release=$(. "$root/etc/os-release" && echo "${VERSION_CODENAME:-}")
# Root's, so in root's own cache, whatever HOME sudo leaves.
. "$(dirname "$(realpath "$0")")/../lib/as-root.sh"
. "$(dirname "$(realpath "$0")")/../lib/bare-root.sh"
bare_downloads "$root" --into >/dev/null || exit 2
compiler_cache=$cache_system_root/bare-ccache-$release
mkdir -p "$compiler_cache"
own_x=${BARE_OWN_X:-}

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

# Who the command runs as: setpriv, which execs the command, makes it a user
# of the root's.
user=${BARE_USER:-root}
if ! IFS=: read -r _ _ uid gid _ home shell < <(grep "^$user:" "$root/etc/passwd"); then
    echo "in-bare-root.sh: $root has no user $user" >&2
    exit 2
fi
if [ "$uid" -eq 0 ]; then
    as_user=
    environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" LANG=C.UTF-8)
else
    as_user="setpriv --reuid=$uid --regid=$gid --init-groups"
    environment=(HOME="$home" USER="$user" LOGNAME="$user" SHELL="$shell" LANG=C.UTF-8)
    words=("$shell" -l -c 'exec "$@"' "$shell" "${words[@]}")
    chown -R "$uid:$gid" "$compiler_cache"
fi
while IFS= read -r name; do
    environment+=("$name=${!name}")
done < <(compgen -e | grep -E '^(DISPLAY|TEST_JOBS|SDL_.*|LIBGL_.*|MESA_.*|GALLIUM_.*|LP_.*)$' || true)

# The mounts live in a private mount namespace and end with it; every step
# execs the next, so the command keeps this process's id. The folders in the
# home are made by its owner, as a program of theirs would make them. The
# root's /tmp/.X11-unix is open to all, as Debian's is, for an X server the
# user starts there.
exec unshare --mount --propagation private -- sh -euc '
    root=$1 tmp=$2 compiler_cache=$3 own_x=$4 cwd=$5 home=$6 as_user=$7
    shift 7
    # The root a mount point of its own, as a machine'"'"'s / is: mmdebstrap and
    # unshare --propagation, run in the root (as ./package.sh does), change
    # the propagation of /, which only a mount point has.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root/tmp/.X11-unix" "$root$tmp"
    chmod 1777 "$root/tmp/.X11-unix"
    chroot "$root" $as_user mkdir -p "$home/.cache/sdl-demos/ccache"
    [ -n "$own_x" ] || mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    [ "$tmp" = /tmp ] || mount --bind "$tmp" "$root$tmp"
    mount --bind "$compiler_cache" "$root$home/.cache/sdl-demos/ccache"
    exec chroot "$root" $as_user sh -c "cd \"\$0\" && exec env -i \"\$@\"" "$cwd" "$@"
' in-bare-root "$root" "$tmp" "$compiler_cache" "$own_x" "$(inside "$PWD")" "$home" "$as_user" \
    "${environment[@]}" "${words[@]}"
