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
    ~virtual_pointer();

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

    wl_display *display = nullptr;
    wl_proxy *manager = nullptr, *pointer = nullptr;
    int width = 0, height = 0;
    unsigned int time = 0;
};
