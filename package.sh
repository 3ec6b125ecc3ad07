#!/usr/bin/env bash
# Makes the release files in dist/:  ./package.sh amd64|arm64|windows|web...
# Each target's release is made by the command its row in targets.txt names;
# every Debian package made is then checked by scripts/check-deb.sh (lintian,
# desktop-file-validate, groff). Exit status: 0, all made and clean; 1, a
# check found something; 2, a target could not be made; 64, a bad target.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/targets.sh

usage() {
    echo "usage: ./package.sh $(target_names | paste -sd'|')..." >&2
    exit 64
}
[ $# -ge 1 ] || usage
for target in "$@"; do
    target_row "$target" 2>/dev/null || usage
done

# What a target's command made: the files in dist/ that are new or changed (by
# inode, time or size) from one listing to the next, however it put them there.
listing() { find dist -maxdepth 1 -type f -printf '%i %T@ %s %p\n' | sort; }

mkdir -p dist
debs=()
for target in "$@"; do
    target_row "$target"
    before=$(listing)
    if ! "$target_package" "$target"; then
        echo "cannot package for $target: ${target_package#"$PWD/"} failed" >&2
        exit 2
    fi
    made=$(comm -13 <(echo "$before") <(listing) | cut -d' ' -f4- | sort -u)
    if [ -z "$made" ]; then
        echo "cannot package for $target: ${target_package#"$PWD/"} left nothing in dist/" >&2
        exit 2
    fi
    echo "Made for $target: $(tr '\n' ' ' <<<"$made")"
    while IFS= read -r file; do
        case "$file" in *.deb) debs+=("$file") ;; esac
    done <<<"$made"
done

[ ${#debs[@]} -eq 0 ] || scripts/check-deb.sh "${debs[@]}"
