#!/usr/bin/env bash
# Makes dist/sdl-demos-<version>-windows-x86_64.zip: ostrel.exe and kavrin.exe,
# the DLLs they need that Windows does not ship, the sample music, a page for
# Windows users (README.txt) with a starter for each program, and the licence
# texts of everything shipped, in one folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

scripts/build-windows.sh >/dev/null
deps=$(scripts/build-windows-deps.sh | tail -1)
version=$(project_version)
name=sdl-demos-$version-windows-x86_64
strip=x86_64-w64-mingw32-strip

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder/licenses"
for program in ostrel kavrin; do
    "$strip" -o "$folder/$program.exe" "$(build_dir windows)/$program/$program.exe"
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
scripts/windows-dlls.sh "$deps/bin" "$folder/ostrel.exe" "$folder/kavrin.exe" | while IFS= read -r dll; do
    "$strip" --strip-unneeded -o "$folder/${dll##*/}" "$dll"
    src=$(source_of "${dll##*/}")
    mkdir -p "$folder/licenses/$src"
    cp "$deps/licenses/$src"/* "$folder/licenses/$src/"
done
cp music/sonido.ogg "$folder/"
# The page and the starters for Windows users, and the licence, as Windows
# text: CR LF line ends.
windows_text() { sed 's/\r$//; s/$/\r/' "$1" >"$folder/$2"; }
for file in README.txt start-ostrel.bat start-kavrin.bat; do
    windows_text "packaging/windows/$file" "$file"
done
[ ! -f LICENSE ] || windows_text LICENSE LICENSE.txt

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$stage" && zip -q -r -X "$OLDPWD/dist/$name.zip" "$name")
echo "dist/$name.zip"
