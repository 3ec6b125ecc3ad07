# Building the demos for the web with Debian's Emscripten: WebAssembly and
# JavaScript for a page, against Emscripten's own SDL 1.2, SDL_mixer and
# OpenGL (see web/libraries.cmake). What differs on the web is carried by the
# build from web/: a header read before each source, a buffer swap that waits
# for the browser's next frame, and SDL 1.2's key codes.
find_program(EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${EM_CONFIG} EMSCRIPTEN_ROOT
                OUTPUT_VARIABLE EMSCRIPTEN_ROOT_PATH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

# At -O1 and above emcc runs its JavaScript optimizer, which needs the module
# acorn; Debian's node-acorn puts it where node looks only when told.
find_path(ACORN_MODULES_DIR acorn/package.json PATHS /usr/share/nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=${ACORN_MODULES_DIR})
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${ACORN_MODULES_DIR})

get_filename_component(web_dir ${CMAKE_CURRENT_LIST_DIR}/../web ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT "-sUSE_SDL=1 -include ${web_dir}/sdl12_web.h")
# ASYNCIFY lets SDL_Delay and the buffer swap give the browser its turn, and
# the programs keep their own loops. EXIT_RUNTIME: the page learns the status.
# The page gives HTML of its own, so emcc writes JavaScript only.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-sUSE_SDL=1 -sASYNCIFY -sASYNCIFY_IMPORTS=['SDL_GL_SwapBuffers'] \
-sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=['FS'] -sENVIRONMENT=web \
--js-library ${web_dir}/sdl12_frame.js --post-js ${web_dir}/sdl12_web.js")
