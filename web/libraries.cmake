# The web build's libraries: Emscripten's own SDL 1.2 and SDL_mixer (one
# JavaScript implementation, -sUSE_SDL=1) and its legacy OpenGL emulation,
# under the names that the programs link to on every other platform.
foreach(library PkgConfig::SDL PkgConfig::SDL_MIXER OpenGL::GLU)
    add_library(${library} INTERFACE IMPORTED)
    target_link_options(${library} INTERFACE -sUSE_SDL=1)
endforeach()
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_options(OpenGL::GL INTERFACE -sLEGACY_GL_EMULATION=1)
