#!/usr/bin/env bash
# Makes the release files in dist/:  ./package.sh amd64|arm64|windows|web...
# Each target is made by scripts/package-<target>.sh; every Debian package
# that a target makes is then checked by scripts/check-deb.sh (lintian,
# desktop-file-validate, groff). Exit status: 0, all made and clean; 1, a
# check found something; 2, a target could not be made; 64, a bad target.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    echo "usage: ./package.sh amd64|arm64|windows|web..." >&2
    exit 64
}
[ $# -ge 1 ] || usage
for target in "$@"; do
    case "$target" in
        amd64 | arm64 | windows | web) ;;
        *) usage ;;
    esac
done

# What a target's script made: the files in dist/ that are new or changed (by
# inode, time or size) from one listing to the next, however it put them there.
listing() { find dist -maxdepth 1 -type f -printf '%i %T@ %s %p\n' | sort; }

mkdir -p dist
debs=()
for target in "$@"; do
    script=scripts/package-$target.sh
    if [ ! -x "$script" ]; then
        echo "cannot package for $target: $script is missing" >&2
        exit 2
    fi
    before=$(listing)
    if ! "$script"; then
        echo "cannot package for $target: $script failed" >&2
        exit 2
    fi
    made=$(comm -13 <(echo "$before") <(listing) | cut -d' ' -f4- | sort -u)
    if [ -z "$made" ]; then
        echo "cannot package for $target: $script left nothing in dist/" >&2
        exit 2
    fi
    echo "Made for $target: $(tr '\n' ' ' <<<"$made")"
    while IFS= read -r file; do
        case "$file" in *.deb) debs+=("$file") ;; esac
    done <<<"$made"
done

[ ${#debs[@]} -eq 0 ] || scripts/check-deb.sh "${debs[@]}"
