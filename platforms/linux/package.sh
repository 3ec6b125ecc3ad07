#!/usr/bin/env bash
# platforms/linux/package.sh TARGET (a Linux row): makes the Debian package of that
# target's architecture (its row's), dist/sdl-demos_<version>_<arch>.deb, and the source package it
# is built from, dist/sdl-demos_<version>.dsc and .tar.xz, with
# dpkg-buildpackage from debian/, in the cached Debian 12 build root of that
# architecture (scripts/lib/build-root.sh): amd64 natively, every other
# cross-built (dpkg-buildpackage -a ARCH). The source package is the project's tracked
# files as they are in the work tree (in an unpacked source tarball, its
# files but those .gitignore leaves out), in build/package-<arch>/, where the
# build's files are left too. The build gets an environment of its own, the
# same for root and for a user going through sudo: SOURCE_DATE_EPOCH is the
# caller's, when set, or else dpkg's own, the date of debian/changelog's
# latest entry. Run through ./package.sh.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
. scripts/lib/build-root.sh
. scripts/lib/targets.sh
. scripts/lib/build.sh

target=${1:?usage: platforms/linux/package.sh TARGET (a row of targets.txt with an architecture)}
target_row "$target"
arch=$target_architecture
if [ -z "$arch" ]; then
    echo "no Debian package for $target: its row in targets.txt names no architecture" >&2
    exit 64
fi
if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "the Debian packages are built on an amd64 machine, not $(dpkg --print-architecture)" >&2
    exit 2
fi
version=$(project_version)
build=$(build_dir "package-$arch")
source_tree=$build/sdl-demos-$version

scripts/install-deps.sh --package

# The source tree first, before the slow build root: what can fail fails early.
rm -rf "$build"
mkdir -p "$source_tree"
. scripts/lib/release-date.sh
if source_is_clone; then
    # git stash create records the work tree's changes to tracked files
    # without touching the tree or the stash; it prints nothing when there
    # are none. It fails, without a word, on an index whose record of the
    # files' times is out of date (after a copy, a chown, a touch): that is
    # brought up to date first.
    git update-index -q --refresh >/dev/null || true
    if ! snapshot=$(git stash create); then
        echo "cannot package for $arch: git stash create could not record the work tree" >&2
        exit 2
    fi
    git archive "${snapshot:-HEAD}" | tar -x -C "$source_tree"
    # A changed tree is no commit's: its commit.txt stays the placeholder,
    # not the name of the passing commit that git stash create made.
    [ -z "$snapshot" ] || git cat-file blob "$snapshot:packaging/commit.txt" >"$source_tree/packaging/commit.txt"
else
    # A source tarball, unpacked: its files as they are, with their times,
    # but for those .gitignore leaves out, which the builds made (git reads
    # it, with an index of its own that starts empty).
    index=$(mktemp -d)
    git init --quiet --bare "$index"
    git --git-dir="$index" --work-tree=. ls-files -z --others --exclude-standard |
        tar -c --null --no-recursion -T - | tar -x -C "$source_tree"
    rm -rf "$index"
fi
# The modes git knows, whatever the umask: dpkg-source packs them as they are.
chmod -R u=rwX,go=rX "$source_tree"

build_root "$arch"

# dpkg-buildpackage builds the source package, then the binary one (its
# dbgsym package left out: nothing ships it), running the build-time tests
# when built natively; a cross build's tests could not run here (nocheck).
build_options="noddebs parallel=$(nproc)" profiles=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    build_options+=" nocheck"
    profiles=(--build-profiles=nocheck)
fi
environment=(PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp DEB_BUILD_OPTIONS="$build_options")
[ -z "${SOURCE_DATE_EPOCH:-}" ] || environment+=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH")
log=$build/dpkg-buildpackage.log
if ! in_build_root env -i "${environment[@]}" sh -c 'cd "$1" && shift && exec dpkg-buildpackage "$@"' \
    build "$(in_build_root_path "$source_tree")" --no-sign --host-arch="$arch" "${profiles[@]}" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "dpkg-buildpackage failed for $arch: its whole output is in $log" >&2
    exit 2
fi

mkdir -p "$build_dist"
rm -f "$build_dist"/sdl-demos_*_"$arch".deb "$build_dist"/sdl-demos_*.dsc "$build_dist"/sdl-demos_*.tar.xz
cp "$build/sdl-demos_${version}_$arch.deb" "$build/sdl-demos_$version.dsc" "$build/sdl-demos_$version.tar.xz" "$build_dist/"
ls "$build_dist/sdl-demos_${version}_$arch.deb" "$build_dist/sdl-demos_$version.dsc" "$build_dist/sdl-demos_$version.tar.xz"
