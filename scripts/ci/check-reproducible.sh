#!/usr/bin/env bash
# scripts/ci/check-reproducible.sh [--against DIST] TARGET...: checks that the
# release files of the targets are reproducible: built twice with
# ./package.sh, from two clones of the project's last commit at different
# paths, one after the other, the second under another TZ (UTC+14 against
# UTC), umask (077 against 022, the clone's files too) and TMPDIR (on a
# tmpfs against one on disk), every file made must be the same bytes. On a
# difference, diffoscope's report on the two files is shown. Each build's
# SHA256SUMS must check its files, and the two BUILDINFO must agree.
# --against DIST: the first build is the files already in DIST (CI's own
# ./package.sh of the same commit), only the second is made. Exit status: 0,
# all the same; 1, a file or record differs or is missing, or a build's
# package checks found something; 2, a build failed; 64, a bad argument.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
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
    echo "the check builds clones of the project's last commit: $project is no git clone" >&2
    exit 2
fi
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "Note: the tree has changes not committed; the check builds the last commit, $(git rev-parse --short HEAD)" >&2
scripts/install-deps.sh --release-check

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
tmpfs=$(mktemp -d /dev/shm/reproducible-tmp.XXXXXX)
trap 'rm -rf "$work" "$tmpfs"' EXIT

# build NAME CLONE UMASK TZ TMPDIR: a clone of the last commit at CLONE, made
# and packaged under that umask, TZ and TMPDIR.
build() {
    local name=$1 clone=$2 mask=$3 zone=$4 tmp=$5 start=$SECONDS
    shift 5
    echo "Build $name: $clone, umask $mask, TZ=$zone, TMPDIR=$tmp, at $(date -u +%H:%M:%S) UTC"
    mkdir -p "$(dirname "$clone")" "$tmp"
    (umask "$mask" && git clone --quiet --shared "$project" "$clone")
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
    build a "$work/a/sdl-demos" 022 UTC "$work/tmp" "$@"
    first=$work/a/sdl-demos/dist
fi
build b "$work/b/another/place/sdl-demos-again" 077 Pacific/Kiritimati "$tmpfs" "$@"
second=$work/b/another/place/sdl-demos-again/dist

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
# record the same sources, toolchains and checksums.
for dist in "$first" "$second"; do
    if ! (cd "$dist" && sha256sum -c --quiet SHA256SUMS); then
        echo "DIFFERS: $dist/SHA256SUMS does not match the files beside it" >&2
        status=1
    fi
done
if ! diff -u "$first/BUILDINFO" "$second/BUILDINFO" >&2; then
    echo "DIFFERS: the two builds' BUILDINFO (above)" >&2
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "Reproducible: every release file of $* is the same bytes from both builds"
else
    echo "Not reproducible, or not clean: see above" >&2
fi
exit "$status"
