# Sourced by ./package.sh: the date the release files carry when the caller
# sets no SOURCE_DATE_EPOCH, from the project's own history, so that the same
# sources make the same bytes whenever and wherever they are built.
#   release_date   prints it, in seconds since 1970: the time of the last
#                  commit in a git clone of the project; without one (an
#                  unpacked source tarball), the newest entry's date in
#                  debian/changelog. Status 1 and a message when neither
#                  is there.
release_date() {
    local project date
    project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
    if [ "$(git -C "$project" rev-parse --show-toplevel 2>/dev/null)" = "$project" ]; then
        git -C "$project" log -1 --format=%ct
        return
    fi
    date=$(sed -n 's/^ -- .*>  //p' "$project/debian/changelog" 2>/dev/null |
           while IFS= read -r line; do date -d "$line" +%s; done | sort -n | tail -1)
    if [ -z "$date" ]; then
        echo "no date for the release files: $project is no git clone and has no changelog;" \
             "set SOURCE_DATE_EPOCH" >&2
        return 1
    fi
    echo "$date"
}
