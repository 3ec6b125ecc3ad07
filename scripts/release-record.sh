#!/usr/bin/env bash
# scripts/release-record.sh DIST [TARGET FILE]...: writes DIST/SHA256SUMS, the
# SHA-256 checksums of every release file in DIST (sha256sum -c checks a
# download against it), and DIST/BUILDINFO, a record of what each was built
# from: a paragraph per file (Debian's control-file form) with its checksum,
# the commit, SOURCE_DATE_EPOCH, and the Debian versions of the toolchain and
# of the source packages that went into it. ./package.sh runs it with the
# target and file of each release file it has just made, whose records it
# writes afresh; the record of another file still in DIST is kept while its
# checksum still matches, and one no record is known for is said to be so.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/targets.sh
. scripts/lib/build.sh
. scripts/lib/build-root.sh
. scripts/lib/release-date.sh

dist=${1:?usage: scripts/release-record.sh DIST [TARGET FILE]...}
: "${SOURCE_DATE_EPOCH:?scripts/release-record.sh needs the SOURCE_DATE_EPOCH the files were made with (./package.sh sets it)}"
shift
declare -A made_target=()
while [ $# -ge 2 ]; do
    made_target[$(basename "$2")]=$1
    shift 2
done

# "package version (source package version)" for each package installed,
# "package: not installed" for one that is not; the command runs dpkg-query
# where the file was built.
package_lines() {
    local query=$1 found
    shift
    found=$($query dpkg-query -W -f='${binary:Package} ${Version} ${source:Package} ${source:Version}\n' "$@" 2>/dev/null) || true
    local package line
    for package in "$@"; do
        line=$(awk -v p="$package" '$1 == p || $1 == p ":'"$(dpkg --print-architecture)"'"' <<<"$found" | head -1)
        if [ -n "$line" ]; then
            read -r name version source source_version <<<"$line"
            echo " $name $version (source $source $source_version)"
        else
            echo " $package: not installed"
        fi
    done
}
on_host() { "$@"; }

# The toolchain's packages and those of the libraries built in, for FILE of
# TARGET, from its row and its platform's folder (platforms/SYSTEM/record.sh):
# fills toolchain and sources, query (where to ask dpkg), record_target (the
# target the file is recorded for) and record_details (what prints the file's
# own lines). A target the table lacks is refused, never recorded empty.
packages_of() {
    query=on_host toolchain=() sources=() record_target=$1
    target_row "$1" || exit 64
    local recipe=platforms/$target_system/record.sh
    if [ ! -f "$recipe" ]; then
        echo "no record of what a $target_system file is built from: $recipe is missing" >&2
        exit 64
    fi
    unset -f record_packages record_details
    . "$recipe"
    record_packages "$1" "$2"
    declare -F record_details >/dev/null || record_details() { :; }
}

record() {
    local file=$2 sum=$3 commit tree
    packages_of "$1" "$file"
    echo "File: $file"
    echo "SHA256: $sum"
    echo "Target: $record_target"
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
    # Where it was built: this machine, or the build root dpkg is asked in.
    echo "Build-Host: $($query sh -c '. /etc/os-release && echo "$PRETTY_NAME"') $($query dpkg --print-architecture)$(
        [ "$query" = on_host ] || echo " (the build root)")"
    echo "Toolchain:"
    package_lines "$query" "${toolchain[@]}"
    record_details "$file"
    if [ ${#sources[@]} -gt 0 ]; then
        echo "Sources:"
        package_lines "$query" "${sources[@]}"
    fi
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
