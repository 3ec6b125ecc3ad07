#!/usr/bin/env bash
# scripts/ci/check-reproducible.sh [--against DIST] TARGET...: checks that the
# release files of the targets are reproducible: built twice with
# ./package.sh from the project's last commit, first from a clone of it, then
# from its source tarball (git archive's) unpacked at another path, under
# another TZ (UTC+14 against UTC), umask (077 against 022, the unpacked files
# too) and TMPDIR (on a tmpfs against one on disk), every file made must be
# the same bytes. On a difference, diffoscope's report on the two files is
# shown. Each build's SHA256SUMS must check its files, and the two BUILDINFO
# must agree, but for what the tarball's says of its files' changes.
# --against DIST: the first build is the files already in DIST (CI's own
# ./package.sh of the same commit), only the second is made. Exit status: 0,
# all the same; 1, a file or record differs or is missing, or a build's
# package checks found something; 2, a build failed; 64, a bad argument.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/release-date.sh
project=$PWD

usage() {
    echo "usage: scripts/ci/check-reproducible.sh [--against DIST] $(target_names | paste -sd'|')..." >&2
    exit 64
}
against=
if [ "${1:-}" = --against ]; then
    [ $# -ge 2 ] || usage
    against=$(realpath "$2")
    shift 2
fi
[ $# -ge 1 ] || usage
for target in "$@"; do
    target_row "$target" 2>/dev/null || usage
done
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" != "$project" ]; then
    echo "the check builds the project's last commit: $project is no git clone" >&2
    exit 2
fi
# Both builds are of this commit, whatever is committed while they run.
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "Note: the tree has changes not committed; the check builds the last commit, ${commit:0:7}" >&2
scripts/install-deps.sh --release-check

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
tmpfs=$(mktemp -d /dev/shm/reproducible-tmp.XXXXXX)
trap 'rm -rf "$work" "$tmpfs"' EXIT

# build NAME clone|tarball FOLDER UMASK TZ TMPDIR: the last commit at FOLDER,
# a clone of it or its source tarball unpacked (tar --no-same-permissions, as
# a user unpacks it, even as root), made and packaged under that umask, TZ and
# TMPDIR.
build() {
    local name=$1 from=$2 clone=$3 mask=$4 zone=$5 tmp=$6 start=$SECONDS
    shift 6
    echo "Build $name: $clone, from a $from, umask $mask, TZ=$zone, TMPDIR=$tmp, at $(date -u +%H:%M:%S) UTC"
    mkdir -p "$(dirname "$clone")" "$tmp"
    case "$from" in
        clone)
            (umask "$mask" && git clone --quiet --shared --no-checkout "$project" "$clone" &&
                git -C "$clone" checkout --quiet --detach "$commit")
            ;;
        tarball)
            git archive --format=tar.gz --prefix="$(basename "$clone")/" "$commit" >"$work/$name.tar.gz"
            (umask "$mask" && tar -x --no-same-permissions -f "$work/$name.tar.gz" -C "$(dirname "$clone")")
            ;;
    esac
    local built=0
    (cd "$clone" && umask "$mask" && env -u SDL_DEMOS_OUTPUT TZ="$zone" TMPDIR="$tmp" ./package.sh "$@" >"$work/$name.log" 2>&1) || built=$?
    if [ "$built" -ne 0 ]; then
        echo "Build $name: ./package.sh ended with status $built; its last lines:" >&2
        tail -n 30 "$work/$name.log" | sed 's/^/    /' >&2
        # 1: the files are made, but a check of theirs found something.
        [ "$built" -eq 1 ] || exit 2
        status=1
    fi
    echo "Build $name took $((SECONDS - start)) s"
}
status=0

first=$against
if [ -z "$first" ]; then
    build a clone "$work/a/sdl-demos" 022 UTC "$work/tmp" "$@"
    first=$work/a/sdl-demos/dist
fi
build b tarball "$work/b/another/place/sdl-demos-unpacked" 077 Pacific/Kiritimati "$tmpfs" "$@"
second=$work/b/another/place/sdl-demos-unpacked/dist

while IFS= read -r file; do
    if [ ! -f "$first/$file" ]; then
        echo "DIFFERS: $file: the first build has no such file" >&2
        status=1
    elif cmp -s "$first/$file" "$second/$file"; then
        echo "Same: $file ($(sha256sum <"$second/$file" | cut -c1-16)...)"
    else
        echo "DIFFERS: $file; diffoscope's report:" >&2
        diffoscope --no-progress --max-text-report-size 200000 --text - "$first/$file" "$second/$file" >&2 || true
        status=1
    fi
done < <(find "$second" -maxdepth 1 -type f ! -name SHA256SUMS ! -name BUILDINFO -printf '%f\n' | LC_ALL=C sort)
# The records: each build's SHA256SUMS checks its files, and both builds
# record the same commit, sources, toolchains and checksums; where the clone
# was clean, the tarball's record says what it can of its files instead.
for dist in "$first" "$second"; do
    if ! (cd "$dist" && sha256sum -c --quiet SHA256SUMS); then
        echo "DIFFERS: $dist/SHA256SUMS does not match the files beside it" >&2
        status=1
    fi
done
if ! diff -u <(sed "s/^Tree: clean\$/Tree: $tarball_tree/" "$first/BUILDINFO") "$second/BUILDINFO" >&2; then
    echo "DIFFERS: the two builds' BUILDINFO (above)" >&2
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "Reproducible: every release file of $* is the same bytes from both builds"
else
    echo "Not reproducible, or not clean: see above" >&2
fi
exit "$status"
