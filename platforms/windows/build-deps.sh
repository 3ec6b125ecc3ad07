#!/usr/bin/env bash
# Builds the Windows (x86_64, mingw-w64) DLLs of SDL 1.2, SDL_mixer 1.2 with
# Ogg Vorbis, libogg and libvorbis from Debian 12's own source packages, with
# Debian's patches, whatever release this machine runs: Debian 13 and later
# ship no classic SDL 1.2 (their libsdl1.2 is sdl12-compat), and one set of
# sources makes the same libraries on every host. The libraries are the same
# bytes on every build of the same recipe: each is dated (the PE header's and
# export table's stamps, which Debian's mingw-w64 linker takes from
# SOURCE_DATE_EPOCH) by its source package's changelog, as Debian dates a
# package's build. The result is cached by scripts/lib/cache.sh, keyed by what
# changes those bytes: this script (the source versions, hence their dates,
# and the build flags), the project's patches, and the Debian versions of the
# toolchain; its folder is printed on the last line: bin/ (DLLs,
# sdl-config), include/, lib/ (import libraries, pkg-config files),
# licenses/<source package>/, and sources.txt, a line for each source
# package: its name, its Debian version and the date its libraries carry.
set -euo pipefail
cd "$(dirname "$0")/../.."
script=$PWD/platforms/windows/build-deps.sh

scripts/install-deps.sh --windows >&2

host=x86_64-w64-mingw32
# The source packages, at Debian 12's (bookworm's) versions; a new version
# there is a change here, which makes new libraries.
release=bookworm
wanted=(libogg=1.3.5-3 libvorbis=1.3.7-1 libsdl1.2=1.2.15+dfsg2-8 sdl-mixer1.2=1.2.12-17)

# Without a folder: the cached libraries, made by this script with the
# entry's folder if need be. With one: builds them there, where they are kept,
# since their pkg-config files and sdl-config name it.
if [ $# -eq 0 ]; then
    . scripts/lib/cache.sh
    toolchain=(gcc-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
    cached windows-deps "$({ sha256sum <"$script"; cat platforms/windows/deps/*.patch; printf '%s\n' "${wanted[@]}"
                             dpkg-query -W -f='${Package} ${Version}\n' "${toolchain[@]}"; } |
                           cache_key -)" "$script"
    echo "$cached_dir"
    exit 0
fi
prefix=$1
echo "Building the Windows libraries from Debian's sources: ${wanted[*]}" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private apt configuration with deb-src entries for Debian 12 on the
# mirror the machine's own sources name; its lists, cache and state are its
# own, so the machine's apt set-up is neither read for sources nor changed.
. scripts/lib/debian-root.sh
apt_dir=$work/apt
mkdir -p "$apt_dir"/{sources.list.d,lists/partial,cache/archives/partial,state}
: >"$apt_dir/state/status"
release_sources=$(debian_root_sources "$release") || exit 1
sed 's/^Types: deb$/Types: deb-src/' <<<"$release_sources" >"$apt_dir/sources.list.d/debian-src.sources"
apt_private=(apt-get -q -o Dir::Etc::SourceList=/dev/null
             -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
             -o Dir::State="$apt_dir/state" -o Dir::State::Lists="$apt_dir/lists"
             -o Dir::State::status="$apt_dir/state/status" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User="$(id -un)")
"${apt_private[@]}" update >&2
(cd "$work" && "${apt_private[@]}" source "${wanted[@]}" >&2) || {
    echo "Debian's mirror has not all of ${wanted[*]} for $release: if $release has newer ones," \
         "name them in $script" >&2
    exit 1
}

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
export CC=$host-gcc-win32 CXX=$host-g++-win32 CFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
export PATH=$prefix/bin:$PATH

