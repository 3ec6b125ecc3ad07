# Sourced by the scripts that make what is slow to make: the Debian roots
# (scripts/lib/debian-root.sh), the Windows libraries (platforms/windows/build-deps.sh)
# and the Wine prefix (platforms/windows/wine-prefix.sh). Each is made once and kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/NAME-KEY, its key a hash of what
# it was made from, so that a change to any of that makes a new one.
#   cache_key FILE...   prints the key of the files' contents (-: standard input)
#   cached [--as-root] NAME KEY MAKER ARGUMENT...
#       sets cached_dir to the entry NAME-KEY; unless it is complete, makes it
#       with MAKER cached_dir ARGUMENT...: one maker at a time (a lock for each
#       NAME), what an earlier maker left unfinished removed first, the
#       entry's completion mark set only when MAKER succeeds, and the entries
#       of NAME made from other keys then removed. --as-root: the entry
#       belongs to root (scripts/lib/as-root.sh). A complete entry is never changed
#       again, and is read without the lock (its cache may be read-only).
. "$(dirname "${BASH_SOURCE[0]}")/as-root.sh"
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos

cache_key() {
    cat "$@" | sha256sum | cut -c1-16
}

cached() {
    local owner=()
    if [ "$1" = --as-root ]; then
        owner=(as_root)
        shift
    fi
    local name=$1 key=$2
    shift 2
    cached_dir=$cache_root/$name-$key
    [ -e "$cached_dir/.complete" ] && return 0
    mkdir -p "$cache_root"
    (
        flock 9
        [ -e "$cached_dir/.complete" ] && exit 0
        "${owner[@]}" rm -rf "$cached_dir"
        "$1" "$cached_dir" "${@:2}" || exit
        "${owner[@]}" touch "$cached_dir/.complete"
        for old in "$cache_root/$name"-*; do
            [ "$old" = "$cached_dir" ] || "${owner[@]}" rm -rf "$old"
        done
    ) 9>"$cache_root/$name.lock"
}
