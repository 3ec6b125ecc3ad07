# The web build's libraries: Emscripten's own SDL 1.2 and SDL_mixer (one
# JavaScript implementation, -sUSE_SDL=1) and its legacy OpenGL emulation,
# under the names that the programs link to on every other platform, and with
# what the web needs of them, from this folder: a header read before each source
# (sdl12_web.h), a buffer swap that waits for the browser's next frame and
# SDL 1.2's quiet SDL_Quit (sdl12_library.js), and SDL 1.2's behaviour where
# Emscripten's differs (sdl12_pre.js, sdl12_web.js).
set(web_dir ${CMAKE_CURRENT_LIST_DIR})
# Each SHELL: group is split as a shell splits it: the paths quoted, as the
# project's folder may hold a space.
set(web_scripts ${web_dir}/sdl12_library.js ${web_dir}/sdl12_pre.js ${web_dir}/sdl12_web.js)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
target_compile_options(PkgConfig::SDL INTERFACE -sUSE_SDL=1 "SHELL:-include \"${web_dir}/sdl12_web.h\"")
# ASYNCIFY lets SDL_Delay and the buffer swap give the browser its turn, and
# the programs keep their own loops; no call through a pointer is on the way
# to either (IGNORE_INDIRECT: a smaller program). EXIT_RUNTIME: the page
# learns the status. For size: emmalloc (the programs allocate little), no
# fallback for a browser without TextDecoder, and of what a page may hand
# the runtime in Module, only what platforms/web/demo.js hands it.
# Each program is JavaScript and WebAssembly; the pages are this folder's own (CMakeLists.txt).
target_link_options(PkgConfig::SDL INTERFACE
    -sUSE_SDL=1 -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT "-sASYNCIFY_IMPORTS=['SDL_GL_SwapBuffers']"
    -sEXIT_RUNTIME=1 "-sEXPORTED_RUNTIME_METHODS=['FS']" -sENVIRONMENT=web
    -sMALLOC=emmalloc -sTEXTDECODER=2
    "-sINCOMING_MODULE_JS_API=['canvas','locateFile','print','printErr','preRun','postRun','onRuntimeInitialized','onExit','onAbort','wasmBinary']"
    "SHELL:--js-library \"${web_dir}/sdl12_library.js\""
    "SHELL:--pre-js \"${web_dir}/sdl12_pre.js\""
    "SHELL:--post-js \"${web_dir}/sdl12_web.js\"")

add_library(PkgConfig::SDL_MIXER INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL_MIXER INTERFACE PkgConfig::SDL)
add_library(OpenGL::GL INTERFACE IMPORTED)
# GL_TRACK_ERRORS=0: glGetError gives WebGL's own errors only, not the
# emulation's (neither program asks), for a smaller program.
# GL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0: the new context does not turn on
# every WebGL extension the browser has (some 40 calls, in Chromium each a
# round trip to its GPU process, some 30 ms before the first frame); kavrin's
# scene needs none of them.
target_link_options(OpenGL::GL INTERFACE -sLEGACY_GL_EMULATION=1 -sGL_TRACK_ERRORS=0 -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0)
add_library(OpenGL::GLU INTERFACE IMPORTED)
