#!/usr/bin/env bash
# platforms/windows/package.sh windows: makes dist/sdl-demos-<version>-windows-x86_64.zip: ostrel.exe and kavrin.exe,
# the DLLs they need that Windows does not ship, the sample music, a page for
# Windows users (README.txt) with a starter for each program, and the licence
# texts of everything shipped, in one folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh

target=${1:?usage: platforms/windows/package.sh TARGET (windows)}
target_row "$target"
"$target_build" "$target" >/dev/null
deps=$(platforms/windows/build-deps.sh | tail -1)
version=$(project_version)
name=sdl-demos-$version-windows-x86_64
strip=x86_64-w64-mingw32-strip

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder/licenses"
# strip writes a new PE header, dated SOURCE_DATE_EPOCH (Debian's mingw-w64
# binutils; otherwise the time of the strip): the programs get the release's
# date, each DLL its own (see below).
for program in ostrel kavrin; do
    "$strip" -o "$folder/$program.exe" "$target_programs/$program/$program$target_program_suffix"
done
# The source package each DLL is built from, whose licence goes with it.
source_of() {
    case "$1" in
        SDL.dll) echo libsdl1.2 ;;
        SDL_mixer.dll) echo sdl-mixer1.2 ;;
        libogg-*.dll) echo libogg ;;
        libvorbis*.dll) echo libvorbis ;;
        *) echo "No licence known for $1" >&2; exit 1 ;;
    esac
}
# Each DLL keeps the date it was linked with, its source package's
# (platforms/windows/build-deps.sh); the page names the package and its
# version, and so does the release record (scripts/release-record.sh).
dll_sources=$target_programs/dll-sources.txt
platforms/windows/dlls.sh "$deps/bin" "$folder/ostrel.exe" "$folder/kavrin.exe" | LC_ALL=C sort | while IFS= read -r dll; do
    src=$(source_of "${dll##*/}")
    read -r _ version date < <(awk -v src="$src" '$1 == src' "$deps/sources.txt") || {
        echo "$deps/sources.txt names no $src" >&2
        exit 1
    }
    SOURCE_DATE_EPOCH=$date "$strip" --strip-unneeded -o "$folder/${dll##*/}" "$dll"
    mkdir -p "$folder/licenses/$src"
    cp "$deps/licenses/$src"/* "$folder/licenses/$src/"
    # shellcheck disable=SC2012 # the project's own patches, named without spaces
    patches=$(cd platforms/windows/deps && ls "$src"-*.patch 2>/dev/null | paste -sd' ') || true
    printf '  %-20s %s %s\n' "${dll##*/}" "$src" "$version"
    [ -z "$patches" ] || printf '  %-20s and the project'"'"'s own %s\n' "" "$patches"
done >"$dll_sources"
cp music/sonido.ogg "$folder/"
# The page and the starters for Windows users, and the licence, as Windows
# text: CR LF line ends.
windows_text() { sed 's/\r$//; s/$/\r/' "$1" >"$folder/$2"; }
sed -e "/^@DLL_SOURCES@\$/{r $dll_sources" -e 'd}' platforms/windows/zip/README.txt >"$stage/README.txt"
windows_text "$stage/README.txt" README.txt
for file in start-ostrel.bat start-kavrin.bat; do
    windows_text "platforms/windows/zip/$file" "$file"
done
[ ! -f LICENSE ] || windows_text LICENSE LICENSE.txt

mkdir -p "$build_dist"
scripts/zip-folder.sh "$folder" "$build_dist/$name.zip"
echo "$build_dist/$name.zip"
