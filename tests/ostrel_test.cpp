// ostrel end to end: the real program in Xvfb, keys through XTEST, and the
// sound it makes recorded by SDL's disk audio driver. The cases that run on a
// real sound server too are in ostrel_sound_path_test.cpp.
#include "music_name.h"
#include "ostrel_fixture.h"
#include "project_files.h"
#include "pulse.h"
#include "sdl_reason.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace std::chrono_literals;

namespace {

class OstrelQuickPressesTest : public OstrelTest, public testing::WithParamInterface<int> {};

// Start, stop and start again in quick succession: the last start plays
// through to its end, and nothing plays after it.
TEST_P(OstrelQuickPressesTest, LastStartPlaysThrough)
{
    write_tune(music_file_name, 3, 0.4);
    start();
    const auto gap = std::chrono::milliseconds(GetParam());
    for (int i = 0; i < 3; ++i) {
        if (i)
            std::this_thread::sleep_for(gap);
        tap_key(XK_m);
    }
    ASSERT_TRUE(wait_for_plays(1, 0.6)) << describe(heard());
    ASSERT_TRUE(record_for(0.5));

    const auto all = heard();
    const auto plays = plays_in(all);
    ASSERT_FALSE(plays.empty());
    auto last = plays.back();
    ASSERT_GE(last.size(), 3u) << describe(all);
    // A stopped first start may run straight into the restart's first note.
    const std::vector<stretch> tail(last.end() - 3, last.end());
    std::vector<stretch> whole = tail;
    whole[0].frames = std::min(whole[0].frames, frames_of(0.4));
    EXPECT_TRUE(is_whole_tune(whole, 3, 0.4)) << describe(all);
    EXPECT_GE(tail[0].frames + length_slack, frames_of(0.4)) << describe(all);
    EXPECT_EQ(all.back().note, silence);
    expect_no_output();
}

// 5 ms: the three presses reach the program in one pass; 80 ms: each in its
// own. Closer than 2 ms, SDL 1.2 would take a release and the next press of
// the same key for the keyboard's auto-repeat and drop both.
INSTANTIATE_TEST_SUITE_P(Gaps, OstrelQuickPressesTest, testing::Values(5, 80));

// Without the music file a press plays and prints nothing; once the file is in
// place, the next press plays it.
TEST_F(OstrelTest, AbsentFileIsSilentUntilPutInPlace)
{
    write_tune("later.ogg", 3, 0.3);
    start();
    tap_key(XK_m);
    ASSERT_TRUE(record_for(1.0));
    EXPECT_TRUE(sounding(heard()).empty()) << describe(heard());
    EXPECT_TRUE(is_running(program));

    std::filesystem::rename(dir + "/later.ogg", dir + "/" + music_file_name);
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_plays(1, 0.3)) << describe(heard());
    const auto plays = plays_in(heard());
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(is_whole_tune(plays[0], 3, 0.3)) << describe(heard());
    expect_no_output();
}

// Shift+M starts and stops the piece just as M does.
TEST_F(OstrelTest, ShiftMActsLikeM)
{
    write_tune(music_file_name, 4, 1.0);
    start();
    key_down(XK_Shift_L);
    tap_key(XK_m);
    key_up(XK_Shift_L);
    ASSERT_TRUE(wait_for_sound()) << describe(heard());
    EXPECT_EQ(sounding(heard()).front().note, 0);

    key_down(XK_Shift_L);
    tap_key(XK_m);
    key_up(XK_Shift_L);
    const size_t at_stop = capture_frames(capture);
    ASSERT_TRUE(record_for(1.0));
    const auto plays = plays_in(heard());
    ASSERT_EQ(plays.size(), 1u) << describe(heard());
    EXPECT_LE(end_of(plays[0]), at_stop + stop_allowance()) << describe(heard());
    expect_no_output();
}

