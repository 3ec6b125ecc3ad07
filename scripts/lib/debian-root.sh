# shellcheck shell=bash
# Sourced by scripts/lib/build-root.sh, scripts/lib/bare-root.sh and
# platforms/windows/build-deps.sh (for the mirror's sources): a Debian root
# made once with mmdebstrap and cached by scripts/lib/cache.sh, keyed by its
# release, its recipe (the file that holds its mmdebstrap options and package
# list), this file and the mirror it came from, so a changed recipe makes a
# new one.
#   debian_root [--release CODENAME] NAME RECIPE MMDEBSTRAP_OPTION...
#       makes the root NAME of that Debian release (bookworm, Debian 12,
#       unless named; the releases are scripts/lib/debian-releases.txt's)
#       from RECIPE if needed; sets debian_root_dir
#   debian_releases     prints the releases' codenames, oldest first
. "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
debian_releases_list=$(dirname "${BASH_SOURCE[0]}")/debian-releases.txt

debian_releases() {
    awk '!/^#/ { print $1 }' "$debian_releases_list"
}

# make_debian_root FOLDER RELEASE SOURCES NAME MMDEBSTRAP_OPTION...
make_debian_root() {
    local folder=$1 release=$2 sources=$3 name=$4
    shift 4
    echo "Making the Debian $release root $name (once): $folder"
    # Not --quiet: its lines ("I: downloading packages with apt...") name
    # each stage of the minute or two this takes.
    as_root mmdebstrap --mode=root "$@" "$release" "$folder" - <<<"$sources"
}

# The machine's own Debian mirror, as its sources name it, for RELEASE: the
# mirror serves every release through the same entries, under the release's
# own suite names.
debian_root_sources() {
    local release=$1 file=/etc/apt/sources.list.d/debian.sources own
    if [ ! -r "$file" ]; then
        echo "$file is missing: cannot tell which Debian mirror to use" >&2
        return 2
    fi
    own=$(. /etc/os-release && echo "$VERSION_CODENAME")
    sed "/^Suites:/ s/\<$own\>/$release/g" "$file"
}

debian_root() {
    local release=bookworm
    if [ "$1" = --release ]; then
        release=$2
        shift 2
    fi
    local name=$1 recipe=$2 sources options=()
    shift 2
    sources=$(debian_root_sources "$release") || return
    # The mirror's snapshot of testing is older than its Release files'
    # Valid-Until date, which apt would refuse; a root of testing alone is
    # told to take it anyway (the files are still checked against their
    # signatures).
    [ "$(awk -v release="$release" '$1 == release { print $2 }' "$debian_releases_list")" != testing ] ||
        options+=(--aptopt='Acquire::Check-Valid-Until "false"')
    cached --as-root "$name-root" "$(cache_key "$recipe" "${BASH_SOURCE[0]}" - <<<"$release $sources")" \
        make_debian_root "$release" "$sources" "$name" "${options[@]}" "$@" || return
    # shellcheck disable=SC2034 # for the scripts that source this
    debian_root_dir=$cached_dir
}
