# Sourced by ./test.sh and scripts/ci-portability.sh: sdl_runtime_env NAME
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
            local lib
            lib=$(dpkg -L "libsdl1.2-compat:$(dpkg --print-architecture)" | grep '/libSDL-1\.2\.so\.0$')
            runtime_env+=(LD_LIBRARY_PATH="$(dirname "$lib")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}")
            ;;
        *)
            echo "SDL_RUNTIME must be classic or compat, not \"$1\"" >&2
            return 64
            ;;
    esac
}
