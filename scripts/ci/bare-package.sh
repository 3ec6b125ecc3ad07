#!/usr/bin/env bash
# scripts/ci/bare-package.sh [RELEASE...]: the Debian package made where a
# packager on another Debian release starts, for each release named (trixie,
# Debian 13, unless named; bookworm, Debian 12; forky, testing): in a fresh
# copy of the release's bare root (scripts/lib/bare-root.sh), the root's
# user, with sudo, runs ./package.sh amd64 in "~/my projects/", first in this
# commit's source tarball (git archive's), which they unpacked there, on the
# machine as it came, without git; then in a fresh clone of this commit of
# their own, once its administrator has installed git. Each must install
# what it needs (the first makes its own Debian 12 build and lint roots
# there) and make and check the package, with exit status 0, and leave
# nothing of root's in the user's home. The releases run one after the
# other. Needs root (as_root), as in-bare-root.sh does.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/bare-root.sh
. scripts/lib/build.sh
. scripts/lib/as-root.sh

releases=("${@:-trixie}")
scripts/install-deps.sh --bare

build=$(build_dir bare-package)
clean_machines() { local machine; for machine in "$build"/machine-*; do [ ! -e "$machine" ] || bare_machine_remove "$machine"; done; }
clean_machines
trap clean_machines EXIT
mkdir -p "$build"

# in_root [VARIABLE=VALUE...] COMMAND...: COMMAND in the machine's root, run
# from its / (in-bare-root.sh takes the current folder as the same folder in
# the root), as root unless BARE_USER names its user.
in_root() {
    (cd "$machine" && as_root env BARE_ROOT="$machine" "$@")
}
project=$PWD
status=0
# This commit's source tarball, as git archive makes it.
tarball_folder=sdl-demos-$(git rev-parse --short HEAD)
tarball=$tarball_folder.tar.gz
git archive --format=tar.gz --prefix="$tarball_folder/" HEAD >"$build/$tarball"

# package_in FOLDER WHAT COMMAND...: COMMAND as the root's user, which runs
# ./package.sh amd64 in FOLDER (WHAT's), its output in the release's log;
# says what it made, or that it failed and why, and then sets status 1.
package_in() {
    local folder=$1 what=$2
    shift 2
    if in_root BARE_USER="$bare_user" "$project/scripts/ci/in-bare-root.sh" "$@" >>"$log" 2>&1; then
        echo "On $release, in $what: ./package.sh amd64 made $(cd "$machine$folder/dist" && echo *.deb *.dsc)" \
             "($((SECONDS - start)) s since the machine was made)"
    else
        status=1
        echo "On $release, in $what: ./package.sh amd64 failed; the last lines of its output ($log):" >&2
        tail -n 30 "$log" | sed 's/^/    /' >&2
        cp "$machine$folder/build/package-amd64/dpkg-buildpackage.log" "$build/dpkg-buildpackage-$release.log" \
            2>/dev/null && echo "dpkg-buildpackage's log: $build/dpkg-buildpackage-$release.log" >&2
    fi
}
for release in "${releases[@]}"; do
    machine=$build/machine-$release
    start=$SECONDS
    echo "A fresh clone of $(git rev-parse --short HEAD) on a bare $release machine: ./package.sh amd64"
    bare_root "$release"
    bare_root_copy "$machine"
    bare_clone "$machine" "$bare_user"
    home=$bare_home clone=$bare_clone_dir
    log=$build/package-$release.log
    : >"$log"
    # The tarball, as a user who downloaded it has it.
    as_root install -o "$bare_uid" -g "$bare_gid" -m 644 "$build/$tarball" "$machine$home/my projects/"
    unpacked="$home/my projects/$tarball_folder"
    package_in "$unpacked" "the source tarball" sh -c 'cd "${1%/*}" && tar -xzf "$2" && cd "$1" && ./package.sh amd64' \
        - "$unpacked" "$tarball"
    # A packager who cloned the project has git; the bare root has not.
    if ! in_root "$project/scripts/ci/in-bare-root.sh" \
        sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y git' >>"$log" 2>&1; then
        status=1
        echo "On $release: git could not be installed; apt's output is in $log" >&2
        bare_machine_remove "$machine"
        continue
    fi
    package_in "$clone" "a clone" sh -c 'cd "$1" && ./package.sh amd64' - "$clone"
    users_home "$machine" "$home" || status=1
    bare_machine_remove "$machine"
done
exit "$status"
