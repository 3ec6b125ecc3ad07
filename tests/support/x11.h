// The X side of the tests: find the program's window, give it focus, type and
// move the mouse through XTEST, close it as a window manager would, and read
// back what it shows.
#pragma once

#include "image.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// An X window id. Xlib itself stays out of this header: its macros (None,
// Bool, Status) clash with GoogleTest.
using x_window = unsigned long;
constexpr x_window no_window = 0;

// Waits for a mapped top-level window to appear; returns None on timeout.
x_window wait_for_window(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits until no top-level window is mapped: the server removes a program's
// windows a moment after the program has gone, and the next program's must
// not be confused with them. False on timeout.
bool wait_for_no_window(std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Waits for a mapped top-level window on another X server (not the tests'
// own), through a connection of its own; false on timeout.
bool wait_for_window_on(const std::string &display_name, std::chrono::milliseconds timeout);
// wait_for_first_frame's sign, for the first top-level window on that display.
bool wait_for_first_frame_on(const std::string &display_name, std::chrono::milliseconds timeout);
// Gives the top-level window on that display the focus and types the key
// there, through a connection of its own; false if no window lasts within
// the timeout.
bool tap_key_on(const std::string &display_name, unsigned long keysym,
                std::chrono::milliseconds timeout);

// Gives the window the keyboard focus and puts the pointer inside it, then
// waits until the server reports the focus there.
void focus_window(x_window w);

// Key presses and releases through XTEST, by keysym (XK_m, XK_Escape, ...
// from <X11/keysym.h>, which defines no clashing macros).
void key_down(unsigned long keysym);
void key_up(unsigned long keysym);
void tap_key(unsigned long keysym);

// Moves the pointer to (x, y) in the window's coordinates, through XTEST.
void move_pointer(x_window w, int x, int y);

// Presses and releases a mouse button through XTEST.
void click_button(unsigned int button);

// Asks the window to close, as a window manager does for its close button:
// a WM_DELETE_WINDOW client message.
void request_close(x_window w);

struct window_geometry {
    int x, y;          // top-left corner on the screen
    int width, height;
};
window_geometry geometry_of(x_window w);

std::string window_title(x_window w);

// The WM_NORMAL_HINTS minimum and maximum sizes; zero where not set.
struct size_limits {
    int min_width, min_height, max_width, max_height;
};
size_limits size_limits_of(x_window w);

image screenshot(x_window w);
// Waits for the first frame of a program that draws on black: until it has
// drawn, the window shows what the X server left there (nothing, or the root
// window's black-and-white weave). A frame is on screen when the window's
// top-left corner is all black and some pixel is not. Returns the last look.
image wait_for_first_frame(x_window w, std::chrono::milliseconds timeout);
bool save_ppm(const image &img, const std::string &path);

// Starts counting the top-level windows shown (mapped) from now on. SDL
// creates hidden helper windows as it starts; only a mapped one is on screen.
void watch_window_mapping();
// The number of top-level windows mapped since watch_window_mapping.
int windows_mapped();
