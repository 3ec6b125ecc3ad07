// The fixture of ostrel's end-to-end tests.
#include "ostrel_fixture.h"

#include <X11/keysym.h>

#include <fstream>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

// The order matters: stretch::note is an index into this list, write_tune takes notes from its
// front, and is_whole_tune expects 0, 1, 2 in turn. Neighbours are about a third apart in pitch
// (440 / 330 = 1.33), far outside the 4% within which a window is given a note's name.
const std::vector<double> tune_notes = {330, 440, 587, 784};


size_t frames_of(double seconds)
{
    // The cast drops a fraction of a frame. At 22050 Hz, 0.3 s is 6615 frames and 0.4 s is 8820.
    return static_cast<size_t>(seconds * recorded_rate());
}

void OstrelTest::SetUp()
{
    EndToEndTest::SetUp();
    capture = dir + "/capture.raw";
}

launch_options OstrelTest::audio_options() const
{
    launch_options options;
    options.cwd = dir;
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
    // A video driver set in the tests' own environment would otherwise be inherited by ostrel.
    options.unset_env = {"SDL_VIDEODRIVER"};
    return options;
}

void OstrelTest::start(const launch_options &options)
{
    start_program(ostrel_path(), options);
}

size_t stop_allowance()
{
    return recorded_frames(3 * size_t{4096});
}

size_t end_of(const std::vector<stretch> &play)
{
    // An empty play ends at 0, since back() may not be called on an empty vector.
    return play.empty() ? 0 : play.back().start_frame + play.back().frames;
}

void OstrelTest::write_tune(const std::string &name, size_t notes, double seconds_per_note)
{
    // notes may be at most tune_notes.size(), as the range is not checked. A failed ASSERT returns
    // from this method alone, so the caller carries on unless it looks for a fatal failure.
    ASSERT_TRUE(make_tune(dir + "/" + name,
                          {tune_notes.begin(), tune_notes.begin() + static_cast<long>(notes)},
                          seconds_per_note))
        << "sox could not write the fixture";
}

std::vector<stretch> OstrelTest::heard() const
{
    // The whole capture is read again at each call, so a caller that polls sees what has been
    // recorded since.
    return stretches(read_capture(capture), tune_notes, recorded_rate(), window_frames);
}

bool OstrelTest::record_for(double seconds) const
{
    // The target is fixed before the wait starts. Frames count whatever they hold, silence
    // included.
    const size_t target = capture_frames(capture) + frames_of(seconds);
    return wait_until([&] { return capture_frames(capture) >= target; }, patience(15s));
}

bool OstrelTest::wait_for_sound() const
{
    return wait_until([&] { return !sounding(heard()).empty(); }, patience(10s));
}

bool OstrelTest::wait_for_plays(size_t count, double quiet) const
{
    return wait_until(
        [&] {
            const auto all = heard();
            size_t plays = 0;
            // A play begins at a sound that is first or follows silence, so "n0, n1, n2, silence,
            // n0" counts as two plays, not four. An unknown sound counts as sound too.
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i].note != silence && (i == 0 || all[i - 1].note == silence))
                    ++plays;
            // count must be at least 1: the first test then makes sure that all is not empty
            // before back() is called.
            return plays >= count && all.back().note == silence &&
                   all.back().frames >= frames_of(quiet);
        },
        patience(20s));
}

void OstrelTest::play_to_the_end_twice()
{
    tap_key(XK_m);
    // The quiet stretch shows that the tune is over. An M typed while it still played would stop
    // it instead of starting the second play.
    ASSERT_TRUE(wait_for_plays(1, 0.4)) << describe(heard());
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_plays(2, 0.4)) << describe(heard());

    const auto plays = plays_in(heard());
    // The wait was for two plays or more; this refuses a third, and keeps the indexes below in
    // range.
    ASSERT_EQ(plays.size(), 2u) << describe(heard());
    EXPECT_TRUE(is_whole_tune(plays[0], 3, 0.3)) << describe(heard());
    EXPECT_TRUE(is_whole_tune(plays[1], 3, 0.3)) << describe(heard());
}

// How many times the process's main thread has been put on a processor: the
// last of the three counts in its schedstat.
static unsigned long long runs_of_main_thread(pid_t pid)
{
    // A process's main thread has the process's own id, hence the same number twice.
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    std::ifstream in(path);
    unsigned long long on_cpu_ns = 0, waiting_ns = 0, runs = 0;
    if (!(in >> on_cpu_ns >> waiting_ns >> runs))
        throw std::runtime_error("cannot read " + path);
    return runs;
}

