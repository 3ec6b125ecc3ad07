# Sourced by scripts/release-record.sh for the Windows zip: what went into it.
# The programs and the DLLs are built here with mingw-w64; the DLLs' sources
# are the Debian source packages platforms/windows/build-deps.sh built them
# from, as the zip's README.txt names them.
#   record_packages TARGET FILE  sets toolchain (Debian packages, asked of
#                                this machine's dpkg)
#   record_details FILE          prints the DLLs' sources
record_packages() {
    toolchain=(cmake gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
               mingw-w64-x86-64-dev zip)
}

record_details() {
    echo "Sources:"
    sed 's/^ */ /' "$target_programs/dll-sources.txt"
}
