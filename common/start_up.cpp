// The demos' start-up steps before SDL_Init (start_up.h): each one's platform
// differences are here, guarded once, and not in the programs.
#include "start_up.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// A program started with a standard stream closed would give that stream's
// number to the next file it opens: the X connection, into which the
// program's own lines would then be written. A closed stream is opened on
// /dev/null instead, so that what is written there is lost, as on any stream
// that cannot be written. (A Windows program has no such numbers to lend.)
void open_closed_standard_streams()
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
void ignore_broken_pipes()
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
// SDL_Init fails and says why. sdl12-compat hands the variable to SDL2 (or
// SDL3), which takes a list and tries it in its order. In a Wayland session
// (WAYLAND_DISPLAY set) Wayland comes first: SDL3 by itself does the same
// under a compositor that paces frames (fifo-v1: sway 1.11, mutter 48 and
// later), and where SDL2 would try Xwayland first, an Xwayland that refuses
// the program (XAUTHORITY unset, as after su or sudo) has libxcb write its
// refusal on standard error before the fallback. Elsewhere X11 comes first,
// as SDL2 and SDL3 try it. Windows' drivers all open a window.
void offer_only_window_drivers()
{
#ifdef __linux__
    const char *named = getenv("SDL_VIDEODRIVER");
    if (named && *named)
        return;
    const SDL_version *linked = SDL_Linked_Version();
    const bool over_sdl2 = SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >=
                           SDL_VERSIONNUM(1, 2, 50);
    const char *wayland = getenv("WAYLAND_DISPLAY");
    const bool wayland_session = wayland && *wayland;
    setenv("SDL_VIDEODRIVER", !over_sdl2 ? "x11" : wayland_session ? "wayland,x11" : "x11,wayland", 1);
#endif
}