// Whether the thread is asleep in a timed wait, as ostrel's loop waits
// between passes: SDL_Delay's nanosleep, or the select with which Wine sleeps.
// Its system call's number is the first word of /proc/PID/task/PID/syscall
// ("running" while it runs); these are amd64's, where the tests run.
static bool in_timed_sleep(pid_t pid)
{
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall";
    std::ifstream in(path);
    std::string call;
    if (!(in >> call))
        throw std::runtime_error("cannot read " + path);
    return call == "35" || call == "230" || call == "23" || call == "270";
}

// A key typed by tap_key is in ostrel's connection by then: the X server has
// answered the round trip of its release, which it read after the press.
bool OstrelTest::wait_for_a_pass() const
{
    unsigned long long asleep_at = 0;
    bool seen_asleep = false, seen_awake = false;
    return wait_until(
        [&] {
            if (!seen_asleep) {
                seen_asleep = in_timed_sleep(program.pid);
                // Taken after the sleep was seen: if the thread woke in between, that run is
                // already counted and a later one is waited for, so the pass seen is never shorter
                // than a whole one.
                asleep_at = runs_of_main_thread(program.pid);
                return false;
            }
            if (!seen_awake) {
                // The count shows a wake-up even when the thread woke and slept again between two
                // polls, which looking at its state alone would miss.
                seen_awake = runs_of_main_thread(program.pid) != asleep_at;
                return false;
            }
            return in_timed_sleep(program.pid);
        },
        patience(20s));
}

size_t OstrelTest::press_to_stop()
{
    key_down(XK_m);
    // Read once key_down has returned, so that a run made before the press is not taken for the
    // one that could see it.
    const auto runs = runs_of_main_thread(program.pid);
    // Looked at every millisecond: the disk driver plays some nine times as
    // fast as a sound card. The capture is read once the run is seen, a
    // moment late by this thread's own wait.
    const auto deadline = std::chrono::steady_clock::now() + patience(10s);
    while (runs_of_main_thread(program.pid) == runs && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const size_t at_stop = capture_frames(capture);
    key_up(XK_m);
    return at_stop;
}

::testing::AssertionResult OstrelTest::stops_at_once(size_t at_stop, double seconds,
                                                     size_t queued) const
{
    // Recording goes on first, so that a piece that failed to stop, or started again, has time to
    // show in the capture.
    if (!record_for(seconds))
        return ::testing::AssertionFailure() << "the recording stopped growing";
    const auto all = heard();
    const auto plays = plays_in(all);
    if (plays.size() != 1)
        return ::testing::AssertionFailure() << plays.size() << " plays: " << describe(all);
    // With at_stop at 30000 and nothing queued, sound may last until frame 30000 +
    // stop_allowance().
    if (end_of(plays[0]) > at_stop + queued + stop_allowance())
        return ::testing::AssertionFailure()
               << "sound until frame " << end_of(plays[0]) << ", the press at " << at_stop
               << " with " << queued << " frames queued: " << describe(all);
    if (all.back().note != silence)
        return ::testing::AssertionFailure() << "no silence at the end: " << describe(all);
    return ::testing::AssertionSuccess();
}

std::string OstrelTest::program_stderr() const
{
    return without_disk_audio_notice(read_file(program.stderr_path), capture);
}

void OstrelTest::expect_no_output() const
{
    EXPECT_EQ(read_file(program.stdout_path), "");
    EXPECT_EQ(program_stderr(), "");
}

std::vector<std::vector<stretch>> plays_in(const std::vector<stretch> &all)
{
    std::vector<std::vector<stretch>> plays;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].note == silence)
            continue;
        if (i == 0 || all[i - 1].note == silence)
            plays.emplace_back();
        // back() exists here: the first sound of a recording, or after a silence, has just opened
        // a play.
        plays.back().push_back(all[i]);
    }
    return plays;
}

::testing::AssertionResult is_whole_tune(const std::vector<stretch> &play, size_t notes,
                                         double seconds_per_note)
{
    const size_t expected = frames_of(seconds_per_note);
    if (play.size() != notes)
        return ::testing::AssertionFailure() << "the play has " << play.size() << " notes";
    for (size_t i = 0; i < notes; ++i) {
        if (play[i].note != static_cast<int>(i))
            return ::testing::AssertionFailure() << "note " << i << " is n" << play[i].note;
        const size_t got = play[i].frames;
        // The slack is added on both sides because the sizes are unsigned and a subtraction could
        // wrap. For 6615 expected frames and a slack of 2048, lengths from 4567 to 8663 pass.
        if (got + length_slack < expected || got > expected + length_slack)
            return ::testing::AssertionFailure()
                   << "note " << i << " lasts " << got << " frames, not " << expected;
    }
    return ::testing::AssertionSuccess();
}
