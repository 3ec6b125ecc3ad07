#!/usr/bin/env bash
# Installs the browser suite's npm packages (tests/web/: puppeteer-core and
# pngjs) from the npm registry, exactly as its lock file pins them, with no
# install scripts run: nothing downloads a browser. Done again only when the
# lock file changes.
set -euo pipefail
cd "$(dirname "$0")/../../tests/web"

stamp=node_modules/.installed-from
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    echo "$want" >"$stamp"
fi
