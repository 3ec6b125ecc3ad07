// Read before every source file of the web build (platforms/web/libraries.cmake):
// what Emscripten's SDL 1.2 and OpenGL headers lack, so that the programs'
// own files stay as they are on every other platform.
#pragma once

#ifdef __cplusplus
#include <SDL.h>
#include <GL/gl.h>

// Emscripten's SDL implements SDL 1.2's keyboard state but does not declare it.
extern "C" Uint8 *SDL_GetKeyState(int *numkeys);

// It has no SDL_GL_SWAP_CONTROL, SDL 1.2's swap that waits for the display.
// In the browser every swap waits for the display already (SDL_GL_SwapBuffers
// resumes from requestAnimationFrame, sdl12_web.js): the request is taken and
// changes nothing.
static const int web_gl_swap_control = -1;
#define SDL_GL_SWAP_CONTROL web_gl_swap_control
static inline int web_gl_set_attribute(int attr, int value)
{
    return attr == web_gl_swap_control ? 0 : SDL_GL_SetAttribute(static_cast<SDL_GLattr>(attr), value);
}
#define SDL_GL_SetAttribute web_gl_set_attribute

// Its OpenGL emulation draws no GL_POLYGON. A convex polygon, which is all
// that GL_POLYGON may draw, is the same fan of triangles from its first vertex.
static inline void web_gl_begin(GLenum mode)
{
    glBegin(mode == GL_POLYGON ? GL_TRIANGLE_FAN : mode);
}
#define glBegin web_gl_begin
#endif
