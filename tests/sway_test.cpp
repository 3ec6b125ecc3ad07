// Both programs on sway's headless desktop (sway_desktop.h), on Wayland alone
// and with Xwayland: keys through wtype, the mouse through the harness's
// virtual pointer, pictures through grim, the window's title, kind and place
// from sway's tree, its closing by sway. Only sdl12-compat
// speaks Wayland: classic SDL 1.2 runs only with Xwayland, as an X client.
#include "kavrin_fixture.h"
#include "ostrel_fixture.h"
#include "png_file.h"
#include "project_files.h"
#include "sway_desktop.h"
#include "xvfb.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

using namespace std::chrono_literals;

namespace {

std::string desktop_name(const testing::TestParamInfo<desktop> &param)
{
    return param.param == desktop::wayland_alone ? "WaylandAlone" : "WithXwayland";
}

// The window's kind that each runtime takes by itself on these desktops:
// sdl12-compat Wayland first, classic SDL 1.2 only X11 (through Xwayland).
std::string expected_shell()
{
    return on_sdl12_compat() ? "xdg_shell" : "xwayland";
}

// Why the case cannot run here, or empty: classic SDL 1.2 has no Wayland
// driver.
std::string skip_reason(desktop kind)
{
    std::string why = sway_desktop::cannot_run();
    if (why.empty() && kind == desktop::wayland_alone && !on_sdl12_compat())
        return "classic SDL 1.2 has no Wayland video driver; run on sdl12-compat";
    return why;
}

// How many pixels of a picture of kavrin's window differ from the README's
// picture of it, or -1 if it is not of the same size.
long differing_from(const image &committed, const image &drawn)
{
    if (drawn.width != committed.width || drawn.height != committed.height)
        return -1;
    long differing = 0;
    for (int row = 0; row < drawn.height; ++row)
        for (int x = 0; x < drawn.width; ++x)
            differing += committed.at(x, row) != drawn.at(x, row);
    return differing;
}

// A case of the Base fixture on sway's desktop, started for it (or skipped,
// saying why, where it cannot run here) and stopped after it.
template <typename Base>
class on_sway : public Base, public testing::WithParamInterface<desktop> {
protected:
    sway_desktop desk;

    void SetUp() override
    {
        Base::SetUp();
        const std::string why = skip_reason(GetParam());
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string said;
        if (!desk.start(this->dir, GetParam(), said)) {
            if (said.find("refusing to start") != std::string::npos)
                GTEST_SKIP() << "this sway does not run as root: " << lines_of(said).back();
            FAIL() << "sway did not start: " << said;
        }
    }
    void TearDown() override
    {
        kill_program(this->program);
        desk.stop();
        Base::TearDown();
    }
};

class KavrinSwayTest : public on_sway<KavrinTest> {
protected:
    // Starts kavrin in the desktop's session, as its user starts it, and
    // waits for its window at the top-left corner.
    void start_on_desktop(launch_options options = kavrin_options())
    {
        desk.session_of(options);
        program = launch(kavrin_path(), dir, options);
        const std::string shell = desk.place(program);
        ASSERT_EQ(shell, expected_shell()) << "stderr: " << read_file(program.stderr_path);
        EXPECT_EQ(desk.window_of(program.pid, "name"), "SDL");
        ASSERT_TRUE(program_on_asked_runtime(program.pid));
    }

    // Taps the key wtype names `name` until its release with `code` is
    // reported.
    bool tap(const std::string &name, unsigned long code)
    {
        const size_t before = count_of(up_line(code));
        return desk.type_until({"-s", "100", "-k", name},
                               [&] { return count_of(up_line(code)) > before; });
    }

