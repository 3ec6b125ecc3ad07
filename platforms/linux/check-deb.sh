#!/usr/bin/env bash
# Checks Debian packages as Debian would: lintian --pedantic, with the
# experimental and informational tags shown, must report nothing on each
# package and on the source package beside it (the .dsc of its source and
# version, as ./package.sh leaves it in dist/) but what is overridden with
# its reason; each AppStream entry must pass appstreamcli validate --pedantic;
# each desktop entry must pass desktop-file-validate without a word, and each
# manual page must format without a warning (groff -ww). lintian is that of
# Debian 12, the release the packages are built for, and testing's;
# appstreamcli that of Debian 12, 13 and testing, each in a root of its own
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

# What testing's lintian says that cannot be mended without Debian 12's tools
# refusing or warning in turn (docs/packaging.md): each tag and why.
testing_tags_suppressed=(
    # Standards-Version 4.7 is newer than Debian 12's lintian knows: it warns.
    out-of-date-standards-version
    # debhelper compat 14 is experimental in Debian 12's debhelper.
    package-uses-old-debhelper-compat-version
    # Without Priority, Debian 12's lintian warns (recommended-field).
    redundant-priority-optional-field
    # Without Rules-Requires-Root, Debian 12's dpkg builds as root.
    redundant-rules-requires-root-no-field
)
# What appstreamcli validate of a release says that cannot be mended on all
# three: Debian 12's does not know <developer>, which later releases ask for.
# shellcheck disable=SC2034 # read by its name, appstream_allowed_$release
appstream_allowed_bookworm='I: [^ ]*: unknown-tag developer$'

# lint RELEASE FOLDER CHECKED...: that release's lintian on the files in
# FOLDER, which the root sees in /check.
lint() {
    local release=$1 folder=$2 suppressed=()
    shift 2
    # debian/source/lintian-overrides is for Debian 12's lintian, and the
    # tags it overrides are not testing's.
    [ "$release" = bookworm ] ||
        suppressed=(--no-override --suppress-tags "$(IFS=,; echo "${testing_tags_suppressed[*]}")")
    lint_root "$release"
    echo "lintian of $release"
    # lintian complains of being run as root, as CI runs it; that is no finding.
    in_lint_root "$folder" lintian --pedantic --display-info --display-experimental \
        --fail-on error,warning,info,pedantic,experimental "${suppressed[@]}" "$@"
}

# validate_metainfo TREE: each release's appstreamcli on the package's
# AppStream entries, in the unpacked package TREE.
validate_metainfo() {
    local tree=$1 release findings allowed
    for release in bookworm trixie forky; do
        lint_root "$release"
        findings=$(in_lint_root "$tree" sh -c 'appstreamcli validate --pedantic --no-net /check/usr/share/metainfo/*.xml' 2>&1 |
            grep -E '^ *[EWIP]: ') || true
        allowed=appstream_allowed_$release
        [ -z "${!allowed:-}" ] || findings=$(grep -Ev "${!allowed}" <<<"$findings") || true
        if [ -n "$findings" ]; then
            echo "appstreamcli validate --pedantic of $release:" >&2
            echo "$findings" >&2
            return 1
        fi
    done
}

# The roots not made yet are made side by side, each a minute or so of
# downloading and unpacking; a failure shows again where the root is used.
for release in bookworm trixie forky; do
    lint_root "$release" &
done
wait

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
    for release in bookworm forky; do
        if ! lint "$release" "$(dirname "$deb")" "${checked[@]}"; then
            echo "lintian of $release: ${checked[*]}: tags not overridden" >&2
            status=1
        fi
    done
    tree=$(mktemp -d)
    dpkg-deb -x "$deb" "$tree"
    # The roots' users read it.
    chmod 0755 "$tree"
    if ! compgen -G "$tree/usr/share/metainfo/*.xml" >/dev/null; then
        echo "no AppStream entry in $deb (/usr/share/metainfo)" >&2
        status=1
    elif ! validate_metainfo "$tree"; then
        status=1
    fi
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
