// Both programs on a wlroots desktop: sway with its headless backend (no
// screen, frames at a 60 Hz output's pace, drawn by pixman), on Wayland alone
// and with Xwayland. Keys come through the virtual keyboard protocol (wtype),
// pictures through the screencopy protocol (grim), the window's title and
// kind from sway's tree, its closing from sway (swaymsg). Only sdl12-compat
// speaks Wayland: classic SDL 1.2 runs only with Xwayland, as an X client.
// Each wtype is a new keyboard of the seat, and its first key may reach the
// client before the client has its keymap: the whole key, press and
// release, is then lost before the program could see it. A key is typed
// again until the program reports it; a key the program drops for itself,
// or half of one, still fails the tests.
#include "kavrin_fixture.h"
#include "ostrel_fixture.h"
#include "png_file.h"
#include "project_files.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace {

enum class desktop { wayland_alone, with_xwayland };

std::string desktop_name(const testing::TestParamInfo<desktop> &param)
{
    return param.param == desktop::wayland_alone ? "WaylandAlone" : "WithXwayland";
}

// A sway of the test's own, in a runtime folder of its own, and the tools
// that talk to it.
struct sway_desktop {
    running_program sway;
    std::string dir, runtime_dir, wayland_socket, ipc_socket, x_display;

    // Why the desktop cannot run here, or empty.
    static std::string cannot_run()
    {
        for (const char *tool : {SWAY_PATH, SWAYMSG_PATH, WTYPE_PATH, GRIM_PATH})
            if (std::string(tool).empty())
                return "sway, wtype or grim is not installed (Debian 13 and later; "
                       "scripts/install-deps.sh --test installs them there)";
        if (emulated())
            return "the desktop case runs the programs built for this machine";
        return "";
    }

    // Starts sway; false, with its log in `said`, if it did not come up.
    bool start(const std::string &folder, desktop kind, std::string &said)
    {
        dir = folder;
        runtime_dir = dir + "/run";
        mkdir(runtime_dir.c_str(), 0700);
        const std::string display_file = dir + "/x-display";
        std::ofstream(dir + "/sway.config")
            << "output HEADLESS-1 mode 1024x768@60Hz position 0,0\n"
            << "default_border none\ndefault_floating_border none\n"
            << (kind == desktop::with_xwayland ? "xwayland enable\n" : "xwayland disable\n")
            << "exec sh -c 'echo \"$DISPLAY\" >" << display_file << ".part && mv "
            << display_file << ".part " << display_file << "'\n";
        launch_options options;
        options.this_machine = true;
        options.unset_env = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "SWAYSOCK"};
        options.env = {{"XDG_RUNTIME_DIR", runtime_dir},
                       {"WLR_BACKENDS", "headless"},
                       {"WLR_RENDERER", "pixman"},
                       {"WLR_LIBINPUT_NO_DEVICES", "1"}};
        options.args = {"-c", dir + "/sway.config"};
        // Its streams and its tools' have folders of their own, beside the
        // program's.
        mkdir((dir + "/sway").c_str(), 0700);
        mkdir((dir + "/tool").c_str(), 0700);
        sway = launch(SWAY_PATH, dir + "/sway", options);
        const bool up = wait_until(
            [&] {
                if (!is_running(sway))
                    return true;
                std::error_code ec;
                if (!std::filesystem::exists(display_file, ec))
                    return false;
                for (const auto &entry : std::filesystem::directory_iterator(runtime_dir, ec)) {
                    const std::string name = entry.path().filename();
                    if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                        wayland_socket = name;
                    else if (name.rfind("sway-ipc.", 0) == 0)
                        ipc_socket = entry.path();
                }
                return !wayland_socket.empty() && !ipc_socket.empty();
            },
            patience(10s));
        if (!up || !is_running(sway)) {
            said = read_file(sway.stdout_path) + read_file(sway.stderr_path);
            return false;
        }
        x_display = lines_of(read_file(display_file)).empty() ? ""
                                                               : lines_of(read_file(display_file))[0];
        return true;
    }

    void stop() { kill_program(sway); }

    // What a program of this desktop's session has in its environment.
    void session_of(launch_options &options) const
    {
        options.unset_env.push_back("DISPLAY");
        options.unset_env.push_back("XAUTHORITY");
        options.env["XDG_RUNTIME_DIR"] = runtime_dir;
        options.env["WAYLAND_DISPLAY"] = wayland_socket;
        // The tests' machine has no GPU, and SDL2 and SDL3 draw on Wayland
        // through EGL: Mesa, looking for a device first, warns on standard
        // error before it falls back to drawing in software, which it is
        // told here to do at once (docs/known-limits.md).
        options.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
        if (!x_display.empty())
            options.env["DISPLAY"] = x_display;
    }

    // Runs a tool of the desktop to its end; its standard output, or
    // nullopt if it failed.
    std::optional<std::string> run(const std::string &path, const std::vector<std::string> &args,
                                   std::chrono::milliseconds timeout = 20s) const
    {
        launch_options options;
        options.this_machine = true;
        session_of(options);
        options.env["SWAYSOCK"] = ipc_socket;
        options.args = args;
        running_program tool = launch(path, dir + "/tool", options);
        const std::optional<int> status = wait_exit(tool, timeout);
        const std::string out = read_file(tool.stdout_path);
        kill_program(tool);
        if (status != 0)
            return std::nullopt;
        return out;
    }

    bool swaymsg(const std::vector<std::string> &args) const
    {
        return run(SWAYMSG_PATH, args).has_value();
    }

    bool type(const std::vector<std::string> &args) const
    {
        return run(WTYPE_PATH, args).has_value();
    }

    // Runs `send` until `seen` holds (see the top of the file), a few times
    // at most.
    template <typename S, typename F> static bool until(S send, F seen)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
            if (!send() || wait_until(seen, patience(2s)))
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
    // has none. Of each window the tree gives the name, then the pid, then
    // the shell.
    std::string window_of(pid_t pid, const std::string &field) const
    {
        const std::string tree = run(SWAYMSG_PATH, {"-t", "get_tree"}).value_or("");
        const size_t at = tree.find("\"pid\": " + std::to_string(pid) + ",");
        if (at == std::string::npos)
            return "";
        const std::string key = "\"" + field + "\": \"";
        const size_t found = field == "name" ? tree.rfind(key, at) : tree.find(key, at);
        if (found == std::string::npos)
            return "";
        const size_t from = found + key.size();
        return tree.substr(from, tree.find('"', from) - from);
    }

    // Waits for the program's window, floating as its fixed size makes it,
    // and puts it at the output's top-left corner, focused; its kind, or
    // empty.
    std::string place(running_program &program) const
    {
        std::string shell;
        wait_until(
            [&] {
                shell = window_of(program.pid, "shell");
                return !shell.empty() || !is_running(program);
            },
            patience(10s));
        const std::string criteria = "[pid=" + std::to_string(program.pid) + "]";
        if (shell.empty() || !swaymsg({criteria, "focus,", "move", "position", "0", "0"}))
            return "";
        return shell;
    }

    // A picture of the output's top-left width x height.
    image picture(int width, int height) const
    {
        const std::string file = dir + "/grim.png";
        if (!run(GRIM_PATH, {"-g", "0,0 " + std::to_string(width) + "x" + std::to_string(height),
                             file}))
            return {};
        return load_png(file);
    }
};

