#!/usr/bin/env bash
# scripts/zip-folder.sh FOLDER ZIP: packs FOLDER (its name the zip's one
# top folder) into the file ZIP, the same bytes from the same files whatever
# the file system, the time, TZ or umask: entries in byte order of their
# names, each dated SOURCE_DATE_EPOCH (in UTC: a zip's dates are local times),
# folders and executables 0755, other files 0644, and no owner or
# extended-time fields (zip -X). Used by the zip rows' package scripts.
set -euo pipefail
folder=${1:?usage: scripts/zip-folder.sh FOLDER ZIP}
zip_file=$(realpath -m "${2:?usage: scripts/zip-folder.sh FOLDER ZIP}")
: "${SOURCE_DATE_EPOCH:?scripts/zip-folder.sh needs SOURCE_DATE_EPOCH (./package.sh sets it)}"

cd "$(dirname "$folder")"
name=$(basename "$folder")
find "$name" -type d -exec chmod 0755 {} +
find "$name" -type f -perm -u+x -exec chmod 0755 {} +
find "$name" -type f ! -perm -u+x -exec chmod 0644 {} +
find "$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip_file"
find "$name" | LC_ALL=C sort | TZ=UTC0 zip -q -X -@ "$zip_file"
