# shellcheck shell=bash
# Sourced by each platform's record.sh (platforms/SYSTEM/record.sh), which
# scripts/release-record.sh runs for a release file: the lines of its record
# that say where it was built and from what, in Debian's control-file form.
#   record_host QUERY      prints Build-Host: the Debian release and
#                          architecture that dpkg, run through QUERY, is on
#                          (on_host: this machine; in_build_root: the build
#                          root, scripts/lib/build-root.sh)
#   record_packages QUERY FIELD PACKAGE...
#                          prints "FIELD:", then for each package installed
#                          there "package version (source package version)",
#                          and "package: not installed" for one that is not

on_host() { "$@"; }

record_host() {
    echo "Build-Host: $($1 sh -c '. /etc/os-release && echo "$PRETTY_NAME"') $($1 dpkg --print-architecture)$(
        [ "$1" = on_host ] || echo " (the build root)")"
}

record_packages() {
    local query=$1 field=$2 found package line name version source source_version
    shift 2
    echo "$field:"
    found=$($query dpkg-query -W -f='${binary:Package} ${Version} ${source:Package} ${source:Version}\n' "$@" 2>/dev/null) || true
    for package in "$@"; do
        line=$(awk -v p="$package" '$1 == p || $1 == p ":'"$(dpkg --print-architecture)"'"' <<<"$found" | head -1)
        if [ -n "$line" ]; then
            read -r name version source source_version <<<"$line"
            echo " $name $version (source $source $source_version)"
        else
            echo " $package: not installed"
        fi
    done
}
