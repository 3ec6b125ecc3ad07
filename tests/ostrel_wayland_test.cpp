// ostrel on a Wayland desktop with no X server for it: Weston, drawing into a
// window of the tests' Xvfb, and libdecor's cairo plugin drawing the title
// bar that a Wayland client draws for itself. Only sdl12-compat, through
// SDL2, speaks Wayland; classic SDL 1.2 needs X.
#include "ostrel_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace std::chrono_literals;

namespace {

// Weston's desktop behind the windows: one flat colour, below its panel.
constexpr uint32_t desktop_colour = 0x204060;
constexpr int bar_height = 24;   // libdecor's cairo title bar
constexpr int close_button_from_right = 17;

struct rectangle {
    int x = 0, y = 0, width = 0, height = 0;
};

// The black rectangle that ostrel's blank window shows: the top-left of the
// first long run of black pixels, as wide as that run and as tall as the
// black column below its middle. Runs shorter than 100 pixels (the pointer,
// the close button's cross) do not count.
rectangle black_window_in(const image &img)
{
    for (int y = 0; y < img.height; ++y) {
        int run = 0;
        for (int x = 0; x <= img.width; ++x) {
            if (x < img.width && img.at(x, y) == 0) {
                ++run;
                continue;
            }
            if (run >= 100) {
                rectangle r{x - run, y, run, 0};
                while (y + r.height < img.height && img.at(r.x + run / 2, y + r.height) == 0)
                    ++r.height;
                return r;
            }
            run = 0;
        }
    }
    return {};
}

// Moves the pointer to (x, y) on the desktop until Weston shows it there:
// Weston can miss the pointer's motion while it starts, and a click would
// then land where it last saw the pointer.
bool point_at(x_window output, int x, int y)
{
    return wait_until(
        [&] {
            // Out of Weston's window and back, so that it hears of it.
            const window_geometry size = geometry_of(output);
            move_pointer(output, size.width + 10, size.height + 10);
            move_pointer(output, x, y);
            const image seen = screenshot(output);
            for (int dy = 0; dy < 8; ++dy)
                for (int dx = 0; dx < 8; ++dx)
                    if (seen.at(x + dx, y + dy) != desktop_colour)
                        return true;
            return false;
        },
        patience(5s));
}

class OstrelWaylandTest : public OstrelTest {
protected:
    running_program weston;
    std::string runtime_dir;

    void TearDown() override
    {
        kill_program(program);
        kill_program(weston);
        OstrelTest::TearDown();
    }

    // Starts Weston on the tests' Xvfb with no Xwayland; returns its window.
    x_window start_weston()
    {
        runtime_dir = dir + "/run";
        mkdir(runtime_dir.c_str(), 0700);
        std::ofstream(dir + "/weston.ini") << "[shell]\nbackground-color=0xff"
                                           << std::hex << desktop_colour
                                           << "\nlocking=false\n";
        launch_options options;
        options.this_machine = true;
        options.env = {{"XDG_RUNTIME_DIR", runtime_dir}};
        options.unset_env = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
        options.args = {"--backend=x11-backend.so", "--use-pixman", "--socket=wayland-test",
                        "--width=800", "--height=600", "--idle-time=0",
                        "--config=" + dir + "/weston.ini", "--log=" + dir + "/weston.log"};
        weston = launch(WESTON_PATH, dir, options);
        struct stat st {};
        const std::string socket = runtime_dir + "/wayland-test";
        if (!wait_until([&] { return stat(socket.c_str(), &st) == 0 || !is_running(weston); },
                        10s) ||
            !is_running(weston))
            return no_window;
        const x_window output = wait_for_window(10s);
        // Weston fades its desktop in: until it is fully shown, no colour
        // on it is what it will be.
        const auto desktop_shown = [&] {
            const image seen = screenshot(output);
            return seen.at(seen.width - 1, seen.height - 1) == desktop_colour;
        };
        return output != no_window && wait_until(desktop_shown, 10s) ? output : no_window;
    }
};

// Closed with a click on its close button, as a user on such a desktop
// closes it, ostrel ends with status 0 and says nothing. Its window must have
// the title bar for that, which SDL draws through libdecor beside the
// window, and which shows only with a frame of the window presented after it.
TEST_F(OstrelWaylandTest, TitleBarsCloseButtonEndsTheProgram)
{
    if (emulated())
        GTEST_SKIP() << "the Wayland case runs the programs built for this machine";
    if (!on_sdl12_compat())
        GTEST_SKIP() << "classic SDL 1.2 has no Wayland video driver; run on sdl12-compat";
    if (std::string(WESTON_PATH).empty())
        GTEST_SKIP() << "weston is not installed (Debian package weston)";
    struct stat st {};
    if (std::string(LIBDECOR_CAIRO_PLUGIN).empty() || stat(LIBDECOR_CAIRO_PLUGIN, &st) != 0)
        GTEST_SKIP() << "libdecor's cairo plugin is not installed (Debian package "
                        "libdecor-0-plugin-1-cairo): SDL2 would draw no title bar at all";

    const x_window output = start_weston();
    ASSERT_NE(output, no_window) << "Weston showed no window: " << read_file(dir + "/weston.log");
    launch_options options = audio_options();
    options.unset_env.push_back("DISPLAY");
    options.env["WAYLAND_DISPLAY"] = "wayland-test";
    options.env["XDG_RUNTIME_DIR"] = runtime_dir;
    // The tests' machine has no GPU, and SDL3 presents the window's frame
    // through EGL: Mesa, looking for a device first, warns on standard error
    // before it falls back to drawing in software, which it is told here to
    // do at once.
    options.env["LIBGL_ALWAYS_SOFTWARE"] = "1";

    // The title bar is drawn again when the window becomes active, which
    // may come before or after the program's first frame: a few windows,
    // each opened under the pointer, where a missing bar was seen most.
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("window " + std::to_string(run));
        const window_geometry size = geometry_of(output);
        ASSERT_TRUE(point_at(output, size.width / 2, size.height / 2))
            << "Weston does not show the pointer where it was moved";
        program = launch(ostrel_path(), dir, options);

        // Shown in full: the blank 320x240 window under a title bar.
        image seen;
        rectangle win;
        const bool shown = wait_until(
            [&] {
                seen = screenshot(output);
                win = black_window_in(seen);
                return win.width == 320 && win.height == 240 && win.y >= bar_height &&
                       seen.at(win.x + 10, win.y - bar_height / 2) != desktop_colour;
            },
            patience(10s));
        ASSERT_TRUE(shown) << "no 320x240 window with a title bar; the last look had a black "
                           << win.width << "x" << win.height << " rectangle at (" << win.x
                           << "," << win.y << "); ostrel stderr: "
                           << read_file(program.stderr_path);
        ASSERT_TRUE(program_on_asked_runtime(program.pid));

        move_pointer(output, win.x + win.width - close_button_from_right, win.y - bar_height / 2);
        click_button(1);
        ASSERT_EQ(wait_exit(program, patience(5s)), 0);
        expect_no_output();
        // The next window must not be confused with this one.
        ASSERT_TRUE(wait_until([&] { return black_window_in(screenshot(output)).width == 0; },
                               patience(5s)));
    }
}

} // namespace
