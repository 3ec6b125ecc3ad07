// kavrin: reports key presses, key releases and mouse motion on the console
// while it draws a fixed OpenGL scene; Escape or closing the window ends it.
#include "scene.h"
#include "start_up.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

// Each report reaches a pipe the moment it is made, in order with the
// unbuffered standard error. Windows' C runtime buffers a line-buffered
// stream fully, so there standard output is unbuffered instead.
static void report_each_line_at_once()
{
#ifdef _WIN32
    setvbuf(stdout, nullptr, _IONBF, 0);
#else
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif
}

int main(int argc, char *argv[])
{
    (void)argc;
    (void)argv;
    bool done = false;
    SDL_Event event;

    // The process made ready before SDL starts (start_up.h).
    ignore_broken_pipes();
    open_closed_standard_streams();
    offer_only_window_drivers();
    report_each_line_at_once();

    // Start SDL and open the OpenGL window. SDL_Quit is called on each way
    // out, not from atexit: when the X server goes away, Xlib ends the
    // program with exit(), and SDL2's teardown under sdl12-compat would then
    // wait forever on the dead connection.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Unable to initialize SDL: %s\n", SDL_GetError());
        SDL_Quit();
        exit(1);
    }
    // The frame's pace is the swap's: one that waits for the display where
    // the driver can, which classic SDL's drivers mostly do by themselves and
    // sdl12-compat does only when asked. The loop itself never waits.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (!SDL_SetVideoMode(window_width, window_height, 0, SDL_OPENGL)) {
        fprintf(stderr, "Unable to create OpenGL screen: %s\n", SDL_GetError());
        SDL_Quit();
        exit(2);
    }
    SDL_WM_SetCaption("SDL", nullptr);
    setup_view();

    // Report the events, then the held 1 key, then draw, until Escape or the
    // window's close button.
    while (!done) {
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_KEYDOWN:
                printf("Evento KEY DOWN. Tecla=%d\n", event.key.keysym.sym);
                if (event.key.keysym.sym == SDLK_ESCAPE) {
                    fprintf(stderr, "Escape pulsado... saliendo\n");
                    done = true;
                }
                break;
            case SDL_KEYUP:
                printf("Evento KEY UP. Tecla=%d\n", event.key.keysym.sym);
                break;
            case SDL_MOUSEMOTION:
                printf("Evento MOUSE MOVE. Coords (%d,%d)\n", event.motion.x, event.motion.y);
                break;
            case SDL_QUIT:
                done = true;
                break;
            default:
                break;
            }
        }
        if (!done) {
            const Uint8 *const keys = SDL_GetKeyState(nullptr);
            if (keys[SDLK_1])
                printf("Tecla 1 sigue pulsada\n");
        }
        render_frame();
    }

    SDL_Quit();
    return 0;
}