    void escape_ends_with_its_line_alone()
    {
        ASSERT_TRUE(desk.type_until({"-s", "100", "-k", "Escape"}, [&] {
            return read_file(program.stderr_path).find(escape_line) != std::string::npos;
        }));
        EXPECT_EQ(wait_exit(program, patience(10s)), 0);
        EXPECT_EQ(read_file(program.stderr_path), escape_line + "\n");
    }
};

// The window is titled SDL and shows the README's picture, pixel for pixel.
TEST_P(KavrinSwayTest, TitledSdlShowingTheReadmePicture)
{
    ASSERT_NO_FATAL_FAILURE(start_on_desktop());
    const image committed = load_png(project_file("docs/kavrin.png"));
    ASSERT_EQ(committed.width, 640);
    long differing = -1;
    const bool same = wait_until(
        [&] {
            differing = differing_from(committed, desk.picture(640, 480));
            return differing == 0;
        },
        patience(10s));
    EXPECT_TRUE(same) << differing << " pixels differ from docs/kavrin.png";
    ASSERT_NO_FATAL_FAILURE(escape_ends_with_its_line_alone());
}

// Each press and release of the key table, in order, then Escape: the same
// lines as under X11, and nothing but Escape's line on standard error.
TEST_P(KavrinSwayTest, KeysAreReportedInOrder)
{
    const std::pair<std::string, unsigned long> keys[] = {
        {"a", 97},   {"z", 122},     {"0", 48},        {"9", 57},  {"space", 32}, {"Return", 13},
        {"Tab", 9},  {"BackSpace", 8}, {"F1", 282},    {"Left", 276}, {"Up", 273}};
    ASSERT_NO_FATAL_FAILURE(start_on_desktop());
    std::vector<std::string> expected;
    for (const auto &[name, code] : keys) {
        ASSERT_TRUE(tap(name, code)) << "no release of " << name << " reported: "
                                     << read_file(program.stdout_path);
        expected.push_back(down_line(code));
        expected.push_back(up_line(code));
    }
    EXPECT_EQ(without_motion(out_lines()), expected);
    ASSERT_NO_FATAL_FAILURE(escape_ends_with_its_line_alone());
}

// The frame's pace is the display's: a held 1 is reported once a pass, and
// with the swap waiting for sway's 60 Hz output, at most about once a frame.
TEST_P(KavrinSwayTest, HeldOneIsReportedAtMostOncePerFrame)
{
    if (expected_shell() == "xwayland")
        GTEST_SKIP() << "on Xwayland, Mesa's software GLX swaps without waiting for the display";
    ASSERT_NO_FATAL_FAILURE(start_on_desktop());
    size_t held = 0;
    double held_for = 0;
    for (int attempt = 0; attempt < 5 && count_of(up_line(49)) == 0; ++attempt) {
        const size_t before = count_of(held_line);
        const auto started = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        ASSERT_TRUE(desk.type({"-s", "100", "-P", "1", "-s", "1000", "-p", "1"}));
        held_for = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        wait_until([&] { return count_of(up_line(49)) > 0; }, patience(2s));
        held = count_of(held_line) - before;
    }
    ASSERT_EQ(count_of(up_line(49)), 1u) << "the release of 1 was not reported";
    EXPECT_GT(held, 0u);
    EXPECT_LE(static_cast<double>(held), 75.0 * held_for)
        << held << " passes in " << held_for << " s: the frames are not paced by the display";
    ASSERT_NO_FATAL_FAILURE(escape_ends_with_its_line_alone());
}

// Mouse motion from the seat's pointer is reported in window coordinates,
// (0,0) at the top-left, corners included, with the window where sway's tree
// says it is; mouse buttons print nothing: after three clicks, the next
// report is the next move's.
TEST_P(KavrinSwayTest, MouseMotionIsReportedInWindowCoordinates)
{
    if (!virtual_pointer::cannot_run().empty())
        GTEST_SKIP() << virtual_pointer::cannot_run();
    // The seat has its pointer before the window opens, as a desktop's has.
    virtual_pointer pointer;
    std::string said;
    ASSERT_TRUE(desk.add_pointer(pointer, said)) << said;
    ASSERT_NO_FATAL_FAILURE(start_on_desktop());
    // Away from the output's corner, so that window and output coordinates
    // differ. sway's tree says at once where the window goes; the pointer
    // finds it there once sway draws it there.
    const std::pair<int, int> place = {200, 150};
    ASSERT_TRUE(desk.swaymsg({"[pid=" + std::to_string(program.pid) + "]", "move", "position",
                              std::to_string(place.first), std::to_string(place.second)}));
    const image committed = load_png(project_file("docs/kavrin.png"));
    ASSERT_TRUE(wait_until(
        [&] {
            return desk.corner_of(program.pid) == place &&
                   differing_from(committed, desk.picture(committed.width, committed.height,
                                                          place.first, place.second)) == 0;
        },
        patience(10s)))
        << "kavrin's window is not drawn where sway's tree puts it: "
        << testing::PrintToString(desk.corner_of(program.pid));
    const auto [left, top] = place;
    for (const auto &[x, y] : pointer_targets) {
        const size_t before = out_lines().size();
        ASSERT_TRUE(pointer.move_to(left + x, top + y));
        EXPECT_TRUE(wait_for_line(motion_line(x, y), before))
            << "no report for " << x << "," << y << " with the window at " << left << "," << top
            << "; reports: " << testing::PrintToString(out_lines());
    }
    const size_t before = out_lines().size();
    const unsigned int buttons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    for (const unsigned int button : buttons)
        ASSERT_TRUE(pointer.click(button));
    ASSERT_TRUE(pointer.move_to(left + 10, top + 20));
    ASSERT_TRUE(wait_for_line(motion_line(10, 20), before));
    const std::vector<std::string> lines = out_lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
              std::vector<std::string>{motion_line(10, 20)})
        << "a button press printed something";
    ASSERT_NO_FATAL_FAILURE(escape_ends_with_its_line_alone());
}

