# Cross-building the demos for 64-bit Windows with mingw-w64, against the SDL 1.2
# and SDL_mixer DLLs that platforms/windows/build-deps.sh makes; WINDOWS_DEPS_PREFIX
# is the folder it prints. The programs run here through Wine (the launcher of
# the windows row in targets.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(toolchain_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${toolchain_host}-gcc-win32)
set(CMAKE_CXX_COMPILER ${toolchain_host}-g++-win32)
set(CMAKE_RC_COMPILER ${toolchain_host}-windres)

set(WINDOWS_DEPS_PREFIX "" CACHE PATH "The Windows libraries' folder, from platforms/windows/build-deps.sh")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${toolchain_host} ${WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, never this machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Console programs, whatever SDL's own flags ask (-mwindows), with the C++ and
# GCC runtimes inside them rather than in DLLs of their own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--subsystem,console" CACHE STRING "")
