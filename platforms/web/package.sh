#!/usr/bin/env bash
# platforms/web/package.sh web: makes dist/sdl-demos-<version>-web.zip: the static site of both demos (the
# index, a page per demo, each program's JavaScript and WebAssembly, the
# icons and the sample music), the README, and the licence texts of what is
# shipped: the demos' own and Emscripten's, whose runtime and C library are
# built into the programs. Any static file server serves it, e.g.
#   cd sdl-demos-<version>-web && python3 -m http.server
# and one that sends the .br and .gz files beside each sends fewer bytes
# (docs/platforms.md, platforms/web/nginx.conf).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh

target=${1:?usage: platforms/web/package.sh TARGET (web)}
target_row "$target"
"$target_build" "$target" >/dev/null
version=$(project_version)
name=sdl-demos-$version-web

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
cp -r "$target_programs/site" "$folder"
cp README.md "$folder/"
mkdir -p "$folder/licenses/emscripten"
cp LICENSE "$folder/licenses/LICENSE"
cp /usr/share/doc/emscripten/copyright "$folder/licenses/emscripten/copyright"

mkdir -p "$build_dist"
scripts/zip-folder.sh "$folder" "$build_dist/$name.zip"
echo "$build_dist/$name.zip"
