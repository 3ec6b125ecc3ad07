// kavrin: reports key presses, key releases and mouse motion on the console
// while it draws a fixed OpenGL scene; Escape or closing the window ends it.
#include "scene.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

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

// A program started with a standard stream closed would give that stream's
// number to the next file it opens: the X connection, into which the
// program's own lines would then be written. A closed stream is opened on
// /dev/null instead, so that what is written there is lost, as on any stream
// that cannot be written. (A Windows program has no such numbers to lend.)
static void open_closed_standard_streams()
{
#ifndef _WIN32
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            return;
#endif
}

// When the X server goes away, Xlib may write to the dead connection before
// it reads from it, and the write would end the program by SIGPIPE, with no
// word. Ignored, the write fails instead, and Xlib's handler for a lost
// connection says so and ends the program with status 1. A standard stream
// whose reader has gone then loses what is written to it, as a closed one
// does. Windows has no SIGPIPE.
static void ignore_broken_pipes()
{
#ifndef _WIN32
    signal(SIGPIPE, SIG_IGN);
#endif
}

// With no usable display SDL would start a video driver that gives no window:
// classic SDL its text-mode one (libcaca), which takes the terminal over, or
// with TERM unset ends the program inside SDL_Init; sdl12-compat (1.2.50 and
// up) SDL2's offscreen one, which runs unseen. Unless the user names a driver,
// SDL is offered only those that open a window, so that with no display
// SDL_Init fails and says why. sdl12-compat hands the variable to SDL2, which
// takes a list, in its own order. Windows' drivers all open a window.
static void offer_only_window_drivers()
{
#ifdef __linux__
    const char *named = getenv("SDL_VIDEODRIVER");
    if (named && *named)
        return;
    const SDL_version *linked = SDL_Linked_Version();
    const bool over_sdl2 = SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >=
                           SDL_VERSIONNUM(1, 2, 50);
    setenv("SDL_VIDEODRIVER", over_sdl2 ? "x11,wayland" : "x11", 1);
#endif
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
