# Sourced by scripts/release-record.sh for a release file of a Linux row: what
# went into it. The Debian packages are built in the Debian 12 build root of
# the row's architecture (scripts/lib/build-root.sh) with its g++ 12: natively,
# or with Debian's cross toolchain for that architecture, whose C and C++
# libraries are its -cross packages.
#   record_packages TARGET FILE  sets toolchain and sources (Debian packages)
#                                and query (the command dpkg is asked
#                                through, in the build root); record_target
#                                "source" for the Debian source package,
#                                which every Linux row makes the same
#   record_details FILE          prints the lines of FILE's own: a Debian
#                                package's name, version, architecture and
#                                dependencies
record_packages() {
    local arch=$target_architecture native gnu libraries
    native=$(dpkg --print-architecture)
    query=in_build_root
    case "$2" in
        *.dsc | *.tar.*)
            # Made by dpkg-source, in the root of this machine's architecture
            # as in any other: no compiler goes into it.
            record_target=source
            build_root "$native" >/dev/null
            toolchain=(dpkg-dev xz-utils)
            return
            ;;
    esac
    build_root "$arch" >/dev/null
    libraries=(libsdl1.2-dev libsdl-mixer1.2-dev libgl-dev libglu1-mesa-dev)
    if [ "$arch" = "$native" ]; then
        toolchain=(cmake g++ g++-12 binutils dpkg-dev debhelper libc6-dev)
        sources=("${libraries[@]}" libstdc++-12-dev)
    else
        gnu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
        toolchain=(cmake "g++-$gnu" "g++-12-$gnu" "binutils-$gnu" dpkg-dev debhelper "libc6-dev-$arch-cross")
        sources=("${libraries[@]/%/:$arch}" "libstdc++-12-dev-$arch-cross")
    fi
}

record_details() {
    case "$1" in
        *.deb)
            echo "Package: $(dpkg-deb -f "$dist/$1" Package) $(dpkg-deb -f "$dist/$1" Version)" \
                 "$(dpkg-deb -f "$dist/$1" Architecture)"
            echo "Depends: $(dpkg-deb -f "$dist/$1" Depends)"
            ;;
    esac
}
