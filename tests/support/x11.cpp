// The X side of the tests, with Xlib and the XTEST extension.
#include "x11.h"

#include <X11/Xlib.h>

#include "process.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

static Display *display = nullptr;
static int mapped_windows = 0;

// A window can be destroyed between listing it and asking about it: a program
// that has just exited leaves its windows to the server to remove. Xlib's own
// handler would end the process; the asking call fails instead, and says so.
// (XGetWindowAttributes asks twice, and a window gone between its two
// requests is reported as a bad drawable.)
// A window that is mapped but not yet viewable refuses the focus (BadMatch):
// give_focus asks again until the server reports it there.
static int on_x_error(Display *d, XErrorEvent *e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        return 0;
    if (e->error_code == BadMatch && e->request_code == X_SetInputFocus)
        return 0;
    char text[256];
    XGetErrorText(d, e->error_code, text, sizeof text);
    fprintf(stderr, "X error: %s (request %d)\n", text, e->request_code);
    exit(1);
}

static Display *x_display()
{
    if (!display) {
        display = XOpenDisplay(nullptr);
        if (!display)
            throw std::runtime_error("cannot open the X display");
        XSetErrorHandler(on_x_error);
        int event_base, error_base, major, minor;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            throw std::runtime_error("the X server has no XTEST extension");
    }
    return display;
}

static Window find_top_level(Display *d)
{
    Window root_return, parent_return, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent_return, &children, &count))
        return None;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            !a.override_redirect)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// SDL2 (under sdl12-compat) shows a first window and takes it down again at
// once while it sets up; the program's window is the one that stays.
static Window wait_for_lasting_top_level(Display *d, std::chrono::milliseconds timeout)
{
    Window w = None;
    const bool found = wait_until(
        [&] {
            w = find_top_level(d);
            if (w == None)
                return false;
            std::this_thread::sleep_for(50ms);
            return find_top_level(d) == w;
        },
        timeout);
    return found ? w : None;
}

x_window wait_for_window(std::chrono::milliseconds timeout)
{
    return wait_for_lasting_top_level(x_display(), timeout);
}

bool wait_for_no_window(std::chrono::milliseconds timeout)
{
    return wait_until([] { return find_top_level(x_display()) == None; }, timeout);
}

// Puts the pointer at (x, y) on the screen, gives the window the focus and
// waits until the server reports it there.
static void give_focus(Display *d, Window w, int x, int y)
{
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    wait_until(
        [&] {
            XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
            XSync(d, False);
            Window focus;
            int revert;
            XGetInputFocus(d, &focus, &revert);
            return focus == w;
        },
        2s);
}

void focus_window(x_window w)
{
    const window_geometry g = geometry_of(w);
    give_focus(x_display(), w, g.x + g.width / 2, g.y + g.height / 2);
    // Let the program take in the focus change before the first key arrives.
    std::this_thread::sleep_for(200ms);
}

// Both SDL 1.2 runtimes take a key let go and pressed again within 2 ms of
// the server's time for the keyboard's auto-repeat, and drop that press. A
// test that presses a key the moment the program has answered the last press
// can send it within a millisecond of a release the program has not yet read;
// no hand is that fast. A key is pressed again no sooner than this after it
// was let go: the release has reached the server when the wait starts, so the
// two are at least 3 ms apart in its time.
constexpr auto shortest_release_to_press = 4ms;

// The key's code alone, with no modifier around it: a sender that works out
// from the keymap which modifiers a keysym needs (xdotool) holds Left Alt
// around F1 on some keymaps (see docs/known-limits.md).
static void fake_key(unsigned long keysym, bool down)
{
    static std::map<KeyCode, std::chrono::steady_clock::time_point> released_at;
    Display *d = x_display();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (code == 0)
        throw std::runtime_error("no key code for keysym " + std::to_string(keysym));
    if (down && released_at.count(code))
        std::this_thread::sleep_until(released_at[code] + shortest_release_to_press);
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
    if (!down)
        released_at[code] = std::chrono::steady_clock::now();
}

void key_down(unsigned long keysym) { fake_key(keysym, true); }
void key_up(unsigned long keysym) { fake_key(keysym, false); }

