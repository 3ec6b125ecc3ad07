// A headless wlroots desktop of one's own: sway with its headless backend (no
// screen, frames at a 60 Hz output's pace, drawn by pixman), on Wayland alone
// or with Xwayland, and the tools that drive it: wtype (keys, through the
// virtual keyboard protocol), swaymsg (its tree, its commands) and grim
// (pictures, through the screencopy protocol), and a pointer of the harness's
// own (virtual_pointer.h). For the tests and the benchmark.
#pragma once

#include "image.h"
#include "process.h"
#include "target.h"
#include "virtual_pointer.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

enum class desktop { wayland_alone, with_xwayland };

struct sway_desktop {
    // Its one output's size, at (0,0): the layout's.
    static constexpr int output_width = 1024, output_height = 768;

    running_program sway;
    std::string dir, runtime_dir, wayland_socket, ipc_socket, x_display;

    // Why the desktop cannot run here, or empty.
    static std::string cannot_run();

    // Starts sway with its folders in `folder`; false, with its log in
    // `said`, if it did not come up.
    bool start(const std::string &folder, desktop kind, std::string &said);

    void stop();

    // Sets what a program of this desktop's session has in its environment.
    void session_of(launch_options &options) const;

    // Runs a tool of the desktop to its end; its standard output, or
    // nullopt if it failed.
    std::optional<std::string> run(const std::string &path, const std::vector<std::string> &args,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    bool swaymsg(const std::vector<std::string> &args) const;

    // wtype with these words.
    bool type(const std::vector<std::string> &args) const;

    // wtype with these words, started and left to run.
    running_program start_typing(const std::vector<std::string> &args) const;

    // Each wtype is a new keyboard of the seat, and its first key may reach
    // the client before the client has its keymap: the whole key, press and
    // release, is then lost before the program could see it. Runs `send`
    // until `seen` holds, a few times at most, so that only such a loss is
    // made good: a key the program drops for itself, or half of one, is not.
    template <typename S, typename F> static bool until(S send, F seen)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
            if (!send() || wait_until(seen, patience(std::chrono::seconds(2))))
                return seen();
        return false;
    }

    // Types with wtype's `args` until `seen` holds.
    template <typename F> bool type_until(const std::vector<std::string> &args, F seen) const
    {
        return until([&] { return type(args); }, seen);
    }

    // What sway's tree says of the window of the process `pid`: its "shell"
    // ("xdg_shell" or "xwayland") or its "name" (the title); empty while it
    // has none.
    std::string window_of(pid_t pid, const std::string &field) const;

    // Where the top-left corner of the window of the process `pid` is in
    // the layout, as sway's tree says; nullopt while it has none.
    std::optional<std::pair<int, int>> corner_of(pid_t pid) const;

    // Gives the seat the pointer `pointer`; false, saying why, if it cannot.
    bool add_pointer(virtual_pointer &pointer, std::string &said) const;

    // Waits for the program's window, floating as its fixed size makes it,
    // and puts it at the output's top-left corner, focused; its kind, or
    // empty.
    std::string place(running_program &program) const;

    // A picture of width x height of the output, from (x, y): its top-left
    // corner by default.
    image picture(int width, int height, int x = 0, int y = 0) const;
};
