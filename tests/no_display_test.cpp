// Both programs where no window can be had and no video driver is named:
// DISPLAY unset, naming no X server, or naming one that turns the client
// away; each started from a terminal, from a launcher (no terminal), and with
// TERM unset too (a desktop menu, cron, a service). Each ends by itself at
// once with its start-up failure, and writes no terminal codes, on its
// terminal or anywhere else.
#include "end_to_end_test.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

enum class display_kind { unset, no_server, refused };
enum class terminal_kind { terminal, none, term_unset };

struct program_case {
    const char *name;
    std::string (*path)();
    bool sound;   // a sound device that opens
    int status;
};

const program_case ostrel{"ostrel", ostrel_path, true, 2};
const program_case ostrel_without_sound{"ostrel_without_sound", ostrel_path, false, 1};
const program_case kavrin{"kavrin", kavrin_path, true, 1};

const char *const display_names[] = {"DisplayUnset", "NoServer", "ServerRefuses"};
const char *const terminal_names[] = {"InATerminal", "NoTerminal", "TermUnset"};

// How GoogleTest shows the cases, as in CTest's list of tests.
void PrintTo(const program_case &c, std::ostream *out) { *out << c.name; }
void PrintTo(display_kind d, std::ostream *out) { *out << display_names[static_cast<int>(d)]; }
void PrintTo(terminal_kind t, std::ostream *out) { *out << terminal_names[static_cast<int>(t)]; }

using no_display_case = std::tuple<program_case, display_kind, terminal_kind>;

std::string case_name(const testing::TestParamInfo<no_display_case> &param)
{
    const auto &[which, display, terminal] = param.param;
    return std::string(which.name) + "_" + display_names[static_cast<int>(display)] + "_" +
           terminal_names[static_cast<int>(terminal)];
}

// A display number that names no server: no socket or lock file of a local
// server, and nothing listening on its TCP port, which Xlib tries next.
std::string display_with_no_server()
{
    for (int n = 1500; n < 1600; ++n) {
        const std::string number = std::to_string(n);
        if (fs::exists("/tmp/.X11-unix/X" + number) || fs::exists("/tmp/.X" + number + "-lock"))
            continue;
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool listening =
            connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        close(s);
        if (!listening)
            return ":" + number;
    }
    return "";
}

// True if the text holds an ESC, with which every terminal code begins.
bool has_terminal_codes(const std::string &text)
{
    return text.find('\x1b') != std::string::npos;
}

// The text for a failure message: its ESCs as \e, and no more than 200 bytes.
std::string shown(const std::string &text)
{
    std::string out;
    for (const char c : text.substr(0, 200))
        out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return "\"" + out + (text.size() > 200 ? "...\" (" + std::to_string(text.size()) + " bytes)" : "\"");
}

// SDL's reason when none of the drivers that open a window can start. A
// Windows program under Wine with no display of Wine's own cannot make the
// window that SDL's Windows drivers start with.
std::string no_window_driver_reason()
{
    if (on_windows())
        return "Couldn't create window";
    return on_sdl12_compat() ? "x11,wayland not available" : "No available video device";
}

class NoDisplayTest : public EndToEndTest, public testing::WithParamInterface<no_display_case> {
protected:
    static std::string server_dir;
    static x_server refusing;

    static void SetUpTestSuite()
    {
        server_dir = make_temp_dir();
        write_authority(server_dir + "/server.auth");
        refusing = start_extra_xvfb({"-auth", server_dir + "/server.auth"});
    }
    static void TearDownTestSuite()
    {
        stop_extra_xvfb(refusing);
        remove_temp_dir(server_dir);
    }
};

std::string NoDisplayTest::server_dir;
x_server NoDisplayTest::refusing;

TEST_P(NoDisplayTest, EndsAtOnceWithItsStartUpFailureAndNoTerminalCodes)
{
    const auto &[which, display, terminal] = GetParam();
    launch_options options;
    options.cwd = dir;
    options.unset_env = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"};
    if (which.sound)
        options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir + "/capture.raw"}};
    else
        options.env = {{"SDL_AUDIODRIVER", "no_such_audio_driver"}};
    switch (display) {
    case display_kind::unset:
        break;
    case display_kind::no_server:
        options.env["DISPLAY"] = display_with_no_server();
        ASSERT_NE(options.env["DISPLAY"], "") << "no free display number";
        break;
    case display_kind::refused: {
        ASSERT_NE(refusing.display, "");
        options.env["DISPLAY"] = refusing.display;
        const std::string no_cookie = dir + "/no-cookie";
        std::ofstream created(no_cookie);
        options.env["XAUTHORITY"] = no_cookie;
        break;
    }
    }
    switch (terminal) {
    case terminal_kind::terminal:
        options.terminal = true;
        options.env["TERM"] = "xterm";
        break;
    case terminal_kind::none:
        options.detached = true;
        options.env["TERM"] = "xterm";
        break;
    case terminal_kind::term_unset:
        options.detached = true;
        options.unset_env.push_back("TERM");
        break;
    }

    program = launch(which.path(), dir, options);
    const auto status = wait_exit(program, patience(10s));
    ASSERT_TRUE(status.has_value()) << which.name << " still runs: stdout "
                                    << shown(read_file(program.stdout_path)) << ", stderr "
                                    << shown(read_file(program.stderr_path));
    EXPECT_EQ(*status, which.status) << "stderr " << shown(read_file(program.stderr_path));

    const std::string out = read_file(program.stdout_path);
    const std::string err = read_file(program.stderr_path);
    EXPECT_FALSE(has_terminal_codes(program.terminal_output)) << shown(program.terminal_output);
    EXPECT_FALSE(has_terminal_codes(err)) << shown(err);
    if (which.sound) {
        EXPECT_EQ(out, "") << shown(out);
        // The last line; those before it are the libraries' own: Xlib's for
        // a server that refuses, SDL's disk audio notice, libwayland's
        // complaint about XDG_RUNTIME_DIR.
        const std::string line = "Unable to initialize SDL: " + no_window_driver_reason() + eol();
        EXPECT_TRUE(err == line || (err.size() > line.size() &&
                                    err.compare(err.size() - line.size(), line.size(), line) == 0 &&
                                    err[err.size() - line.size() - 1] == '\n'))
            << shown(err);
    } else {
        EXPECT_EQ(out, "Unable to open audio!" + eol()) << shown(out);
        EXPECT_EQ(err.find("Unable to"), std::string::npos) << shown(err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplayTest,
    testing::Combine(testing::Values(ostrel, ostrel_without_sound, kavrin),
                     testing::Values(display_kind::unset, display_kind::no_server,
                                     display_kind::refused),
                     testing::Values(terminal_kind::terminal, terminal_kind::none,
                                     terminal_kind::term_unset)),
    case_name);

} // namespace
