#!/usr/bin/env bash
# platforms/web/test-release.sh web [ZIP]: the static site's zip (by default the
# one ./package.sh web made), unpacked and served by python3 -m http.server as
# the README tells: every file as it is in the zip, the WebAssembly as
# application/wasm; then by nginx as docs/platforms.md tells
# (platforms/web/nginx.conf): each file that has its .br and .gz beside it sent
# as Brotli, gzip or as it is, as the browser asks, each the same bytes once
# decompressed, of its type, for the browser to keep and ask after.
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
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
site=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
compressed=(index.html demo.css ostrel.svg kavrin.svg ostrel.html kavrin.html ostrel.js ostrel.wasm kavrin.js kavrin.wasm)
for file in "${compressed[@]}" "${compressed[@]/%/.gz}" "${compressed[@]/%/.br}" sonido.ogg \
            licenses/LICENSE licenses/emscripten/copyright; do
    [ -f "$site/$file" ] || { echo "the zip has no $file" >&2; exit 1; }
done
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Waits up to 30 s for the server on port $1 to answer.
wait_for_server() {
    python3 - "$1" <<'PY'
import sys, time, urllib.request
for attempt in range(300):
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/", timeout=5).read()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit(f"no server answered on port {sys.argv[1]}")
PY
}

port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
server=$!
wait_for_server "$port"
python3 - "$site" "$port" <<'PY'
import pathlib, sys, urllib.request
site, port = pathlib.Path(sys.argv[1]), sys.argv[2]
for path in sorted(p for p in site.rglob("*") if p.is_file()):
    name = path.relative_to(site).as_posix()
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/{name}", timeout=5) as response:
        if response.read() != path.read_bytes():
            sys.exit(f"python3 -m http.server served {name} other than the zip has it")
        if name.endswith(".wasm") and response.headers["Content-Type"] != "application/wasm":
            sys.exit(f"{name} served as {response.headers['Content-Type']}")
print(f"The unpacked zip serves whole from python3 -m http.server: {site.name}")
PY
kill "$server"
wait "$server" || true

log=$unpacked.nginx.log
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$unpacked" "$log"' EXIT
port=$(free_port)
# With a user's PATH, which has no /usr/sbin, where Debian's nginx is.
env PATH=/usr/local/bin:/usr/bin:/bin platforms/web/serve-with-nginx.sh "$site" "$port" >"$log" 2>&1 &
server=$!
wait_for_server "$port" || { tail -20 "$log" >&2; exit 1; }
python3 - "$site" "$port" "${compressed[@]}" <<'PY'
import gzip, pathlib, subprocess, sys, urllib.request
site, port, names = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
types = {".html": "text/html", ".css": "text/css", ".svg": "image/svg+xml",
         ".js": "application/javascript", ".wasm": "application/wasm"}
decompress = {"br": lambda data: subprocess.run(["brotli", "-dc"], input=data, stdout=subprocess.PIPE, check=True).stdout,
              "gzip": gzip.decompress, None: lambda data: data}
for name in names:
    whole = (site / name).read_bytes()
    for asked, sent in (("br, gzip", "br"), ("gzip", "gzip"), ("identity", None)):
        request = urllib.request.Request(f"http://127.0.0.1:{port}/{name}", headers={"Accept-Encoding": asked})
        with urllib.request.urlopen(request, timeout=5) as response:
            body, headers = response.read(), response.headers
        said = f"nginx sent {name}, asked for {asked},"
        if headers["Content-Encoding"] != sent:
            sys.exit(f"{said} as {headers['Content-Encoding'] or 'it is'}")
        if decompress[sent](body) != whole:
            sys.exit(f"{said} other than the zip has it")
        if sent and len(body) >= len(whole):
            sys.exit(f"{said} no smaller: {len(body)} bytes of {len(whole)}")
        if headers.get_content_type() != types[pathlib.Path(name).suffix]:
            sys.exit(f"{said} as {headers['Content-Type']}")
        if headers["Cache-Control"] != "no-cache" or not headers["ETag"] or "Accept-Encoding" not in (headers["Vary"] or ""):
            sys.exit(f"{said} with Cache-Control {headers['Cache-Control']}, ETag {headers['ETag']}, Vary {headers['Vary']}")
print(f"nginx serves the unpacked zip as docs/platforms.md tells: {len(names)} files, each as Brotli, gzip or as it is")
PY
