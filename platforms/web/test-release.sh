#!/usr/bin/env bash
# platforms/web/test-release.sh web [ZIP]: the static site's zip (by default the
# one ./package.sh web made), unpacked and served by python3 -m http.server as
# the README tells: every file as it is in the zip, the WebAssembly as
# application/wasm.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh

target=${1:?usage: platforms/web/test-release.sh TARGET [ZIP] (web)}
target_row "$target"
zip=${2:-$(release_file "$target")} || exit
[ -f "$zip" ] || { echo "no $zip: ./package.sh $target makes it" >&2; exit 2; }

unpacked=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server"; rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
site=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
for file in index.html ostrel.html kavrin.html ostrel.js ostrel.wasm kavrin.js kavrin.wasm sonido.ogg \
            licenses/LICENSE licenses/emscripten/copyright; do
    [ -f "$site/$file" ] || { echo "the zip has no $file" >&2; exit 1; }
done
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
server=$!
python3 - "$site" "$port" <<'PY'
import pathlib, sys, time, urllib.request
site, port = pathlib.Path(sys.argv[1]), sys.argv[2]
for attempt in range(100):
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5).read()
        break
    except OSError:
        time.sleep(0.1)
for path in sorted(p for p in site.rglob("*") if p.is_file()):
    name = path.relative_to(site).as_posix()
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/{name}", timeout=5) as response:
        if response.read() != path.read_bytes():
            sys.exit(f"python3 -m http.server served {name} other than the zip has it")
        if name.endswith(".wasm") and response.headers["Content-Type"] != "application/wasm":
            sys.exit(f"{name} served as {response.headers['Content-Type']}")
print(f"The unpacked zip serves whole from python3 -m http.server: {site.name}")
PY