// The window's kind that each runtime takes by itself on these desktops:
// sdl12-compat Wayland first, classic SDL 1.2 only X11 (through Xwayland).
std::string expected_shell()
{
    return on_sdl12_compat() ? "xdg_shell" : "xwayland";
}

std::string skip_reason()
{
    return sway_desktop::cannot_run();
}

// The desktops a program of the runtime asked for can open a window on:
// classic SDL 1.2 has no Wayland driver.
std::vector<desktop> desktops_of_the_runtime()
{
    if (runtime_asked() == "classic")
        return {desktop::with_xwayland};
    return {desktop::wayland_alone, desktop::with_xwayland};
}

class KavrinSwayTest : public KavrinTest, public testing::WithParamInterface<desktop> {
protected:
    sway_desktop desk;

    void SetUp() override
    {
        KavrinTest::SetUp();
        const std::string why = skip_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string said;
        if (!desk.start(dir, GetParam(), said)) {
            if (said.find("refusing to start") != std::string::npos)
                GTEST_SKIP() << "this sway does not run as root: " << lines_of(said).back();
            FAIL() << "sway did not start: " << said;
        }
    }
    void TearDown() override
    {
        kill_program(program);
        desk.stop();
        KavrinTest::TearDown();
    }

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
            const image drawn = desk.picture(640, 480);
            if (drawn.width != 640 || drawn.height != 480)
                return false;
            differing = 0;
            for (int row = 0; row < 480; ++row)
                for (int x = 0; x < 640; ++x)
                    differing += committed.at(x, row) != drawn.at(x, row);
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
        const auto started = std::chrono::steady_clock::now() + 100ms;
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
                         testing::ValuesIn(desktops_of_the_runtime()),
                         desktop_name);

class OstrelSwayTest : public OstrelTest, public testing::WithParamInterface<desktop> {
protected:
    sway_desktop desk;

    void SetUp() override
    {
        OstrelTest::SetUp();
        const std::string why = skip_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string said;
        if (!desk.start(dir, GetParam(), said)) {
            if (said.find("refusing to start") != std::string::npos)
                GTEST_SKIP() << "this sway does not run as root: " << lines_of(said).back();
            FAIL() << "sway did not start: " << said;
        }
    }
    void TearDown() override
    {
        kill_program(program);
        desk.stop();
        OstrelTest::TearDown();
    }
};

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
                         testing::ValuesIn(desktops_of_the_runtime()),
                         desktop_name);

} // namespace
