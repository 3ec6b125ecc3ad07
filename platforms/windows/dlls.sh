#!/usr/bin/env bash
# platforms/windows/dlls.sh FOLDER PROGRAM...: prints the DLLs of FOLDER that the
# Windows programs need, directly or through one another, from their import
# tables. Imports that FOLDER lacks are left to Windows.
set -euo pipefail
folder=$1
shift
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }
declare -A seen=()
queue=("$@")
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r name; do
        dll=$(find "$folder" -maxdepth 1 -type f -iname "$name" | head -1)
        if [ -n "$dll" ] && [ -z "${seen[$dll]:-}" ]; then
            seen[$dll]=1
            echo "$dll"
            queue+=("$dll")
        fi
    done < <(imports "$file")
done
