# shellcheck shell=bash
# Sourced by ./package.sh and scripts/release-record.sh: the commit the
# sources are, and the date the release files carry when the caller sets no
# SOURCE_DATE_EPOCH, from the project's own history, so that the same sources
# make the same bytes whenever and wherever they are built, from a clone or
# from a source tarball of the same commit.
#   source_is_clone  status 0 when the project's folder is a git clone's top
#   tarball_commit   prints the commit and its time ("HASH SECONDS") that
#                    git archive wrote in packaging/commit.txt; status 1 in a
#                    clone, or in a tarball made otherwise, where the line is
#                    still a placeholder
#   tarball_tree     what BUILDINFO's Tree says of a tarball's files
#   release_date     prints the date, in seconds since 1970: the time of the
#                    last commit in a git clone; in a source tarball, the time
#                    of its commit, or else the newest entry's date in
#                    debian/changelog. Status 1 and a message when none is
#                    there.
release_project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
# shellcheck disable=SC2034 # for the scripts that source this
tarball_tree="a source tarball of the commit (changes made to its files since cannot be seen)"

source_is_clone() {
    [ "$(git -C "$release_project" rev-parse --show-toplevel 2>/dev/null)" = "$release_project" ]
}

tarball_commit() {
    ! source_is_clone &&
        tail -n 1 "$release_project/packaging/commit.txt" 2>/dev/null | grep -E '^[0-9a-f]{40,64} [0-9]+$'
}

release_date() {
    local commit date
    if source_is_clone; then
        git -C "$release_project" log -1 --format=%ct
        return
    fi
    if commit=$(tarball_commit); then
        echo "${commit#* }"
        return
    fi
    date=$(sed -n 's/^ -- .*>  //p' "$release_project/debian/changelog" 2>/dev/null |
           while IFS= read -r line; do date -d "$line" +%s; done | sort -n | tail -1)
    if [ -z "$date" ]; then
        echo "no date for the release files: $release_project is no git clone and has no changelog;" \
             "set SOURCE_DATE_EPOCH" >&2
        return 1
    fi
    echo "$date"
}
