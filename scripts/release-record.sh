#!/usr/bin/env bash
# scripts/release-record.sh DIST [TARGET FILE]...: writes DIST/SHA256SUMS, the
# SHA-256 checksums of every release file in DIST (sha256sum -c checks a
# download against it), and DIST/BUILDINFO, a record of what each was built
# from: a paragraph per file (Debian's control-file form) with its checksum,
# the commit, SOURCE_DATE_EPOCH, and the Debian versions of the toolchain and
# of the source packages that went into it, which its platform's record.sh
# gives (platforms/SYSTEM/record.sh). ./package.sh runs it with the
# target and file of each release file it has just made, whose records it
# writes afresh; the record of another file still in DIST is kept while its
# checksum still matches, and one no record is known for is said to be so.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/targets.sh
. scripts/lib/build.sh
. scripts/lib/release-date.sh

dist=${1:?usage: scripts/release-record.sh DIST [TARGET FILE]...}
: "${SOURCE_DATE_EPOCH:?scripts/release-record.sh needs the SOURCE_DATE_EPOCH the files were made with (./package.sh sets it)}"
shift
declare -A made_target=()
while [ $# -ge 2 ]; do
    made_target[$(basename "$2")]=$1
    shift 2
done

# A file's record: where it was built and from what is its platform's
# (platforms/SYSTEM/record.sh TARGET FILE), found by its row; a target the
# table lacks is refused, never recorded without them.
record() {
    local target=$1 file=$2 sum=$3 commit tree recipe built
    target_row "$target" || exit 64
    recipe=platforms/$target_system/record.sh
    if [ ! -x "$recipe" ]; then
        echo "no record of what a $target_system release file is built from: $recipe is missing" >&2
        exit 64
    fi
    built=$("$recipe" "$target" "$dist/$file") || exit
    # The source package is made for every Linux row, and is none's.
    case "$file" in *.dsc | *.tar.*) target=source ;; esac
    echo "File: $file"
    echo "SHA256: $sum"
    echo "Target: $target"
    echo "Project-Version: $(project_version)"
    if source_is_clone; then
        commit=$(git rev-parse HEAD)
        tree=clean
        [ -z "$(git status --porcelain --untracked-files=no)" ] || tree="changed from the commit"
        echo "Commit: $commit"
        echo "Tree: $tree"
    elif commit=$(tarball_commit); then
        # What the tarball says of itself: whether its files were changed
        # since it was unpacked, nothing can tell.
        echo "Commit: ${commit%% *}"
        echo "Tree: $tarball_tree"
    else
        echo "Commit: unknown (no git clone, and no commit in packaging/commit.txt)"
    fi
    echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ))"
    printf '%s\n' "$built"
}

# The release files: every file in DIST but the two written here.
mapfile -t files < <(find "$dist" -maxdepth 1 -type f ! -name SHA256SUMS ! -name BUILDINFO ! -name '.*' -printf '%f\n' |
                     LC_ALL=C sort)
declare -A sum_of=()
for file in "${files[@]}"; do
    sum_of[$file]=$(sha256sum <"$dist/$file" | cut -d' ' -f1)
done

# The earlier records, a paragraph each, by file name.
declare -A earlier=()
if [ -f "$dist/BUILDINFO" ]; then
    paragraph=
    while IFS= read -r line || [ -n "$paragraph" ]; do
        if [ -n "$line" ]; then
            paragraph+=$line$'\n'
            continue
        fi
        name=$(sed -n 's/^File: //p' <<<"$paragraph")
        [ -z "$name" ] || earlier[$name]=$paragraph
        paragraph=
    done < <(cat "$dist/BUILDINFO"; echo)
fi

new=$(mktemp)
trap 'rm -f "$new"' EXIT
for file in "${files[@]}"; do
    if [ -n "${made_target[$file]:-}" ]; then
        record "${made_target[$file]}" "$file" "${sum_of[$file]}"
    elif [ -n "${earlier[$file]:-}" ] && grep -qx "SHA256: ${sum_of[$file]}" <<<"${earlier[$file]}"; then
        printf '%s' "${earlier[$file]}"
    else
        echo "File: $file"
        echo "SHA256: ${sum_of[$file]}"
        echo "Record: none (not made by ./package.sh, or changed since)"
    fi
    echo
done >"$new"
mv "$new" "$dist/BUILDINFO"
trap - EXIT
chmod 0644 "$dist/BUILDINFO"
(cd "$dist" && for file in "${files[@]}"; do echo "${sum_of[$file]}  $file"; done) >"$dist/SHA256SUMS"
echo "Wrote $dist/SHA256SUMS and $dist/BUILDINFO (${#files[@]} release files)"
