# shellcheck shell=bash
# Sourced by wine-prefix.sh and wine-run.sh: Wine names a Unix file for
# Windows in the locale's character set, so in a locale that is not UTF-8
# (the POSIX locale of a login with no LANG) a path with a character outside
# ASCII cannot be named at all: Wine then cannot start a program from such a
# folder (c0000135, its DLLs not found), nor make its prefix in one. There,
# Wine runs in C.UTF-8, which every Debian has.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    export LC_ALL=C.UTF-8
fi
