// Both programs under the things that end a program from outside: SIGINT and
// SIGTERM (a quit request, status 0), and the X server going away under them
// (they end within 2 s, without hanging or dumping core). Also a burst of
// typing into kavrin, which must report every key, in order.
#include "kavrin_scene.h"
#include "music_name.h"
#include "pcm.h"
#include "end_to_end_test.h"
#include "x11.h"
#include "xvfb.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct program_case {
    const char *name;
    std::string (*path)();
    bool draws; // draws frames in its loop (kavrin's OpenGL scene)
    // The disk audio driver asks for sound without pausing (some 50 to 150 MB
    // of capture a second), so that the mixer's thread is at work whenever
    // the program ends.
    bool mixing_flat_out = false;
};

// How GoogleTest shows the cases, as in CTest's list of tests.
void PrintTo(const program_case &c, std::ostream *out) { *out << c.name; }

const program_case ostrel{"ostrel", ostrel_path, false};
const program_case kavrin{"kavrin", kavrin_path, true};
const program_case ostrel_mixing{"ostrel_mixing", ostrel_path, false, true};

// kavrin's lines, less the mouse reports: giving the window the focus moves
// the pointer into it.
std::vector<std::string> key_lines(const std::string &text)
{
    return without_motion(lines_of(text));
}

// Where two lists of lines first differ, for failure messages.
std::string first_difference(const std::vector<std::string> &got,
                             const std::vector<std::string> &want)
{
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return "line " + std::to_string(i) + ": got \"" + (i < got.size() ? got[i] : "(end)") +
           "\", want \"" + (i < want.size() ? want[i] : "(end)") + "\" (" +
           std::to_string(got.size()) + " lines, want " + std::to_string(want.size()) + ")";
}

class ProgramTest : public EndToEndTest {
protected:

    launch_options options_for() const
    {
        launch_options options;
        options.cwd = dir;
        options.unset_env = {"SDL_VIDEODRIVER"};
        options.env = {{"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", dir + "/capture.raw"},
                       // One thread for Mesa's software renderer.
                       {"LP_NUM_THREADS", "1"}};
        return options;
    }

    void start(const program_case &which, const launch_options &options)
    {
        start_program(which.path(), options);
    }
};

struct signal_case {
    program_case which;
    int signal;
    const char *signal_name;
};

void PrintTo(const signal_case &c, std::ostream *out) { *out << c.which.name << " " << c.signal_name; }

class SignalTest : public ProgramTest, public testing::WithParamInterface<signal_case> {};

// The signal ends the program as closing its window does: status 0, and
// (for kavrin) every key typed before it reported first.
TEST_P(SignalTest, EndsAsAQuitRequestWithStatusZero)
{
    const signal_case c = GetParam();
    // SIGINT reaches a Windows program under Wine as Ctrl+C, which SDL takes
    // as a quit request too; SIGTERM has no counterpart there.
    if (on_windows() && c.signal == SIGTERM)
        GTEST_SKIP() << "Windows has no SIGTERM: nothing outside a program sends it one";
    start(c.which, options_for());
    const unsigned long keys[] = {XK_a, XK_b, XK_c, XK_space};
    std::vector<std::string> expected;
    if (std::string(c.which.name) == kavrin.name) {
        for (const unsigned long k : keys) {
            tap_key(k);
            expected.push_back(down_line(k));
            expected.push_back(up_line(k));
        }
        // Once its reports begin the keys have reached kavrin; the signal may
        // come before it has reported them all.
        ASSERT_TRUE(wait_until(
            [&] { return !key_lines(read_file(program.stdout_path)).empty(); }, patience(5s)));
    }
    ASSERT_EQ(kill(program.pid, c.signal), 0);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    if (std::string(c.which.name) == kavrin.name) {
        const auto got = key_lines(read_file(program.stdout_path));
        EXPECT_TRUE(got == expected) << first_difference(got, expected);
        EXPECT_EQ(read_file(program.stderr_path), "");
    } else {
        EXPECT_EQ(read_file(program.stdout_path), "");
        EXPECT_EQ(without_disk_audio_notice(read_file(program.stderr_path), dir + "/capture.raw"),
                  "");
    }
}

std::string signal_case_name(const testing::TestParamInfo<signal_case> &param)
{
    return std::string(param.param.which.name) + "_" + param.param.signal_name;
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalTest,
                         testing::Values(signal_case{ostrel, SIGINT, "SIGINT"},
                                         signal_case{ostrel, SIGTERM, "SIGTERM"},
                                         signal_case{kavrin, SIGINT, "SIGINT"},
                                         signal_case{kavrin, SIGTERM, "SIGTERM"}),
                         signal_case_name);

