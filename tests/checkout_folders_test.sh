#!/usr/bin/env bash
# Where the commands write (scripts/lib/build.sh), with ./run.sh kavrin in
# copies of the checkout: one the user cannot write to and one whose path has
# a ":" build in a folder of the cache, say so once and leave the checkout as
# it was; a build folder the user cannot write to, and a run through sudo in
# one's own checkout, are refused with their status and one line. kavrin runs
# with no display, so it ends at once with its own message. As root, the
# user's part is played by nobody; as a user, the cases of root are left out.
set -uo pipefail
project=$(realpath "$(dirname "$0")/..")
. "$project/tests/support/shell_test.sh"
chmod 755 "$work"

as_user=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# copy FOLDER: the checkout's files at FOLDER, the user's: a clone's tracked
# ones, or an unpacked source tarball's but what the commands wrote there.
copy() {
    mkdir -p "$1"
    if command -v git >/dev/null && [ "$(git -C "$project" rev-parse --show-toplevel 2>/dev/null)" = "$project" ]; then
        git -C "$project" ls-files -z | (cd "$project" && xargs -0 cp -a --parents -t "$1")
    else
        tar -C "$project" --exclude=./build --exclude=./dist -cf - . | tar -C "$1" -xf -
    fi
    chown -R "$user:" "$1" 2>/dev/null
}

# run_kavrin CHECKOUT [ENV...]: ./run.sh kavrin there as the user, with no
# display; sets status and out (both streams). The user's home and cache are
# in $work.
run_kavrin() {
    local checkout=$1
    shift
    out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_DEMOS_OUTPUT -u SDL_DEMOS_SAID \
        HOME="$work/home" XDG_CACHE_HOME="$work/cache" "$@" "${as_user[@]}" "$checkout/run.sh" kavrin 2>&1)
    status=$?
}
mkdir -p "$work/cache" "$work/home" && chown "$user:" "$work/cache" "$work/home" 2>/dev/null

# Each case: its name, the checkout, how it is made unwritable ("" for not),
# and the line that says where it builds.
cases=(
    "read-only|$work/read-only/sdl-demos|chmod -R a-w|The checkout is read-only here: building in $work/cache/sdl-demos/checkout-"
    "a colon|$work/a:b/sdl-demos||The checkout's path has a \":\", which make takes for a rule's: building in $work/cache/sdl-demos/checkout-"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name checkout protect said <<<"$entry"
    copy "$checkout"
    [ -z "$protect" ] || $protect "$checkout"
    before=$(cd "$checkout" && find . -printf '%p %s %T@\n' | sort)
    run_kavrin "$checkout"
    [ "$status" -eq 1 ] || fail "$name: ./run.sh kavrin ended with $status, not kavrin's 1: $out"
    [ "$(grep -c "^$said" <<<"$out")" -eq 1 ] || fail "$name: not said once where it builds: $out"
    grep -q '^Unable to initialize SDL: ' <<<"$out" || fail "$name: kavrin's own message missing: $out"
    log=$(find "$work/cache/sdl-demos" -path '*/build/run.log' | head -1)
    grep -q 'Building kavrin\|Built target kavrin' "$log" 2>/dev/null || fail "$name: no run.log of the build in the cache"
    [ "$(cd "$checkout" && find . -printf '%p %s %T@\n' | sort)" = "$before" ] ||
        fail "$name: the checkout changed"
    rm -rf "$work/cache/sdl-demos"
done

# A build folder the user cannot write to: its name and the fix, status 73.
checkout=$work/left-over/sdl-demos
copy "$checkout"
mkdir "$checkout/build"
if [ "$(id -u)" -eq 0 ]; then
    fix=", which root owns (left by a run as root?): remove it with sudo rm -rf \"$checkout/build\""
else
    chmod a-w "$checkout/build"
    fix=": make it writable (chmod u+w \"$checkout/build\")"
fi
run_kavrin "$checkout"
[ "$status" -eq 73 ] || fail "an unwritable build/: status $status, not 73: $out"
[ "$out" = "cannot write in $checkout/build$fix, or choose another folder with SDL_DEMOS_OUTPUT=FOLDER" ] ||
    fail "an unwritable build/: said \"$out\""

if [ "$(id -u)" -eq 0 ]; then
    # Through sudo, in the checkout of the user who ran sudo: refused before
    # anything is written. Plain root is not refused.
    for checkout in "$work/own/sdl-demos" "$work/own:colon/sdl-demos"; do
        copy "$checkout"
        out=$(env -u DISPLAY -u SDL_DEMOS_SAID HOME="$work/home" XDG_CACHE_HOME="$work/cache" \
            SUDO_UID="$(id -u nobody)" "$checkout/run.sh" kavrin 2>&1)
        status=$?
        [ "$status" -eq 77 ] || fail "through sudo in $checkout: status $status, not 77: $out"
        [ "$out" = "./run.sh: run it as yourself, without sudo: it asks sudo itself for the packages it installs, and a run as root would leave root's files in your checkout" ] ||
            fail "through sudo in $checkout: said \"$out\""
        [ -z "$(find "$checkout/build" "$work/cache" -user root 2>/dev/null)" ] ||
            fail "through sudo in $checkout: root's files were left"
    done
    for who in "" "SUDO_UID=$(id -u)"; do
        # shellcheck disable=SC2086 # no word, or one
        out=$(env -u SUDO_UID $who bash -c '. "$1/scripts/lib/build.sh" && build_not_through_sudo ./run.sh' - "$checkout" 2>&1) ||
            fail "root ${who:-without sudo} in nobody's checkout: refused: $out"
    done
fi

all_passed "Read-only and \":\" checkouts build in the cache, and unwritable folders and sudo are refused"
