# shellcheck shell=bash
# Sourced by the scripts that make what is slow to make: the Debian roots
# (scripts/lib/debian-root.sh), the Windows libraries (platforms/windows/build-deps.sh)
# and the Wine prefix (platforms/windows/wine-prefix.sh). Each is made once and kept as
# an entry NAME-KEY, its key a hash of what it was made from, so that a change
# to any of that makes a new one: in ${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos/
# when the calling user makes it, in /var/cache/sdl-demos/ (root's) when it
# must be made as root, so that nothing of root's is left in a user's home.
# Beside each entry, NAME-KEY.lock: its time is the entry's last use, and every
# script that uses the entry holds a shared lock on it while it runs. Two
# checkouts of different versions on one machine each keep their own entry:
# another entry of the same name is removed only when no script holds it and
# none has used it for cache_keep_days days.
#   cache_key FILE...   prints the key of the files' contents (-: standard input)
#   cached [--as-root] NAME KEY MAKER ARGUMENT...
#       sets cached_dir to the entry NAME-KEY and holds it for the life of the
#       calling shell; unless it is complete, makes it with MAKER cached_dir
#       ARGUMENT...: one maker at a time (a lock for each NAME), what an
#       earlier maker left unfinished removed first, the entry's completion
#       mark set only when MAKER succeeds, a line on standard error every
#       cache_alive_seconds while it works. Then removes the entries of NAME
#       from other keys that are unused, as above. --as-root: the entry
#       belongs to root (scripts/lib/as-root.sh). A complete entry is never
#       changed again, and is read without the maker's lock (its folder may be
#       read-only).
. "$(dirname "${BASH_SOURCE[0]}")/as-root.sh"
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/sdl-demos
cache_system_root=/var/cache/sdl-demos
cache_keep_days=7
cache_alive_seconds=15

cache_key() {
    cat "$@" | sha256sum | cut -c1-16
}

# cache_hold LOCK [as_root]: dates LOCK now (making it if need be) and takes a
# shared lock on it, held until the shell ends. A clean-up may remove the
# file between its opening and its lock: then it is taken again. Where the
# file can be neither made nor opened (a read-only cache), nothing is held.
cache_hold() {
    local lock=$1 fd
    shift
    while :; do
        "$@" touch "$lock" 2>/dev/null || true
        [ -r "$lock" ] || return 0
        exec {fd}<"$lock" || continue
        flock --shared "$fd"
        [ "$(stat -c %d:%i "$lock" 2>/dev/null)" = "$(stat -L -c %d:%i "/dev/fd/$fd")" ] && return 0
        exec {fd}<&-
    done
}

# cache_clean FOLDER NAME KEY [as_root]: removes the entries of NAME in FOLDER
# other than KEY's that no script holds and none has used for
# cache_keep_days days. An entry made before the entries had their .lock is
# dated by its folder.
cache_clean() {
    local folder=$1 name=$2 key=$3 entry lock fd hex='[0-9a-f]'
    shift 3
    local pattern=$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex$hex
    for entry in "$folder/$name"-$pattern "$folder/$name"-$pattern.lock; do
        entry=${entry%.lock}
        lock=$entry.lock
        [ "$entry" != "$folder/$name-$key" ] || continue
        [ -e "$entry" ] || [ -e "$lock" ] || continue
        [ -e "$lock" ] || "$@" touch -r "$entry" "$lock" 2>/dev/null || continue
        exec {fd}<"$lock" || continue
        if flock --exclusive --nonblock "$fd" &&
            [ -z "$(find "$lock" -maxdepth 0 -mtime -"$cache_keep_days")" ]; then
            "$@" rm -rf "$entry" "$lock" || true
        fi
        exec {fd}<&-
    done
}

# cache_alive WHAT COMMAND...: runs COMMAND, saying on standard error every
# cache_alive_seconds that WHAT is still being made. The ticker is this shell's
# own (read's time-out, no sleep): it ends the moment COMMAND does, and leaves
# no process behind holding the caller's pipes or locks.
cache_alive() {
    local what=$1 start=$SECONDS ticker status=0
    shift
    exec {ticker}> >(
        while :; do
            waited=0
            read -r -t "$cache_alive_seconds" _ || waited=$?
            [ "$waited" -gt 128 ] || exit 0
            echo "  still making $what: $((SECONDS - start)) s so far" >&2
        done
    )
    "$@" {ticker}>&- || status=$?
    exec {ticker}>&-
    return "$status"
}

cached() {
    local owner=() folder=$cache_root
    if [ "$1" = --as-root ]; then
        owner=(as_root)
        folder=$cache_system_root
        shift
    fi
    local name=$1 key=$2
    shift 2
    cached_dir=$folder/$name-$key
    [ -d "$folder" ] || "${owner[@]}" mkdir -p "$folder"
    cache_hold "$cached_dir.lock" "${owner[@]}"
    if [ ! -e "$cached_dir/.complete" ]; then
        [ -e "$folder/$name.lock" ] || "${owner[@]}" touch "$folder/$name.lock"
        (
            flock 9
            [ -e "$cached_dir/.complete" ] && exit 0
            "${owner[@]}" rm -rf "$cached_dir"
            cache_alive "$name" "$1" "$cached_dir" "${@:2}" || exit
            "${owner[@]}" touch "$cached_dir/.complete"
        ) 9<"$folder/$name.lock" || return
    fi
    cache_clean "$folder" "$name" "$key" "${owner[@]}"
}
