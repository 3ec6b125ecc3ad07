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

# The toolchain's packages and those of the libraries built in, for a file of
# TARGET; fills toolchain and sources, and query (where to ask dpkg). The
# Debian packages are built in the Debian 12 build root of their architecture
# (scripts/lib/build-root.sh), with its g++ 12.
packages_of() {
    query=on_host
    sources=()
    case "$1" in
        amd64)
            build_root amd64 >/dev/null
            query=in_build_root
            toolchain=(cmake g++ g++-12 binutils dpkg-dev debhelper libc6-dev)
            sources=(libsdl1.2-dev libsdl-mixer1.2-dev libgl-dev libglu1-mesa-dev libstdc++-12-dev)
            ;;
        arm64)
            build_root arm64 >/dev/null
            query=in_build_root
            # Debian's cross toolchain: its C and C++ libraries are the -cross packages.
            toolchain=(cmake g++-aarch64-linux-gnu g++-12-aarch64-linux-gnu binutils-aarch64-linux-gnu dpkg-dev
                       debhelper libc6-dev-arm64-cross)
            sources=(libsdl1.2-dev:arm64 libsdl-mixer1.2-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64
                     libstdc++-12-dev-arm64-cross)
            ;;
        source)
            # The Debian source package, made by dpkg-source in the amd64 root
            # (and the same again in the arm64 one): no compiler goes into it.
            build_root amd64 >/dev/null
            query=in_build_root
            toolchain=(dpkg-dev xz-utils)
            ;;
        windows)
            toolchain=(cmake gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
                       mingw-w64-x86-64-dev zip)
            ;;
        web)
            local clang
            clang=$(dpkg -S "$(readlink -f "$(em-config LLVM_ROOT)/clang")" | cut -d: -f1)
            toolchain=(cmake emscripten "$clang" "lld-${clang#clang-}" "llvm-${clang#clang-}" binaryen nodejs node-acorn zip)
            ;;
        *)
            toolchain=()
            ;;
    esac
}

record() {
    local target=$1 file=$2 sum=$3 commit tree
    # The source package is made for both Debian rows, and is neither's.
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
    packages_of "$target"
    # Where it was built: this machine, or the build root dpkg is asked in.
    echo "Build-Host: $($query sh -c '. /etc/os-release && echo "$PRETTY_NAME"') $($query dpkg --print-architecture)$(
        [ "$query" = on_host ] || echo " (the build root)")"
    echo "Toolchain:"
    package_lines "$query" "${toolchain[@]}"
    case "$file" in
        *.deb)
            echo "Package: $(dpkg-deb -f "$dist/$file" Package) $(dpkg-deb -f "$dist/$file" Version)" \
                 "$(dpkg-deb -f "$dist/$file" Architecture)"
            echo "Depends: $(dpkg-deb -f "$dist/$file" Depends)"
            ;;
    esac
    if [ "$target" = windows ]; then
        # The DLLs' sources, as the zip's README.txt names them.
        echo "Sources:"
        target_row "$target"
        sed 's/^ */ /' "$target_programs/dll-sources.txt"
    elif [ ${#sources[@]} -gt 0 ]; then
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
