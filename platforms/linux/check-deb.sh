#!/usr/bin/env bash
# Checks Debian packages as Debian would: lintian --pedantic must report no
# error, no warning and no pedantic tag (informational tags are shown and
# allowed) on each package and on the source package beside it (the .dsc of
# its source and version, as ./package.sh leaves it in dist/), each desktop
# entry must pass desktop-file-validate without a word, and each manual page
# must format without a warning (groff -ww). lintian is Debian 12's, the
# release the packages are built for, in a root of its own
# (scripts/lib/lint-root.sh).
# Usage: platforms/linux/check-deb.sh PACKAGE.deb...
# Exit status 0 if every package is clean, 1 if any finding, 64 for no package.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/lint-root.sh

if [ $# -eq 0 ]; then
    echo "usage: platforms/linux/check-deb.sh PACKAGE.deb..." >&2
    exit 64
fi
scripts/install-deps.sh --package
lint_root

status=0
for deb in "$@"; do
    echo "Checking $deb"
    source=$(dpkg-deb -f "$deb" Source)
    source=${source%% *}
    dsc=$(dirname "$deb")/${source:-$(dpkg-deb -f "$deb" Package)}_$(dpkg-deb -f "$deb" Version).dsc
    # Seen in the root, where the package's folder is /check.
    checked=("/check/$(basename "$deb")")
    if [ -f "$dsc" ]; then
        checked+=("/check/$(basename "$dsc")")
    else
        echo "No source package beside it ($dsc): the binary package alone is checked"
    fi
    # lintian complains of being run as root, as CI runs it; that is no finding.
    if ! in_lint_root "$(dirname "$deb")" lintian --pedantic --display-info --fail-on error,warning,pedantic \
        "${checked[@]}"; then
        echo "lintian: ${checked[*]}: errors, warnings or pedantic tags" >&2
        status=1
    fi
    tree=$(mktemp -d)
    dpkg-deb -x "$deb" "$tree"
    for entry in "$tree"/usr/share/applications/*.desktop; do
        [ -e "$entry" ] || continue
        findings=$(desktop-file-validate "$entry" 2>&1) || true
        if [ -n "$findings" ]; then
            echo "desktop-file-validate: ${entry#"$tree"}:" >&2
            echo "$findings" >&2
            status=1
        fi
    done
    for page in "$tree"/usr/share/man/man*/*.gz; do
        [ -e "$page" ] || continue
        findings=$(zcat "$page" | groff -ww -z -man 2>&1) || true
        if [ -n "$findings" ]; then
            echo "groff -ww: ${page#"$tree"}:" >&2
            echo "$findings" >&2
            status=1
        fi
    done
    rm -rf "$tree"
done
exit "$status"