# configure, make and install one source tree; libtool's .la files would
# reorder later links, so none is kept.
build() {
    local dir=$1
    shift
    local start=$SECONDS
    echo "Building $dir" >&2
    local SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$work/$dir/debian/changelog" -STimestamp)
    export SOURCE_DATE_EPOCH
    (cd "$work/$dir" &&
     ./configure --host="$host" --prefix="$prefix" --disable-static --enable-shared \
         --disable-dependency-tracking "$@" >../"$dir".log 2>&1 &&
     make -j"$(nproc)" >>../"$dir".log 2>&1 &&
     make install >>../"$dir".log 2>&1) || { tail -40 "$work/$dir.log" >&2; exit 1; }
    find "$prefix" -name '*.la' -delete
    echo "Built $dir in $((SECONDS - start)) s" >&2
    local name=${dir%-*}
    echo "$name $(dpkg-parsechangelog -l "$work/$dir/debian/changelog" -SVersion) $SOURCE_DATE_EPOCH" >>"$prefix/sources.txt"
    mkdir -p "$prefix/licenses/$name"
    cp "$work/$dir"/COPYING "$work/$dir"/debian/copyright "$prefix/licenses/$name/"
}
# shellcheck disable=SC2012 # Debian's source folders: NAME-VERSION, no odd characters
dir_of() { (cd "$work" && ls -d "$1"-*/ | head -1 | tr -d /); }

build "$(dir_of libogg)"
# The project's own fix on top of Debian's patches (see the patch).
patch -d "$work/$(dir_of libvorbis)" -p1 --quiet <platforms/windows/deps/libvorbis-failed-codebooks.patch
build "$(dir_of libvorbis)" --disable-docs --disable-examples --disable-oggtest
# Standard output and error stay the console's and the pipe's instead of going
# to stdout.txt and stderr.txt beside the program.
build "$(dir_of libsdl1.2)" --disable-stdio-redirect
# Debian's patch that keeps -lpthread out of sdl-config and sdl.pc names only
# -lSDL; on Windows a program also needs SDL's entry point, -lmingw32 -lSDLmain.
echo '@SDL_LIBS@' >"$work/sdl-libs.in"
sdl_libs=$(cd "$work/$(dir_of libsdl1.2)" && ./config.status --file=-:"$work/sdl-libs.in")
case "$sdl_libs" in *-lSDLmain*) ;; *) echo "SDL's build names no -lSDLmain: $sdl_libs" >&2; exit 1 ;; esac
sed -i "s|^\(Libs: .*\) -lSDL\$|\1 $sdl_libs|" "$prefix/lib/pkgconfig/sdl.pc"
sed -i "s|^\( *echo -L.*\) -lSDL\$|\1 $sdl_libs|" "$prefix/bin/sdl-config"
grep -q -- '-lSDLmain' "$prefix/lib/pkgconfig/sdl.pc" || { echo "sdl.pc still lacks -lSDLmain" >&2; exit 1; }
grep -q -- '-lSDLmain' "$prefix/bin/sdl-config" || { echo "sdl-config still lacks -lSDLmain" >&2; exit 1; }
# Only Ogg Vorbis (and the built-in WAV, AIFF and VOC): nothing else is shipped.
# configure finds libvorbisfile through CPPFLAGS and LDFLAGS above; linked, not
# loaded at run time. Its dynamic_ogg.c assigns ov_open_callbacks to a pointer
# whose second argument lacks a const: a warning up to GCC 13, an error from
# GCC 14 (Debian 13's mingw-w64) on, kept a warning here.
CFLAGS="$CFLAGS -Wno-error=incompatible-pointer-types" \
build "$(dir_of sdl-mixer1.2)" --with-sdl-prefix="$prefix" --enable-music-ogg --disable-music-ogg-shared \
    --disable-music-mod --disable-music-midi --disable-music-mp3 --disable-music-flac

imports=$("$host-objdump" -p "$prefix/bin/SDL_mixer.dll" | sed -n 's/^\tDLL Name: //p')
grep -qi '^libvorbisfile' <<<"$imports" || {
    echo "SDL_mixer.dll was built without Ogg Vorbis; it imports: $imports" >&2
    exit 1
}