// A signal that dumps core, or the status of a program killed by one.
bool dumped_core(int status)
{
    const int signal = -status;
    return status < 0 && (signal == SIGSEGV || signal == SIGABRT || signal == SIGBUS ||
                          signal == SIGILL || signal == SIGFPE || signal == SIGQUIT ||
                          signal == SIGTRAP || signal == SIGSYS);
}

// True once the capture holds a sound from frame `from` on; moves `from`
// past what was read. Only the new part is read each time, a piece at a
// time, up to the first sound: the capture of a fast-running disk driver
// grows by megabytes a second.
bool sound_since(const std::string &capture, size_t &from)
{
    constexpr size_t piece = 16384;
    for (;;) {
        const std::vector<int16_t> left = read_capture(capture, from, piece);
        const auto loud = std::find_if(left.begin(), left.end(),
                                       [](int16_t sample) { return sample > 1000 || sample < -1000; });
        if (loud != left.end())
            return true;
        from += left.size();
        if (left.size() < piece)
            return false;
    }
}

// Xlib's own words for a lost connection to the display, which depend on how
// the connection failed.
testing::AssertionResult xlib_reported_loss(const std::string &err, const std::string &display)
{
    if (err.find("XIO:  fatal IO error") != std::string::npos ||
        err.find("X connection to " + display + " broken") != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no word from Xlib of the lost display; stderr: " << err;
}

class LostDisplayTest : public ProgramTest, public testing::WithParamInterface<program_case> {
protected:
    x_server server;
    void TearDown() override
    {
        ProgramTest::TearDown();
        stop_extra_xvfb(server);
    }
};

// The X server dies under the program: Xlib's default handler reports the
// lost connection ("XIO:  fatal IO error ..." or "X connection to :N broken
// ...") and ends the program with status 1, within 2 seconds and without a
// core dump. The display goes once the program is in its loop: kavrin has
// drawn, ostrel plays after M. ostrel is also shown with its mixer's thread
// busy as it ends.
TEST_P(LostDisplayTest, EndsWithinTwoSecondsWithStatusOne)
{
    server = start_extra_xvfb();
    launch_options options = options_for();
    options.env["DISPLAY"] = server.display;
    // Xlib ends the program from inside its error handler, with everything
    // still allocated: there is nothing for the leak checker to find but that.
    const char *asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    if (GetParam().mixing_flat_out)
        for (const auto &[name, value] : disk_audio_pace(0, 1))
            options.env[name] = value;
    if (!GetParam().draws) {
        ASSERT_TRUE(make_tune(dir + "/" + music_file_name, {440.0}, 20.0));
    }
    program = launch(GetParam().path(), dir, options);
    ASSERT_TRUE(wait_for_window_on(server.display, patience(10s)))
        << GetParam().name << " opened no window; stderr: " << read_file(program.stderr_path);
    ASSERT_TRUE(program_on_asked_runtime(program.pid));
    // Wait for its sign that it is in its loop: kavrin's first frame on
    // screen, ostrel's piece heard. Until then SDL (and, under sdl12-compat,
    // Mesa) may still be setting up the window, which a lost connection
    // can crash, and under an emulator that takes seconds.
    if (GetParam().draws) {
        ASSERT_TRUE(wait_for_first_frame_on(server.display, patience(5s))) << "kavrin drew no frame";
    } else {
        // A press that comes while the program is still taking in the focus
        // can be lost; it is made again until the piece is heard. Sound at
        // any time is the sign, so a later press stopping it does no harm.
        size_t heard_to = 0;
        bool heard = false;
        for (int press = 0; press < 4 && !heard; ++press) {
            ASSERT_TRUE(tap_key_on(server.display, XK_m, patience(5s)));
            heard = wait_until([&] { return sound_since(dir + "/capture.raw", heard_to); },
                               patience(3s));
        }
        ASSERT_TRUE(heard) << "ostrel played nothing after four presses of M";
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(is_running(program))
        << GetParam().name << " ended before its display went, its display "
        << (still_runs(server.pid) ? "still there" : "gone too") << "; stdout: "
        << read_file(program.stdout_path) << "; stderr: " << read_file(program.stderr_path);

    kill_extra_xvfb(server);
    const auto status = wait_exit(program, 2s);
    ASSERT_TRUE(status.has_value()) << GetParam().name << " still runs 2 s after its display went";
    EXPECT_FALSE(dumped_core(*status)) << "ended by signal " << -*status;
    EXPECT_EQ(*status, 1) << "stderr: " << read_file(program.stderr_path);
    EXPECT_TRUE(xlib_reported_loss(read_file(program.stderr_path), server.display));
}

std::string program_case_name(const testing::TestParamInfo<program_case> &param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Programs, LostDisplayTest,
                         testing::Values(ostrel, ostrel_mixing, kavrin), program_case_name);

// A second display in front of the tests' own X server: a Unix socket of its
// own that relays every connection to the server, both ways, until it is cut.
// Once cut, it reads nothing more from the programs, so that their next write
// fails (EPIPE, and SIGPIPE unless ignored), while what the server sends still
// arrives, so that no read sees the loss first: the order in which a server
// that goes away can meet a program that writes before it reads.
struct x_relay {
    int listener = -1;
    std::string display;   // e.g. ":201"
    std::string socket_path, lock_path;
    std::atomic<bool> cut{false};
    std::atomic<bool> stop{false};
    std::thread thread;
};

int connect_unix(const std::string &path)
{
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return s;
    if (s >= 0)
        close(s);
    return -1;
}

// Sends all of DATA; false once the other side is done.
bool send_all(int to, const char *data, size_t size)
{
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(to, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Passes what one side has to the other; false once either side is done.
bool pass_on(int from, int to)
{
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    return got > 0 && send_all(to, buffer, static_cast<size_t>(got));
}

// Passes on what FROM holds already, without waiting for more.
void pass_on_queued(int from, int to)
{
    char buffer[65536];
    ssize_t got;
    while ((got = recv(from, buffer, sizeof buffer, MSG_DONTWAIT)) > 0 &&
           send_all(to, buffer, static_cast<size_t>(got))) {
    }
}

void run_relay(x_relay &relay, const std::string &server_socket)
{
    struct link {
        int program, server;
        bool cut;
    };
    std::vector<link> links;
    while (!relay.stop) {
        std::vector<pollfd> fds = {{relay.listener, POLLIN, 0}};
        for (link &l : links) {
            if (relay.cut && !l.cut) {
                // From here on the program's writes fail; what it wrote before
                // still reaches the server, as a request whose reply it waits
                // for (Mesa's GLX makes round trips every frame) would
                // otherwise hold it in a read for ever.
                shutdown(l.program, SHUT_RD);
                pass_on_queued(l.program, l.server);
                l.cut = true;
            }
            fds.push_back({l.program, static_cast<short>(l.cut ? 0 : POLLIN), 0});
            fds.push_back({l.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        for (size_t i = 0; i < links.size(); ++i) {
            const pollfd &from_program = fds[1 + 2 * i], &from_server = fds[2 + 2 * i];
            bool open = true;
            if (from_program.revents & (POLLIN | POLLHUP))
                open = pass_on(links[i].program, links[i].server);
            if (open && (from_server.revents & (POLLIN | POLLHUP)))
                open = pass_on(links[i].server, links[i].program);
            if (!open && !links[i].cut) {
                close(links[i].program);
                close(links[i].server);
                links[i].program = links[i].server = -1;
            } else if (!open && links[i].server >= 0) {
                // Cut, the program's side stays open: it must not read the end.
                close(links[i].server);
                links[i].server = -1;
            }
        }
        links.erase(std::remove_if(links.begin(), links.end(), [](const link &l) { return l.program < 0; }),
                    links.end());
        // A new connection last, once the links polled have been served.
        if (fds[0].revents & POLLIN) {
            const int program = accept4(relay.listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = program >= 0 ? connect_unix(server_socket) : -1;
            if (server >= 0)
                links.push_back({program, server, false});
            else if (program >= 0)
                close(program);
        }
    }
    for (const link &l : links) {
        close(l.program);
        if (l.server >= 0)
            close(l.server);
    }
}

// Starts a relay to the tests' own X server on a free display number.
bool start_relay(x_relay &relay)
{
    const char *const display = std::getenv("DISPLAY");
    const std::string own = display ? display : "";
    const std::string server_socket = "/tmp/.X11-unix/X" + own.substr(own.find(':') + 1);
    for (int number = 200; number < 400 && relay.listener < 0; ++number) {
        // The lock file an X server would take, so that no Xvfb takes the number.
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const int lock_fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (lock_fd < 0)
            continue;
        close(lock_fd);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (s >= 0 && bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
            listen(s, 8) == 0) {
            relay.listener = s;
            relay.display = ":" + std::to_string(number);
            relay.socket_path = path;
            relay.lock_path = lock;
        } else {
            if (s >= 0)
                close(s);
            unlink(lock.c_str());
        }
    }
    if (relay.listener < 0)
        return false;
    relay.thread = std::thread(run_relay, std::ref(relay), server_socket);
    return true;
}

void stop_relay(x_relay &relay)
{
    relay.stop = true;
    if (relay.thread.joinable())
        relay.thread.join();
    if (relay.listener >= 0) {
        close(relay.listener);
        unlink(relay.socket_path.c_str());
        unlink(relay.lock_path.c_str());
        relay.listener = -1;
    }
}

class WriteToLostDisplayTest : public ProgramTest, public testing::WithParamInterface<program_case> {
protected:
    x_relay relay;
    void TearDown() override
    {
        ProgramTest::TearDown();
        stop_relay(relay);
    }
};

// The X server stops reading from the program, which writes before it reads:
// kavrin as it draws its next frame, ostrel as it takes its window down once
// asked to close it. The write fails, and the program ends as on any lost
// display: status 1 and Xlib's message, not killed by SIGPIPE without a word.
TEST_P(WriteToLostDisplayTest, EndsWithStatusOneAndXlibsMessage)
{
    ASSERT_TRUE(start_relay(relay)) << "no free display number for the relay";
    launch_options options = options_for();
    options.env["DISPLAY"] = relay.display;
    // As in the other lost-display test: Xlib ends the program from inside
    // its error handler, with everything still allocated.
    const char *asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    start(GetParam(), options);
    if (GetParam().draws)
        wait_for_first_frame(window, patience(5s));
    ASSERT_TRUE(is_running(program));

    relay.cut = true;
    if (!GetParam().draws)
        request_close(window);
    const auto status = wait_exit(program, patience(5s));
    ASSERT_TRUE(status.has_value()) << GetParam().name << " still runs after its display went";
    EXPECT_EQ(*status, 1) << "stderr: " << read_file(program.stderr_path);
    EXPECT_TRUE(xlib_reported_loss(read_file(program.stderr_path), relay.display));
}

INSTANTIATE_TEST_SUITE_P(Programs, WriteToLostDisplayTest, testing::Values(ostrel, kavrin),
                         program_case_name);

// 300 keystrokes typed 5 ms apart: all 600 reports, in the order typed.
TEST_F(ProgramTest, KavrinReportsEveryKeyOfABurst)
{
    start(kavrin, options_for());
    // The burst starts once kavrin has reported a first key, i.e. once its loop
    // takes in events: whatever is typed before its first pass waits in the X
    // connection and would reach SDL's queue of 128 events all at once.
    tap_key(XK_q);
    ASSERT_TRUE(wait_until(
        [&] { return key_lines(read_file(program.stdout_path)).size() >= 2; }, patience(10s)))
        << "no report of the first key";
    std::vector<std::string> expected = {down_line(XK_q), up_line(XK_q)};
    const unsigned long keys[] = {XK_a, XK_s, XK_d, XK_f, XK_j, XK_k, XK_l, XK_2, XK_3, XK_0};
    for (int i = 0; i < 300; ++i) {
        const unsigned long k = keys[static_cast<size_t>(i) % std::size(keys)];
        tap_key(k);
        expected.push_back(down_line(k));
        expected.push_back(up_line(k));
        std::this_thread::sleep_for(5ms);
        // An emulated kavrin may take half a second over a pass (sdl12-compat
        // under qemu), in which 5 ms typing would queue more than SDL's 128
        // events: there the burst comes in runs of 30 keystrokes, each typed
        // once the one before it is reported.
        if (emulated() && (i + 1) % 30 == 0) {
            ASSERT_TRUE(wait_until(
                [&] { return key_lines(read_file(program.stdout_path)).size() >= expected.size(); },
                patience(20s)))
                << key_lines(read_file(program.stdout_path)).size() << " reports of "
                << expected.size();
        }
    }
    ASSERT_TRUE(wait_until(
        [&] { return key_lines(read_file(program.stdout_path)).size() >= expected.size(); },
        patience(20s)))
        << key_lines(read_file(program.stdout_path)).size() << " reports of " << expected.size();
    tap_key(XK_Escape);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    auto got = key_lines(read_file(program.stdout_path));
    ASSERT_GT(got.size(), expected.size()) << "no report of Escape";
    // Escape's own report (SDL's code 27) follows the burst.
    EXPECT_EQ(got[expected.size()], "Evento KEY DOWN. Tecla=27");
    got.resize(expected.size());
    EXPECT_TRUE(got == expected) << first_difference(got, expected);
    EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo" + eol());
}

} // namespace
