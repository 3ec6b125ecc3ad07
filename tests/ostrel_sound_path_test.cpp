// ostrel's sound on each of the paths it can take: SDL's disk audio driver,
// which writes the mixed sound to the capture file as fast as it is made, and
// a real sound server, a private PulseAudio started for the test, ostrel on
// SDL's pulse driver and what it plays recorded from the null sink's monitor
// with parec. Unlike the disk driver, the server takes the sound at a device's
// pace and holds a buffer of its own, which still plays after a stop.
// (The server's absence is one of ostrel's start failures, in ostrel_test.cpp.)
#include "music_name.h"
#include "ostrel_fixture.h"
#include "pulse.h"
#include "target.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <tuple>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Reads the recording in reads of about this length: short enough that
// waiting for a sound costs little, long enough for a loaded machine.
constexpr int recording_latency_ms = 20;

enum class sound_path { disk, pulse };

void PrintTo(sound_path path, std::ostream *out)
{
    *out << (path == sound_path::disk ? "disk" : "pulse");
}

std::string name_of(sound_path path)
{
    return testing::PrintToString(path);
}

// ostrel with its sound on the path that the test chooses: for the server,
// one started and recorded before each test.
class OstrelSoundTest : public OstrelTest {
protected:
    pulse_server server;
    pulse_recording recording;

    virtual sound_path chosen_path() const = 0;

    void SetUp() override
    {
        OstrelTest::SetUp();
        if (chosen_path() != sound_path::pulse)
            return;
        if (const std::string why = why_no_pulse_server_reaches(); !why.empty())
            GTEST_SKIP() << why;
        server = start_pulse_server(dir);
        start_recording(recording, server, capture, recorded_rate(), recording_latency_ms);
    }

    void TearDown() override
    {
        kill_program(program);
        stop_recording(recording);
        stop_pulse_server(server);
        OstrelTest::TearDown();
    }

    // The options to start ostrel with on this path.
    launch_options sound_options() const
    {
        launch_options options = audio_options();
        if (chosen_path() == sound_path::pulse) {
            options.env = pulse_client_env(server);
            options.env["SDL_AUDIODRIVER"] = "pulse";
        }
        return options;
    }

    // What the path still plays after a stop, as recorded frames: nothing on
    // the disk driver; on the server, what it holds ahead of the sink. Asked
    // while the piece plays.
    size_t queued_after_stop() const
    {
        if (chosen_path() == sound_path::disk)
            return 0;
        std::optional<stream_latency> latency;
        wait_until([&] { return (latency = playback_latency(server)).has_value(); }, patience(5s));
        EXPECT_TRUE(latency.has_value()) << "pactl shows no playback stream";
        return latency ? frames_of((latency->buffer_ms + latency->sink_ms) / 1000) : 0;
    }
};

class OstrelSoundPathTest : public OstrelSoundTest,
                            public testing::WithParamInterface<sound_path> {
protected:
    sound_path chosen_path() const override { return GetParam(); }
};

const auto sound_paths = testing::Values(sound_path::disk, sound_path::pulse);

std::string sound_path_name(const testing::TestParamInfo<sound_path> &info)
{
    return name_of(info.param);
}

// Command-line arguments, which ostrel takes no notice of.
struct argument_list {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const argument_list &list, std::ostream *out) { *out << list.name; }

class OstrelArgumentsTest
    : public OstrelSoundTest,
      public testing::WithParamInterface<std::tuple<sound_path, argument_list>> {
protected:
    sound_path chosen_path() const override { return std::get<0>(GetParam()); }
};

// The first press starts the piece at its first note, played whole; the
// second brings silence at once, or once what the server had queued has
// played out; and command-line arguments change none of it.
TEST_P(OstrelArgumentsTest, FirstPressPlaysFromTheStartAndSecondPressSilences)
{
    write_tune(music_file_name, 4, 1.0);
    launch_options options = sound_options();
    options.args = std::get<1>(GetParam()).args;
    start(options);
    ASSERT_TRUE(record_for(0.3));
    EXPECT_TRUE(sounding(heard()).empty()) << "sound before any press: " << describe(heard());

    tap_key(XK_m);
    ASSERT_TRUE(wait_for_sound()) << "no sound after M: " << describe(heard());
    // Into the second note: the first has been heard whole.
    ASSERT_TRUE(wait_until([&] { return sounding(heard()).size() >= 2; }, patience(10s)))
        << describe(heard());
    const size_t queued = queued_after_stop();
    tap_key(XK_m);
    const size_t at_stop = capture_frames(capture);
    EXPECT_TRUE(stops_at_once(
        at_stop, 1.0 + static_cast<double>(queued + stop_allowance()) / recorded_rate(), queued));

    const auto all = heard();
    const auto plays = plays_in(all);
    ASSERT_EQ(plays.size(), 1u) << describe(all);
    ASSERT_GE(plays[0].size(), 2u) << describe(all);
    EXPECT_EQ(plays[0][0].note, 0) << describe(all);
    EXPECT_GE(plays[0][0].frames + length_slack, frames_of(1.0)) << describe(all);
    EXPECT_EQ(plays[0][1].note, 1) << describe(all);
    EXPECT_GE(all.back().frames, frames_of(0.9)) << describe(all);

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    expect_no_output();
}

