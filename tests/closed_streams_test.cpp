// Both programs started with a standard stream closed, as launchers and
// service managers may start them: they run and end as usual, and what they
// would have written on a closed stream is lost, not sent into the X
// connection that would otherwise take the stream's number.
#include "kavrin_fixture.h"
#include "music_name.h"
#include "ostrel_fixture.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct closed_streams {
    const char *name;
    std::vector<int> fds;
    bool closed(int fd) const { return std::find(fds.begin(), fds.end(), fd) != fds.end(); }
};

void PrintTo(const closed_streams &c, std::ostream *out) { *out << c.name; }

const closed_streams cases[] = {
    {"Stdout", {STDOUT_FILENO}},
    {"Stderr", {STDERR_FILENO}},
    {"StdoutAndStderr", {STDOUT_FILENO, STDERR_FILENO}},
    {"Stdin", {STDIN_FILENO}},
};

std::string case_name(const testing::TestParamInfo<closed_streams> &param)
{
    return param.param.name;
}

class KavrinClosedStreamTest : public KavrinTest,
                               public testing::WithParamInterface<closed_streams> {};

// Keys, the held 1 and Escape: reported where the stream is open, and Escape
// ends the program with status 0.
TEST_P(KavrinClosedStreamTest, RunsAndQuitsAsUsual)
{
    const closed_streams &c = GetParam();
    launch_options options = kavrin_options();
    options.closed_fds = c.fds;
    start(options);

    tap_key(XK_a);
    key_down(XK_1);
    if (!c.closed(STDOUT_FILENO)) {
        ASSERT_TRUE(wait_until(
            [&] {
                const auto lines = out_lines();
                return std::count(lines.begin(), lines.end(), held_line) >= 3;
            },
            patience(10s)))
            << read_file(program.stdout_path);
    }
    key_up(XK_1);
    tap_key(XK_Escape);
    ASSERT_EQ(wait_exit(program, patience(5s)), 0);

    if (!c.closed(STDOUT_FILENO)) {
        std::vector<std::string> keys;
        for (const std::string &line : out_lines())
            if (line != held_line && !is_motion(line))
                keys.push_back(line);
        const std::vector<std::string> expected = {down_line(97), up_line(97), down_line(49),
                                                   up_line(49), down_line(27)};
        ASSERT_GE(keys.size(), expected.size()) << testing::PrintToString(keys);
        keys.resize(expected.size());
        EXPECT_EQ(keys, expected);
    }
    if (!c.closed(STDERR_FILENO)) {
        EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo" + eol());
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, KavrinClosedStreamTest, testing::ValuesIn(cases), case_name);

class OstrelClosedStreamTest : public OstrelTest,
                               public testing::WithParamInterface<closed_streams> {};

// M starts the piece and M stops it, and closing the window ends the program
// with status 0. (SDL's disk audio driver announces itself on standard error:
// the line that would land in the X connection.)
TEST_P(OstrelClosedStreamTest, TogglesTheMusicAndClosesAsUsual)
{
    const closed_streams &c = GetParam();
    write_tune(music_file_name, 4, 1.0);
    launch_options options = audio_options();
    options.closed_fds = c.fds;
    start(options);

    tap_key(XK_m);
    ASSERT_TRUE(wait_for_sound()) << "no sound after M: " << describe(heard());
    EXPECT_EQ(sounding(heard()).front().note, 0) << describe(heard());
    tap_key(XK_m);
    EXPECT_TRUE(stops_at_once(capture_frames(capture), 1.0));

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    if (!c.closed(STDOUT_FILENO)) {
        EXPECT_EQ(read_file(program.stdout_path), "");
    }
    if (!c.closed(STDERR_FILENO)) {
        EXPECT_EQ(program_stderr(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, OstrelClosedStreamTest, testing::ValuesIn(cases), case_name);

} // namespace
