// The floor for kavrin's benchmark: the least code that does the work of one
// of kavrin's passes (kavrin's OpenGL window, of the same size, kavrin's own
// scene code for the projection and the frame, the same swap that waits for
// the display, and the held-1 line, line-buffered), so that the benchmark can
// measure kavrin's event handling against it.
#include "scene.h"

#include <SDL.h>

#include <cstdio>

int main(int, char **)
{
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1) < 0 ||
        !SDL_SetVideoMode(window_width, window_height, 0, SDL_OPENGL)) {
        fprintf(stderr, "kavrin_floor: %s\n", SDL_GetError());
        return 1;
    }
    setup_view();
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        if (SDL_GetKeyState(nullptr)[SDLK_1])
            puts("Tecla 1 sigue pulsada");
        render_frame();
    }
}
