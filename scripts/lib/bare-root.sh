# shellcheck shell=bash
# Sourced, with scripts/lib/as-root.sh, by CI's scripts of the bare machines:
# the bare machine, a minimal Debian root of one release (mmdebstrap's
# minbase: dpkg, apt and the essential packages, nothing of the project's),
# made once for each release and cached by scripts/lib/debian-root.sh. A run never changes the cached root: it works on
# a fresh copy. As on a desktop whose installer was left no root password,
# its one user ($bare_user) has a home and sudo; here sudo asks no password.
#   bare_root [CODENAME]   makes the root of that release (bookworm, Debian
#                          12, unless named) if needed; sets bare_root_dir
#   bare_root_copy DIR     puts a fresh copy of the root in DIR
#   bare_user              the name of the root's user
#   bare_clone MACHINE USER
#                          a fresh clone of this commit, USER's, in their
#                          home's "my projects/sdl-demos" (a folder with a
#                          space) on the copy MACHINE; sets bare_clone_dir
#                          (its path in the root), bare_uid, bare_gid and
#                          bare_home
#   users_home MACHINE HOME
#                          status 1, naming the first few, if anything in
#                          the user's home HOME on the copy MACHINE is root's
#   bare_downloads ROOT    prints the folder of the packages that the bare
#                          machines of ROOT's release downloaded (root's,
#                          in /var/cache/sdl-demos/); with --into, puts
#                          those ROOT's apt lacks into its own cache first
#   bare_machine_remove MACHINE
#                          removes the copy MACHINE (a root, or a folder of
#                          roots), once the packages its apt downloaded are
#                          among the release's
# Each copy's apt keeps the packages in a cache of its own: with one shared
# by all, the apt of two machines at work at once (two checkouts' runs, say)
# would find the other's lock on it, which apt does not wait for. They are
# hard links where the folders are on one file system.
. "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"
bare_user=user

bare_root() {
    local release=${1:-bookworm} setup
    # As Debian's installer leaves a desktop given no root password: its user
    # in group sudo, and the machine's name in /etc/hosts, where sudo looks
    # it up.
    setup=$(cat <<EOF
set -e
chroot "\$1" useradd --create-home --groups sudo --shell /bin/bash $bare_user
echo '$bare_user ALL=(ALL:ALL) NOPASSWD: ALL' >"\$1/etc/sudoers.d/$bare_user"
chmod 0440 "\$1/etc/sudoers.d/$bare_user"
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "\$(cat "\$1/etc/hostname")" >"\$1/etc/hosts"
EOF
)
    # Its sources are where Debian's own images keep them, debian.sources,
    # the file scripts/lib/debian-root.sh reads the mirror from, as on this
    # machine.
    debian_root --release "$release" "bare-$release" "$(realpath "${BASH_SOURCE[0]}")" --variant=minbase \
        --include=passwd,sudo --customize-hook="$setup" \
        --customize-hook='mv "$1/etc/apt/sources.list.d/0000main.sources" "$1/etc/apt/sources.list.d/debian.sources"' ||
        return
    bare_root_dir=$debian_root_dir
}

bare_root_copy() {
    as_root rm -rf "$1"
    as_root cp -a --reflink=auto "$bare_root_dir" "$1"
    as_root rm -f "$1/.complete"
}

bare_clone() {
    local machine=$1
    IFS=: read -r _ _ bare_uid bare_gid _ bare_home _ < <(grep "^$2:" "$machine/etc/passwd")
    bare_clone_dir="$bare_home/my projects/sdl-demos"
    rm -rf "$machine.clone"
    git clone --quiet --no-checkout "$PWD" "$machine.clone"
    git -C "$machine.clone" checkout --quiet --detach "$(git rev-parse HEAD)"
    as_root mkdir -p "$machine$bare_home/my projects"
    as_root mv "$machine.clone" "$machine$bare_clone_dir"
    as_root chown -R "$bare_uid:$bare_gid" "$machine$bare_home/my projects"
}

# Nothing in the home of a user who has only run programs and sudo is root's;
# a file that a step made as root there would stop the user's next build.
users_home() {
    local found
    found=$(as_root find "$1$2" -uid 0)
    [ -n "$found" ] || return 0
    echo "$(wc -l <<<"$found") files in the user's home on the bare machine $1 are root's, among them:" >&2
    sed "s|^$1|    |" <<<"$found" | head -n 5 >&2
    return 1
}

bare_downloads() {
    local root=$1 release downloads
    # shellcheck source=/dev/null disable=SC2031 # the root's own
    release=$(. "$root/etc/os-release" && echo "${VERSION_CODENAME:-}") || release=
    if [ -z "$release" ]; then
        echo "$root names no release in its /etc/os-release" >&2
        return 1
    fi
    downloads=$cache_system_root/bare-apt-archives-$release
    if [ "${2:-}" = --into ]; then
        as_root mkdir -p "$downloads" "$root/var/cache/apt/archives/partial"
        bare_packages_into "$downloads" "$root/var/cache/apt/archives"
    fi
    echo "$downloads"
}

# bare_packages_into FROM TO: the packages in FROM that TO lacks, linked, or
# copied where FROM and TO are on two file systems.
bare_packages_into() {
    as_root find "$1" -maxdepth 1 -name '*.deb' -exec cp -al --no-clobber -t "$2" {} + 2>/dev/null ||
        as_root find "$1" -maxdepth 1 -name '*.deb' -exec cp -a --no-clobber -t "$2" {} +
}

bare_machine_remove() {
    local archives downloads
    for archives in "$1"/var/cache/apt/archives "$1"/*/var/cache/apt/archives; do
        [ -d "$archives" ] || continue
        downloads=$(bare_downloads "${archives%/var/cache/apt/archives}") || continue
        as_root mkdir -p "$downloads"
        bare_packages_into "$archives" "$downloads"
    done
    as_root rm -rf "$1"
}
