// Read before every source file of the web build (platforms/web/libraries.cmake):
// what Emscripten's SDL 1.2 and OpenGL headers lack, so that the programs'
// own files stay as they are on every other platform.
#pragma once

#ifdef __cplusplus
#include <SDL.h>
#include <GL/gl.h>

// Emscripten's SDL implements SDL 1.2's keyboard state but does not declare it.
extern "C" Uint8 *SDL_GetKeyState(int *numkeys);

// Its OpenGL emulation draws no GL_POLYGON. A convex polygon, which is all
// that GL_POLYGON may draw, is the same fan of triangles from its first vertex.
static inline void web_gl_begin(GLenum mode)
{
    glBegin(mode == GL_POLYGON ? GL_TRIANGLE_FAN : mode);
}
#define glBegin web_gl_begin
#endif
