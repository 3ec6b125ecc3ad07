// ostrel against a real sound server: a private PulseAudio started for each
// test, ostrel on SDL's pulse driver, and what it plays recorded from the null
// sink's monitor with parec. Unlike SDL's disk driver, the server takes the
// sound at a device's pace and holds a buffer of its own.
// (Its absence is one of ostrel's start failures, in ostrel_test.cpp.)
#include "ostrel_fixture.h"
#include "pulse.h"
#include "target.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Reads the recording in reads of about this length: short enough that
// waiting for a sound costs little, long enough for a loaded machine.
constexpr int recording_latency_ms = 20;

class OstrelPulseTest : public OstrelTest {
protected:
    pulse_server server;
    pulse_recording recording;

    void SetUp() override
    {
        OstrelTest::SetUp();
        if (demo_target() != "amd64")
            GTEST_SKIP() << "the sound server tier runs the programs built for this machine; "
                         << demo_target() << " programs reach no PulseAudio of the tests";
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

    launch_options pulse_options() const
    {
        launch_options options = audio_options();
        options.env = pulse_client_env(server);
        options.env["SDL_AUDIODRIVER"] = "pulse";
        return options;
    }

    // What the server holds ahead of the sink while the piece plays, as
    // recorded frames: sound already queued there still plays after a stop.
    size_t server_queue_frames() const
    {
        std::optional<stream_latency> latency;
        wait_until([&] { return (latency = playback_latency(server)).has_value(); }, 5s);
        EXPECT_TRUE(latency.has_value()) << "pactl shows no playback stream";
        return latency ? frames_of((latency->buffer_ms + latency->sink_ms) / 1000) : 0;
    }
};

// The first press starts the piece at its first note, played whole; the
// second brings silence once what the server had queued has played out.
TEST_F(OstrelPulseTest, FirstPressPlaysFromTheStartAndSecondPressSilences)
{
    write_tune("sonido.ogg", 4, 1.0);
    start(pulse_options());
    ASSERT_TRUE(record_for(0.3));
    EXPECT_TRUE(sounding(heard()).empty()) << "sound before any press: " << describe(heard());

    tap_key(XK_m);
    // Into the second note: the first has been heard whole.
    ASSERT_TRUE(wait_until([&] { return sounding(heard()).size() >= 2; }, 10s))
        << describe(heard());
    const size_t queued = server_queue_frames();
    tap_key(XK_m);
    const size_t at_stop = capture_frames(capture);
    ASSERT_TRUE(record_for(1.0 + static_cast<double>(queued + stop_allowance()) /
                                     recorded_rate()));

    const auto all = heard();
    const auto plays = plays_in(all);
    ASSERT_EQ(plays.size(), 1u) << describe(all);
    ASSERT_GE(plays[0].size(), 2u) << describe(all);
    EXPECT_EQ(plays[0][0].note, 0) << describe(all);
    EXPECT_GE(plays[0][0].frames + length_slack, frames_of(1.0)) << describe(all);
    EXPECT_EQ(plays[0][1].note, 1) << describe(all);
    EXPECT_LE(end_of(plays[0]), at_stop + queued + stop_allowance())
        << describe(all) << "; the server held " << queued << " frames";
    EXPECT_EQ(all.back().note, silence);
    EXPECT_GE(all.back().frames, frames_of(0.9)) << describe(all);

    request_close(window);
    EXPECT_EQ(wait_exit(program, 5s), 0);
    expect_no_output();
}

// A piece that plays to its end is released: the next press plays it again,
// whole and from the beginning.
TEST_F(OstrelPulseTest, PieceThatEndsByItselfPlaysAgainFromTheStart)
{
    write_tune("sonido.ogg", 3, 0.3);
    start(pulse_options());
    play_to_the_end_twice();
    request_close(window);
    EXPECT_EQ(wait_exit(program, 5s), 0);
    expect_no_output();
}

TEST_F(OstrelPulseTest, ClosingTheWindowWhilePlayingEndsWithStatusZero)
{
    write_tune("sonido.ogg", 4, 1.0);
    start(pulse_options());
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_sound()) << describe(heard());
    request_close(window);
    EXPECT_EQ(wait_exit(program, 5s), 0);
    expect_no_output();
}

// What the program does with "sonido.ogg", seen through inotify: a start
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
                if (e->len && strcmp(e->name, "sonido.ogg") == 0) {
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
    write_tune("sonido.ogg", 4, 3.0);
    start(pulse_options());
    file_watch watch(dir);
    ASSERT_GE(watch.fd, 0) << "inotify: " << strerror(errno);
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_sound()) << describe(heard());
    watch.take_in();
    ASSERT_EQ(watch.opens, 1);

    kill_pulse_server(server);
    ASSERT_TRUE(wait_until([&] { return recording.ended.load(); }, 5s));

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
            5s))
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
    EXPECT_EQ(wait_exit(program, 5s), 0);
    expect_no_output();
}

} // namespace
