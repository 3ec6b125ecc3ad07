#!/usr/bin/env bash
# platforms/web/serve-with-nginx.sh SITE PORT: serves the folder SITE on
# 127.0.0.1:PORT with nginx, in the foreground until it is stopped, as
# platforms/web/nginx.conf has it (docs/platforms.md): as this user, its pid,
# log and scratch files in a folder of its own, which goes with it.
set -euo pipefail
site=$(realpath "${1:?usage: platforms/web/serve-with-nginx.sh SITE PORT}")
port=${2:?usage: platforms/web/serve-with-nginx.sh SITE PORT}
settings=$(realpath "$(dirname "$0")/nginx.conf")
# Debian's nginx is in /usr/sbin, which a user's PATH leaves out.
nginx=$(PATH=$PATH:/usr/sbin command -v nginx) ||
    { echo "no nginx: scripts/install-deps.sh --web installs it" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Started by root, nginx would hand its workers to nobody, who may not read
# the site's folder: they stay root's.
workers_user=
[ "$(id -u)" != 0 ] || workers_user="user root;"
cat >"$work/nginx.conf" <<CONF
$workers_user
load_module /usr/lib/nginx/modules/ngx_http_brotli_static_module.so;
daemon off;
pid $work/nginx.pid;
error_log stderr;
events {}
http {
    include /etc/nginx/mime.types;
    access_log off;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    server {
        listen 127.0.0.1:$port;
        root "$site";
        include "$settings";
    }
}
CONF
# Its log on standard error from the start (-e): a user may not open the
# default one in /var/log/nginx.
"$nginx" -p "$work" -e stderr -c "$work/nginx.conf" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" || true; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
wait "$server"
