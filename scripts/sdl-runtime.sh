# Sourced by scripts/targets.sh, for every script of the table: sdl_runtime_env NAME
# fills the array runtime_env with the environment that runs the tests on that
# SDL 1.2 runtime. "classic" is SDL 1.2.15 (libsdl1.2debian), where the system
# finds it; "compat" is sdl12-compat (libsdl1.2-compat), the SDL 1.2 API over
# SDL2, which Debian installs in a folder of its own beside classic SDL, chosen
# here with LD_LIBRARY_PATH. SDL_RUNTIME tells the tests which one to expect.
sdl_runtime_env() {
    runtime_env=(SDL_RUNTIME="$1")
    case "$1" in
        classic) ;;
        compat)
            # This machine's own sdl12-compat, and that of any other
            # architecture installed for programs run through an emulator
            # (arm64): each loader skips the other architecture's libraries.
            local arch lib dirs=
            for arch in $(dpkg --print-architecture) $(dpkg --print-foreign-architectures); do
                lib=$(dpkg -L "libsdl1.2-compat:$arch" 2>/dev/null | grep '/libSDL-1\.2\.so\.0$') || continue
                dirs=${dirs:+$dirs:}$(dirname "$lib")
            done
            runtime_env+=(LD_LIBRARY_PATH="$dirs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}")
            ;;
        *)
            echo "SDL_RUNTIME must be classic or compat, not \"$1\"" >&2
            return 64
            ;;
    esac
}