// Every other key (Escape and q included), releasing M, mouse motion and
// clicks neither start, stop nor end anything, and print nothing.
TEST_F(OstrelTest, OtherInputDoesNothing)
{
    write_tune(music_file_name, 3, 0.5);
    start();
    const unsigned long other_keys[] = {XK_Escape, XK_q, XK_a, XK_n, XK_space,
                                        XK_Return, XK_1,  XK_F1, XK_Left};
    const auto other_input = [&] {
        for (const unsigned long k : other_keys)
            tap_key(k);
        move_pointer(window, 10, 10);
        move_pointer(window, 300, 200);
        for (unsigned int button = 1; button <= 3; ++button)
            click_button(button);
    };

    other_input();
    ASSERT_TRUE(record_for(0.6));
    EXPECT_TRUE(sounding(heard()).empty()) << describe(heard());
    ASSERT_TRUE(is_running(program));

    key_down(XK_m);
    ASSERT_TRUE(wait_for_sound());
    key_up(XK_m);
    other_input();
    ASSERT_TRUE(wait_for_plays(1, 0.4)) << describe(heard());
    const auto plays = plays_in(heard());
    ASSERT_EQ(plays.size(), 1u) << describe(heard());
    EXPECT_TRUE(is_whole_tune(plays[0], 3, 0.5)) << describe(heard());

    EXPECT_TRUE(is_running(program));
    expect_no_output();
}

// How ostrel fails to start: each way with its message, on the stream and in
// the words the program's page gives, and its status; no window is ever shown
// (where SDL's video starts at all).
enum class failure { no_audio_device, no_sound_server, no_video, unopenable_window };

struct start_failure {
    const char *name;
    failure what;
    int status;
};

void PrintTo(const start_failure &f, std::ostream *out) { *out << f.name; }

class OstrelStartFailureTest : public OstrelTest, public testing::WithParamInterface<start_failure> {
protected:
    // A copy of ostrel in the test's folder that loads the interposer: there
    // is no LD_PRELOAD on Windows, but a program loads the SDL.dll in its own
    // folder, so the copy gets the interposer there, with the real SDL beside
    // it as SDL_real.dll.
    std::string ostrel_with_interposer_dll() const
    {
        namespace fs = std::filesystem;
        const fs::path interposer = fail_set_video_mode_path();
        for (const auto &entry : fs::directory_iterator(fs::path(ostrel_path()).parent_path()))
            if (entry.path().extension() == ".dll" || entry.path().extension() == ".exe")
                fs::copy_file(entry.path(), dir / entry.path().filename());
        fs::copy_file(interposer, dir + "/SDL.dll", fs::copy_options::overwrite_existing);
        fs::copy_file(interposer.parent_path() / "SDL_real.dll", dir + "/SDL_real.dll");
        return dir + "/" + fs::path(ostrel_path()).filename().string();
    }
};