// Closed by the compositor, as its close button or a key of the desktop
// does, kavrin ends with 0 and says nothing.
TEST_P(KavrinSwayTest, ClosedByTheCompositorEndsWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(start_on_desktop());
    ASSERT_TRUE(desk.swaymsg({"[pid=" + std::to_string(program.pid) + "]", "kill"}));
    EXPECT_EQ(wait_exit(program, patience(10s)), 0);
    EXPECT_EQ(read_file(program.stderr_path), "");
}

// In a Wayland session whose X server turns the program away (XAUTHORITY
// unset, as after su or sudo), sdl12-compat opens on Wayland at once: no
// refusal from libxcb on standard error.
TEST_P(KavrinSwayTest, AnXServerThatRefusesLeavesNoTrace)
{
    if (!on_sdl12_compat())
        GTEST_SKIP() << "classic SDL 1.2 has only X11";
    write_authority(dir + "/server.auth");
    x_server refusing = start_extra_xvfb({"-auth", dir + "/server.auth"});
    ASSERT_NE(refusing.display, "");
    launch_options options = kavrin_options();
    desk.session_of(options);
    options.env["DISPLAY"] = refusing.display;
    program = launch(kavrin_path(), dir, options);
    EXPECT_EQ(desk.place(program), "xdg_shell") << read_file(program.stderr_path);
    escape_ends_with_its_line_alone();
    stop_extra_xvfb(refusing);
}

INSTANTIATE_TEST_SUITE_P(Sway, KavrinSwayTest,
                         testing::Values(desktop::wayland_alone, desktop::with_xwayland),
                         desktop_name);

class OstrelSwayTest : public on_sway<OstrelTest> {};

// M starts the music and M stops it before its end; closed by the
// compositor, ostrel ends with 0 and says nothing.
TEST_P(OstrelSwayTest, MTurnsTheMusicOnAndOffAndClosingEndsIt)
{
    write_tune("sonido.ogg", 4, 2.0);
    launch_options options = audio_options();
    desk.session_of(options);
    program = launch(ostrel_path(), dir, options);
    ASSERT_EQ(desk.place(program), expected_shell()) << read_file(program.stderr_path);
    ASSERT_TRUE(program_on_asked_runtime(program.pid));

    ASSERT_TRUE(desk.type_until({"-s", "100", "-k", "m"}, [&] { return !sounding(heard()).empty(); }))
        << "no music after M";
    // Stopped: silence after the sound, well before the tune's 8 s end.
    const auto stopped = [&] {
        const auto all = heard();
        return !all.empty() && all.back().note == silence && all.back().frames >= frames_of(0.5);
    };
    ASSERT_TRUE(desk.type_until({"-s", "100", "-k", "m"}, stopped)) << describe(heard());
    const auto plays = plays_in(heard());
    ASSERT_EQ(plays.size(), 1u) << describe(heard());
    size_t played = 0;
    for (const stretch &note : plays[0])
        played += note.frames;
    EXPECT_LT(played, frames_of(6.0)) << "the second M did not stop it: " << describe(heard());

    ASSERT_TRUE(desk.swaymsg({"[pid=" + std::to_string(program.pid) + "]", "kill"}));
    EXPECT_EQ(wait_exit(program, patience(10s)), 0);
    expect_no_output();
}

INSTANTIATE_TEST_SUITE_P(Sway, OstrelSwayTest,
                         testing::Values(desktop::wayland_alone, desktop::with_xwayland),
                         desktop_name);

} // namespace
