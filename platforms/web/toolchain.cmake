# Building the demos for the web with Debian's Emscripten: WebAssembly and
# JavaScript for a page, against Emscripten's own SDL 1.2, SDL_mixer and
# OpenGL, which platforms/web/libraries.cmake names as the programs know them, and with
# what differs on the web.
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
