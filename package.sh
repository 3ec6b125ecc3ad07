#!/usr/bin/env bash
# Makes the release files in dist/:  ./package.sh amd64|arm64|windows|web...
# (dist/ beside build/, in the checkout or the folder scripts/lib/build.sh
# builds in for it.)
# Each target's release is made by the command its row in targets.txt names;
# every Debian package made is then checked by platforms/linux/check-deb.sh (lintian,
# desktop-file-validate, groff). Then dist/SHA256SUMS and dist/BUILDINFO are
# written over every release file in dist/ (scripts/release-record.sh).
# Exit status: 0, all made and clean; 1, a check found something; 2, a target
# could not be made; 64, a bad target; 73, a folder that cannot be written;
# 77, a run as root through sudo in one's own checkout.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/targets.sh
build_not_through_sudo ./package.sh || exit
build_writable "$(build_dir)" || exit
build_writable "$build_dist" || exit

# The same sources make the same release files: every date in them is
# SOURCE_DATE_EPOCH, which a caller may set and which is otherwise the
# project's own (scripts/lib/release-date.sh), and the files made get the modes
# of umask 022, whatever the caller's.
umask 022
. scripts/lib/release-date.sh
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(release_date) || exit 2
fi
case "$SOURCE_DATE_EPOCH" in
    '' | *[!0-9]*) echo "SOURCE_DATE_EPOCH must be seconds since 1970, not \"$SOURCE_DATE_EPOCH\"" >&2; exit 2 ;;
esac
export SOURCE_DATE_EPOCH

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
listing() { find "$build_dist" -maxdepth 1 -type f -printf '%i %T@ %s %p\n' | sort; }

mkdir -p "$build_dist"
debs=()
made_all=()
for target in "$@"; do
    target_row "$target"
    before=$(listing)
    if ! "$target_package" "$target"; then
        echo "cannot package for $target: ${target_package#"$PWD/"} failed" >&2
        exit 2
    fi
    made=$(comm -13 <(echo "$before") <(listing) | cut -d' ' -f4- | sort -u)
    if [ -z "$made" ]; then
        echo "cannot package for $target: ${target_package#"$PWD/"} left nothing in $build_dist/" >&2
        exit 2
    fi
    echo "Made for $target: $(tr '\n' ' ' <<<"$made")"
    while IFS= read -r file; do
        case "$file" in *.deb) debs+=("$file") ;; esac
        made_all+=("$target" "$file")
    done <<<"$made"
done

scripts/release-record.sh "$build_dist" "${made_all[@]}" || exit 2
[ ${#debs[@]} -eq 0 ] || platforms/linux/check-deb.sh "${debs[@]}"