void tap_key(unsigned long keysym)
{
    key_down(keysym);
    key_up(keysym);
}

void move_pointer(x_window w, int x, int y)
{
    Display *d = x_display();
    const window_geometry g = geometry_of(w);
    XTestFakeMotionEvent(d, DefaultScreen(d), g.x + x, g.y + y, CurrentTime);
    XSync(d, False);
}

void click_button(unsigned int button)
{
    Display *d = x_display();
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
}

void request_close(x_window w)
{
    Display *d = x_display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

window_geometry geometry_of(x_window w)
{
    Display *d = x_display();
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        throw std::runtime_error("the window is gone");
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::string window_title(x_window w)
{
    char *name = nullptr;
    std::string title;
    if (XFetchName(x_display(), w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

size_limits size_limits_of(x_window w)
{
    XSizeHints hints{};
    long supplied = 0;
    size_limits limits{0, 0, 0, 0};
    if (!XGetWMNormalHints(x_display(), w, &hints, &supplied))
        return limits;
    if (hints.flags & PMinSize) {
        limits.min_width = hints.min_width;
        limits.min_height = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
        limits.max_width = hints.max_width;
        limits.max_height = hints.max_height;
    }
    return limits;
}

static image screenshot_on(Display *d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        throw std::runtime_error("the window is gone");
    XImage *xi = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                           static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!xi)
        throw std::runtime_error("XGetImage failed");
    image img;
    img.width = a.width;
    img.height = a.height;
    img.pixels.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            img.pixels[static_cast<size_t>(y) * static_cast<size_t>(a.width) +
                       static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(xi, x, y)) & 0xffffffu;
    XDestroyImage(xi);
    return img;
}

static bool looks_drawn(const image &img)
{
    constexpr int corner = 16;
    if (img.width < corner || img.height < corner)
        return false;
    for (int y = 0; y < corner; ++y)
        for (int x = 0; x < corner; ++x)
            if (img.at(x, y) != 0)
                return false;
    for (const uint32_t p : img.pixels)
        if (p != 0)
            return true;
    return false;
}

image screenshot(x_window w)
{
    return screenshot_on(x_display(), w);
}

image wait_for_first_frame(x_window w, std::chrono::milliseconds timeout)
{
    image shot;
    wait_until(
        [&] {
            shot = screenshot(w);
            return looks_drawn(shot);
        },
        timeout);
    return shot;
}

bool save_ppm(const image &img, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
    for (const uint32_t p : img.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        fwrite(rgb, 1, 3, f);
    }
    return fclose(f) == 0;
}

void watch_window_mapping()
{
    Display *d = x_display();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True); // drop whatever was queued before
    mapped_windows = 0;
}

int windows_mapped()
{
    Display *d = x_display();
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            ++mapped_windows;
    }
    return mapped_windows;
}

bool wait_for_window_on(const std::string &display_name, std::chrono::milliseconds timeout)
{
    Display *d = XOpenDisplay(display_name.c_str());
    if (!d)
        return false;
    XSetErrorHandler(on_x_error);
    const bool found = wait_until([&] { return find_top_level(d) != None; }, timeout);
    XCloseDisplay(d);
    return found;
}

bool wait_for_first_frame_on(const std::string &display_name, std::chrono::milliseconds timeout)
{
    Display *d = XOpenDisplay(display_name.c_str());
    if (!d)
        return false;
    XSetErrorHandler(on_x_error);
    const bool drawn = wait_until(
        [&] {
            const Window w = find_top_level(d);
            return w != None && looks_drawn(screenshot_on(d, w));
        },
        timeout);
    XCloseDisplay(d);
    return drawn;
}

bool tap_key_on(const std::string &display_name, unsigned long keysym,
                std::chrono::milliseconds timeout)
{
    Display *d = XOpenDisplay(display_name.c_str());
    if (!d)
        return false;
    XSetErrorHandler(on_x_error);
    const Window w = wait_for_lasting_top_level(d, timeout);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (w != None && code != 0) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        give_focus(d, w, a.x + a.width / 2, a.y + a.height / 2);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return w != None && code != 0;
}