TEST_P(OstrelStartFailureTest, EndsWithItsMessageAndStatus)
{
    launch_options options = audio_options();
    std::string ostrel = ostrel_path();
    std::string out, err;
    bool video_starts = true;
    std::chrono::milliseconds limit = patience(10s);
    std::optional<preload_link> interposer;
    switch (GetParam().what) {
    case failure::no_audio_device:
        // No usable audio device: one line on standard output.
        write_tune(music_file_name, 1, 0.3);
        options.env["SDL_AUDIODRIVER"] = "no_such_audio_driver";
        out = "Unable to open audio!" + eol();
        break;
    case failure::no_sound_server: {
        // The sound server is not there: as no audio device.
        if (const std::string why = why_no_pulse_server_reaches(); !why.empty())
            GTEST_SKIP() << why;
        write_tune(music_file_name, 1, 0.3);
        options.env = pulse_client_env(absent_pulse_server(dir + "/nothing"));
        options.env["SDL_AUDIODRIVER"] = "pulse";
        limit = 10s;
        out = "Unable to open audio!\n";
        break;
    }
    case failure::no_video: {
        // SDL cannot start its video but the mixer opens: the reason SDL gave
        // at the failure.
        const std::string reason = sdl_init_reason("no_such_video_driver");
        ASSERT_NE(reason, "");
        options.env["SDL_VIDEODRIVER"] = "no_such_video_driver";
        err = "Unable to initialize SDL: " + reason + eol();
        video_starts = false;
        break;
    }
    case failure::unopenable_window:
        // The window cannot be opened: SDL's reason.
        if (on_windows())
            ostrel = ostrel_with_interposer_dll();
        else
            options.env["LD_PRELOAD"] = interposer.emplace(fail_set_video_mode_path()).path();
        err = "Unable to open window: test interposer refuses the video mode" + eol();
        break;
    }
    if (video_starts)
        watch_window_mapping();
    program = launch(ostrel, dir, options);
    EXPECT_EQ(wait_exit(program, limit), GetParam().status);
    if (video_starts) {
        EXPECT_EQ(windows_mapped(), 0);
    }
    EXPECT_EQ(read_file(program.stdout_path), out);
    if (err.empty()) {
        EXPECT_EQ(read_file(program.stderr_path), "");
    } else {
        EXPECT_EQ(program_stderr(), err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartFailures, OstrelStartFailureTest,
    testing::Values(start_failure{"NoAudioDevice", failure::no_audio_device, 1},
                    start_failure{"NoSoundServer", failure::no_sound_server, 1},
                    start_failure{"NoVideo", failure::no_video, 2},
                    start_failure{"UnopenableWindow", failure::unopenable_window, 3}),
    [](const testing::TestParamInfo<start_failure> &f) { return std::string(f.param.name); });

// The sample that the run command plays is a real, playable Ogg Vorbis file.
TEST_F(OstrelTest, ShippedSamplePlays)
{
    std::filesystem::copy_file(project_file("music/") + music_file_name, dir + "/" + music_file_name);
    start();
    tap_key(XK_m);
    // A second of it, from when it is first heard.
    ASSERT_TRUE(wait_for_sound());
    ASSERT_TRUE(record_for(1.0));
    const auto samples = read_capture(capture);
    const size_t tail = frames_of(1.0);
    ASSERT_GE(samples.size(), tail);
    EXPECT_GT(rms(&samples[samples.size() - tail], tail), 1000.0);
    expect_no_output();
}

// A 30-minute piece streams: memory stays flat while it plays, far below what
// the decoded piece would take (about 300 MB), and a press stops it at once.
TEST_F(OstrelTest, ThirtyMinutePieceStreamsAndStopsAtOnce)
{
    // One note (440 Hz, tune_notes[1]), mono, so that sox makes it in seconds.
    ASSERT_TRUE(make_tune(dir + "/" + music_file_name, {440.0}, 30 * 60.0, capture_rate, 1));
    launch_options options = audio_options();
    // The disk driver writes a 186 ms buffer every 20 ms: nine times as fast
    // as a sound card, so that a minute of the piece plays in a few seconds.
    // An emulated ostrel is not asked to decode that fast: every 60 ms, three
    // times as fast.
    for (const auto &[name, value] : disk_audio_pace(emulated() ? 60 : 20, 186))
        options.env[name] = value;
    start(options);
    ASSERT_TRUE(record_for(0.5));
    // The idle size is taken once it has settled: on sdl12-compat Mesa draws
    // the window's first frame, and under an emulator it goes on growing the
    // process for seconds after the window appears.
    long idle_kb = resident_kb(program.pid);
    ASSERT_TRUE(wait_until(
        [&] {
            std::this_thread::sleep_for(250ms);
            const long before = idle_kb;
            idle_kb = resident_kb(program.pid);
            return idle_kb - before < 256;
        },
        patience(10s)))
        << "the resident size kept growing before any press: " << idle_kb << " kB";
    ASSERT_GT(idle_kb, 0);

    tap_key(XK_m);
    ASSERT_TRUE(wait_for_sound());
    ASSERT_TRUE(record_for(5.0));
    const long early_kb = resident_kb(program.pid);
    ASSERT_TRUE(record_for(60.0));
    const long late_kb = resident_kb(program.pid);
    RecordProperty("idle_kb", std::to_string(idle_kb));
    RecordProperty("early_kb", std::to_string(early_kb));
    RecordProperty("late_kb", std::to_string(late_kb));
    EXPECT_LT(early_kb - idle_kb, 16 * 1024) << "idle " << idle_kb << " kB, playing " << early_kb;
    // Under an emulator the resident size is the emulator's too (its
    // translated code and its own heap), seen to grow by 2 MB in that minute
    // in some runs. Keeping what is decoded would add 8 MB or more here.
    const long drift_kb = emulated() ? 4 * 1024 : 1024;
    EXPECT_LT(late_kb - early_kb, drift_kb)
        << "5 s in " << early_kb << " kB, 65 s in " << late_kb;
    const auto before_stop = sounding(heard());
    ASSERT_FALSE(before_stop.empty());
    EXPECT_EQ(heard().back().note, 1) << "the piece stopped by itself: " << describe(heard());

    EXPECT_TRUE(stops_at_once(press_to_stop(), 2.0));

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    expect_no_output();
}

} // namespace
