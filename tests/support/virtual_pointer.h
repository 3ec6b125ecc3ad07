// A pointer of a wlroots desktop's seat that the tests move and click: a
// virtual pointer (the compositor's zwlr_virtual_pointer_v1 protocol), kept
// for as long as this object lives, so that the seat has a pointer and its
// clients one to hear from. Its moves are absolute, in the output's pixels.
#pragma once

#include <string>

struct wl_display;
struct wl_proxy;

class virtual_pointer {
public:
    // Why there is none in this build (no libwayland-client), or empty.
    static std::string cannot_run();

    virtual_pointer() = default;
    virtual_pointer(const virtual_pointer &) = delete;
    virtual_pointer &operator=(const virtual_pointer &) = delete;
    // Closes the connection, where this build has one (and then it is not
    // trivial, whatever the build without libwayland-client makes of it).
    ~virtual_pointer(); // NOLINT(performance-trivially-destructible)

    // Adds the pointer to the default seat of the compositor on the socket
    // `socket_path`, whose layout is width x height; false, with why in
    // `said`, where it cannot.
    bool start(const std::string &socket_path, int width, int height, std::string &said);

    // Puts the pointer at (x, y) of the layout, as a tablet's pen would.
    bool move_to(int x, int y);

    // Presses and releases the button with this Linux event code (BTN_LEFT
    // and on).
    bool click(unsigned int button);

private:
    bool send_frame();

    // Unused where the build has no libwayland-client.
    [[maybe_unused]] wl_display *display = nullptr;
    [[maybe_unused]] wl_proxy *manager = nullptr;
    [[maybe_unused]] wl_proxy *pointer = nullptr;
    [[maybe_unused]] int width = 0;
    [[maybe_unused]] int height = 0;
    [[maybe_unused]] unsigned int time = 0;
};
