// kavrin: reports key presses, key releases and mouse motion on the console
// while it draws a fixed OpenGL scene; Escape or closing the window ends it.
#include "scene.h"
#include "start_up.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

static void report_key_down(const SDL_KeyboardEvent &key, bool &done)
{
    printf("Evento KEY DOWN. Tecla=%d\n", key.keysym.sym);
    if (key.keysym.sym == SDLK_ESCAPE) {
        fprintf(stderr, "Escape pulsado... saliendo\n");
        done = true;
    }
}

static void report_held_one()
{
    const Uint8 *keys = SDL_GetKeyState(nullptr);
    if (keys[SDLK_1])
        printf("Tecla 1 sigue pulsada\n");
}

int main(int argc, char *argv[])
{
    (void)argc;
    (void)argv;
    bool done = false;
    SDL_Event event;

    ignore_broken_pipes();
    open_closed_standard_streams();
    offer_only_window_drivers();

    // SDL_Quit is called on each way out, not from atexit: when the X server
    // goes away, Xlib ends the program with exit(), and SDL2's teardown under
    // sdl12-compat would then wait forever on the dead connection.
    // Each report reaches a pipe the moment it is made, in order with the
    // unbuffered standard error. Windows' C runtime buffers a line-buffered
    // stream fully, so there standard output is unbuffered instead.
#ifdef _WIN32
    setvbuf(stdout, nullptr, _IONBF, 0);
#else
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Unable to initialize SDL: %s\n", SDL_GetError());
        SDL_Quit();
        exit(1);
    }
    // The frame's pace is the swap's: one that waits for the display where
    // the driver can, which classic SDL's drivers mostly do by themselves and
    // sdl12-compat does only when asked. The loop itself never waits.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (!SDL_SetVideoMode(640, 480, 0, SDL_OPENGL)) {
        fprintf(stderr, "Unable to create OpenGL screen: %s\n", SDL_GetError());
        SDL_Quit();
        exit(2);
    }
    SDL_WM_SetCaption("SDL", nullptr);
    setup_view();

    while (!done) {
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_KEYDOWN:
                report_key_down(event.key, done);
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
        if (!done)
            report_held_one();
        render_frame();
    }

    SDL_Quit();
    return 0;
}
