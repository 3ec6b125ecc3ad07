# Sourced by scripts/release-record.sh for the site's zip: what went into it,
# built here with Debian's Emscripten and the clang, lld and LLVM it runs.
#   record_packages TARGET FILE  sets toolchain (Debian packages, asked of
#                                this machine's dpkg)
record_packages() {
    local clang
    clang=$(dpkg -S "$(readlink -f "$(em-config LLVM_ROOT)/clang")" | cut -d: -f1)
    toolchain=(cmake emscripten "$clang" "lld-${clang#clang-}" "llvm-${clang#clang-}" binaryen nodejs node-acorn zip)
}