INSTANTIATE_TEST_SUITE_P(
    SoundPaths, OstrelArgumentsTest,
    testing::Combine(sound_paths,
                     testing::Values(argument_list{"no_arguments", {}},
                                     argument_list{"help", {"--help"}},
                                     argument_list{"other_arguments", {"-q", "other.ogg", "x y"}})),
    [](const testing::TestParamInfo<std::tuple<sound_path, argument_list>> &test) {
        return name_of(std::get<0>(test.param)) + "_" + std::get<1>(test.param).name;
    });

// A piece that plays to its end is released: the next press plays it again,
// whole and from the beginning.
TEST_P(OstrelSoundPathTest, PieceThatEndsByItselfPlaysAgainFromTheStart)
{
    write_tune(music_file_name, 3, 0.3);
    start(sound_options());
    play_to_the_end_twice();
    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    expect_no_output();
}

// Closing the window, idle or while the piece plays, ends the program with
// status 0 and no output.
TEST_P(OstrelSoundPathTest, ClosingTheWindowEndsWithStatusZero)
{
    write_tune(music_file_name, 4, 1.0);
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "while playing" : "idle");
        watch_window_mapping();
        start(sound_options());
        EXPECT_EQ(windows_mapped(), maps_for_one_plain_window());
        if (playing) {
            tap_key(XK_m);
            ASSERT_TRUE(wait_for_sound()) << describe(heard());
        }
        request_close(window);
        EXPECT_EQ(wait_exit(program, patience(5s)), 0);
        expect_no_output();
        ASSERT_TRUE(wait_until([] { return wait_for_window(0ms) == no_window; }, patience(5s)));
    }
}

INSTANTIATE_TEST_SUITE_P(SoundPaths, OstrelSoundPathTest, sound_paths, sound_path_name);

// ostrel on the server alone, for what only a server can do.
class OstrelPulseTest : public OstrelSoundTest {
protected:
    sound_path chosen_path() const override { return sound_path::pulse; }
};

// What the program does with its music file, seen through inotify: a start
// opens it, a stop closes it.
struct file_watch {
    int fd = -1;
    int opens = 0, closes = 0;

    explicit file_watch(const std::string &dir)
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0 && inotify_add_watch(fd, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
            close(fd);
            fd = -1;
        }
    }
    file_watch(const file_watch &) = delete;
    file_watch &operator=(const file_watch &) = delete;
    ~file_watch()
    {
        if (fd >= 0)
            close(fd);
    }

    void take_in()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->len && strcmp(e->name, music_file_name) == 0) {
                    opens += (e->mask & IN_OPEN) ? 1 : 0;
                    closes += (e->mask & IN_CLOSE_NOWRITE) ? 1 : 0;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
};

// The server dies while the piece plays: the program goes on answering M,
// each press starting or stopping the piece in turn, and closes as usual.
TEST_F(OstrelPulseTest, ServerKilledWhilePlayingLeavesTheProgramAnswering)
{
    write_tune(music_file_name, 4, 3.0);
    start(sound_options());
    file_watch watch(dir);
    ASSERT_GE(watch.fd, 0) << "inotify: " << strerror(errno);
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_sound()) << describe(heard());
    watch.take_in();
    ASSERT_EQ(watch.opens, 1);

    kill_pulse_server(server);
    ASSERT_TRUE(wait_until([&] { return recording.ended.load(); }, patience(5s)));

    bool loaded = true;
    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1) + " after the server died");
        const int opens = watch.opens, closes = watch.closes;
        tap_key(XK_m);
        ASSERT_TRUE(wait_until(
            [&] {
                watch.take_in();
                return watch.opens != opens || watch.closes != closes;
            },
            patience(5s)))
            << "the press was not answered";
        // A stop closes the file; a start opens it (and may close and reopen
        // it while the loader looks at it): it ends open.
        if (loaded) {
            EXPECT_EQ(watch.opens, opens) << "a press meant to stop the piece started it";
        } else {
            EXPECT_GT(watch.opens, opens);
        }
        loaded = !loaded;
    }

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    expect_no_output();
}

} // namespace
