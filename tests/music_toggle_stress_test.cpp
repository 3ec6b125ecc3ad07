// The music toggle under a race: ostrel's own toggle module, driven in this
// process with the real SDL_mixer, with M presses landing around the moment a
// very short piece ends by itself on the audio thread. Run it under
// AddressSanitizer (double frees) and ThreadSanitizer (data races) as well.
#include "music_name.h"
#include "music_toggle.h"
#include "pcm.h"
#include "process.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long any one phase of a cycle may take before the test calls it a hang.
constexpr auto phase_limit = std::chrono::seconds(10);

// Small buffers, so that a piece's end falls in one of many short mixer calls.
constexpr int buffer_frames = 256;
// A left sample this loud is sound; the fixtures play at half scale.
constexpr int sound_level = 1000;

// What the mixer has produced, counted on the audio thread by a post-mix tap.
// Each call of the tap comes after the music was mixed in the same locked
// mixer call, and so after the end-of-piece hook of that call.
std::atomic<uint64_t> mixed_calls{0};
std::atomic<uint64_t> mixed_frames{0};
// One past the last frame that had sound, counted from the audio's start.
std::atomic<uint64_t> sound_end{0};
// The first frame with sound at or after watch_from, or 0 while none.
std::atomic<uint64_t> watch_from{UINT64_MAX};
std::atomic<uint64_t> first_sound{0};

void tap(void *, Uint8 *stream, int len)
{
    const auto *samples = reinterpret_cast<const Sint16 *>(stream);
    const uint64_t frames = static_cast<uint64_t>(len) / 4;
    const uint64_t first = mixed_frames.load(std::memory_order_relaxed);
    const uint64_t watched = watch_from.load(std::memory_order_acquire);
    for (uint64_t i = 0; i < frames; ++i) {
        if (std::abs(static_cast<int>(samples[2 * i])) < sound_level)
            continue;
        sound_end.store(first + i + 1, std::memory_order_relaxed);
        uint64_t none = 0;
        if (first + i >= watched)
            first_sound.compare_exchange_strong(none, first + i);
    }
    mixed_frames.store(first + frames, std::memory_order_release);
    mixed_calls.fetch_add(1, std::memory_order_release);
}

SDL_KeyboardEvent m_press()
{
    SDL_KeyboardEvent key{};
    key.type = SDL_KEYDOWN;
    key.state = SDL_PRESSED;
    key.keysym.sym = SDLK_m;
    return key;
}

struct stress_case {
    const char *driver;    // SDL_AUDIODRIVER
    int piece_ms;          // the piece's length
    int cycles;
};

// How GoogleTest shows the case, as in CTest's list of tests.
void PrintTo(const stress_case &c, std::ostream *out)
{
    *out << c.driver << ", " << c.piece_ms << " ms, " << c.cycles << " cycles";
}

std::string case_name(const testing::TestParamInfo<stress_case> &info)
{
    return std::string(info.param.driver) + "_" + std::to_string(info.param.piece_ms) + "ms";
}

// Counts of what the decisive passes did, for the failure messages and to
// show that both outcomes were met.
struct outcome_counts {
    int stopped = 0;
    int restarted = 0;
    int ended_before_press = 0;   // seen ended, or released, on a pass before
    int released_on_the_pass = 0; // released by the release step of the press's pass
    int ended_but_held = 0;       // the press met a piece that had ended, not yet released
};

// Where the flat-out disk driver writes: a FIFO that a thread reads and
// throws away, so that a run of any length takes no room. SDL2's and SDL3's
// disk drivers write only to a regular file or a pipe, not to /dev/null.
struct drained_fifo {
    std::string path;
    std::thread reader;
    std::atomic<bool> opened{false};

    explicit drained_fifo(std::string p) : path(std::move(p))
    {
        if (mkfifo(path.c_str(), 0600) != 0)
            return;
        reader = std::thread([this] {
            const int fd = open(path.c_str(), O_RDONLY);
            opened = true;
            if (fd < 0)
                return;
            char buffer[65536];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            close(fd);
        });
    }
    drained_fifo(const drained_fifo &) = delete;
    drained_fifo &operator=(const drained_fifo &) = delete;

    // Once the driver has closed its end; a reader that no writer ever
    // came to (the audio did not open) is let go by an end opened here.
    ~drained_fifo()
    {
        if (!reader.joinable())
            return;
        while (!opened) {
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                close(fd);
                break;
            }
            std::this_thread::yield();
        }
        reader.join();
    }
};

class MusicToggleStressTest : public testing::TestWithParam<stress_case> {
protected:
    std::string dir;
    std::string old_cwd;
    std::unique_ptr<drained_fifo> capture;
    uint64_t piece_frames = 0;   // how long the piece sounds, measured once

    void SetUp() override
    {
        dir = make_temp_dir();
        old_cwd = std::filesystem::current_path().string();
        const stress_case c = GetParam();
        ASSERT_TRUE(make_tune(dir + "/" + music_file_name, {440.0}, c.piece_ms / 1000.0));
        std::filesystem::current_path(dir);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        capture = std::make_unique<drained_fifo>(dir + "/capture.fifo");
        ASSERT_TRUE(capture->reader.joinable()) << "cannot make the FIFO " << capture->path;
        setenv("SDL_DISKAUDIOFILE", capture->path.c_str(), 1);
        for (const auto &[name, value] : disk_audio_pace(0, 1))
            setenv(name.c_str(), value.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(capture_rate, AUDIO_S16LSB, capture_channels, buffer_frames), 0)
            << Mix_GetError();
        Mix_SetPostMix(tap, nullptr);
    }

    void TearDown() override
    {
        // Leave no piece held: a press stops one that is still loaded.
        if (music_loaded())
            on_key_event(m_press());
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        SDL_Quit();
        capture.reset();
        std::filesystem::current_path(old_cwd);
        remove_temp_dir(dir);
    }

    // Waits until the mixer has made `count` calls; false if it stalls.
    static bool wait_for_calls(uint64_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + phase_limit;
        while (mixed_calls.load(std::memory_order_acquire) < count)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        return true;
    }

    static bool past(std::chrono::steady_clock::time_point deadline)
    {
        return std::chrono::steady_clock::now() > deadline;
    }

    // One pass of ostrel's loop without a key: the release step, then the
    // state check. A piece seen ended is released by the first pass that
    // starts after the mixer has made one more call (the one that runs the
    // end-of-piece hook); `ended_at` tracks that.
    ::testing::AssertionResult quiet_pass(uint64_t &ended_at, int &passes_ended)
    {
        const uint64_t calls_before = mixed_calls.load(std::memory_order_acquire);
        release_finished_music();
        return check_state(calls_before, ended_at, passes_ended);
    }

    static ::testing::AssertionResult check_state(uint64_t calls_before, uint64_t &ended_at,
                                                  int &passes_ended)
    {
        const bool loaded = music_loaded();
        const bool playing = Mix_PlayingMusic() != 0;
        const uint64_t calls_after = mixed_calls.load(std::memory_order_acquire);
        if (!loaded && playing)
            return ::testing::AssertionFailure() << "music plays with no piece held";
        if (!loaded) {
            ended_at = 0;
            return ::testing::AssertionSuccess();
        }
        if (playing) {
            ended_at = 0;
            return ::testing::AssertionSuccess();
        }
        // Held but no longer playing: it has just ended.
        if (ended_at != 0 && calls_before > ended_at)
            return ::testing::AssertionFailure()
                   << "a finished piece is still held " << passes_ended
                   << " passes after it ended (mixer calls " << ended_at << " -> "
                   << calls_before << ")";
        if (ended_at == 0) {
            ended_at = calls_after;
            passes_ended = 0;
        }
        ++passes_ended;
        return ::testing::AssertionSuccess();
    }

    // Plays the piece once through from a press and returns how many frames
    // of it sounded.
    uint64_t measure_whole_play()
    {
        first_sound = 0;
        watch_from.store(mixed_frames.load(std::memory_order_acquire), std::memory_order_release);
        on_key_event(m_press());
        EXPECT_TRUE(music_loaded());
        uint64_t ended_at = 0;
        int passes_ended = 0;
        const auto deadline = std::chrono::steady_clock::now() + phase_limit;
        while (music_loaded() && !past(deadline)) {
            const ::testing::AssertionResult state = quiet_pass(ended_at, passes_ended);
            if (!state) {
                ADD_FAILURE() << state.message();
                return 0;
            }
            SDL_Delay(1);
        }
        EXPECT_FALSE(music_loaded()) << "the piece was never released";
        // The tap has seen every frame that the piece filled.
        EXPECT_TRUE(wait_for_calls(mixed_calls.load() + 2));
        EXPECT_NE(first_sound.load(), 0u) << "the piece made no sound";
        return sound_end.load() - first_sound.load();
    }
};

TEST_P(MusicToggleStressTest, PressesAroundTheEndOfAPieceLeaveACoherentState)
{
    const stress_case c = GetParam();
    const uint64_t expected_frames = static_cast<uint64_t>(c.piece_ms) * capture_rate / 1000;
    piece_frames = measure_whole_play();
    ASSERT_FALSE(HasFailure());
    // Vorbis may trim or pad a piece by a few milliseconds.
    ASSERT_NEAR(static_cast<double>(piece_frames), static_cast<double>(expected_frames),
                0.1 * static_cast<double>(expected_frames) + 64);

    std::mt19937 random(static_cast<unsigned>(testing::UnitTest::GetInstance()->random_seed()) +
                        static_cast<unsigned>(c.piece_ms));
    // Where the decisive press lands: up to three mixer calls either side of
    // the piece's natural end, counted in frames mixed since its start.
    // In one cycle of four the piece ends inside the press's own pass: after
    // its release step and before its press, as when the event poll between
    // them takes a while.
    std::bernoulli_distribution ends_inside_the_pass(0.25);
    std::uniform_int_distribution<int64_t> offset(-3 * int64_t{buffer_frames},
                                                  3 * int64_t{buffer_frames});
    outcome_counts counts;

    for (int cycle = 0; cycle < c.cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Start the piece with a press on a pass of its own. Its frames are
        // counted from when the press has started it: loading it takes a
        // while, in which a mixer running flat out on a busy machine can go
        // through more silent calls than the offsets below span.
        release_finished_music();
        on_key_event(m_press());
        const uint64_t start = mixed_frames.load(std::memory_order_acquire);
        ASSERT_TRUE(music_loaded()) << "a press with no piece held did not load one";

        // Quiet passes until the chosen moment.
        const int64_t target_offset =
            std::max<int64_t>(0, static_cast<int64_t>(piece_frames) + offset(random));
        const uint64_t target = start + static_cast<uint64_t>(target_offset);
        uint64_t ended_at = 0;
        int passes_ended = 0;
        const auto deadline = std::chrono::steady_clock::now() + phase_limit;
        while (mixed_frames.load(std::memory_order_acquire) < target) {
            ASSERT_FALSE(past(deadline)) << "the mixer stalled";
            ASSERT_TRUE(quiet_pass(ended_at, passes_ended));
            if (!music_loaded())
                break;   // released by a pass: the press below starts it again
        }
        if (ended_at != 0 || !music_loaded())
            ++counts.ended_before_press;

        // The decisive pass: the release step, then the press, as ostrel's
        // loop does them when M arrives on that pass.
        const bool held_before = music_loaded();
        ASSERT_TRUE(quiet_pass(ended_at, passes_ended));
        const uint64_t press_at = mixed_frames.load(std::memory_order_acquire);
        first_sound = 0;
        watch_from.store(press_at, std::memory_order_release);
        const bool held_at_press = music_loaded();
        if (held_before && !held_at_press)
            ++counts.released_on_the_pass;
        if (held_at_press && ends_inside_the_pass(random)) {
            const auto end_deadline = std::chrono::steady_clock::now() + phase_limit;
            while (Mix_PlayingMusic())
                ASSERT_FALSE(past(end_deadline)) << "the piece never ended";
        }
        if (held_at_press && !Mix_PlayingMusic())
            ++counts.ended_but_held;
        on_key_event(m_press());
        const uint64_t after_press = mixed_frames.load(std::memory_order_acquire);
        // From here on the handle is empty or holds a new piece.
        ended_at = 0;
        ASSERT_TRUE(check_state(mixed_calls.load(std::memory_order_acquire), ended_at,
                                passes_ended));

        if (held_at_press) {
            // Outcome one: stopped and released, and silent from then on.
            ASSERT_FALSE(music_loaded()) << "a press on a held piece did not release it";
            ASSERT_FALSE(Mix_PlayingMusic());
            ASSERT_TRUE(wait_for_calls(mixed_calls.load() + 2));
            // The halt holds the mixer's lock: every mixer call after it is silent.
            ASSERT_LE(sound_end.load(), after_press)
                << "sound after the press that stopped the piece";
            ++counts.stopped;
        } else {
            // Outcome two: restarted from the beginning, so it sounds whole.
            ASSERT_TRUE(music_loaded()) << "a press with no piece held did not load one";
            const auto play_deadline = std::chrono::steady_clock::now() + phase_limit;
            while (music_loaded()) {
                ASSERT_FALSE(past(play_deadline)) << "the restarted piece was never released";
                ASSERT_TRUE(quiet_pass(ended_at, passes_ended));
                SDL_Delay(0);
            }
            ASSERT_TRUE(wait_for_calls(mixed_calls.load() + 2));
            // Loading the piece takes a while, in which the mixer goes on
            // with silence: what counts is the sound from its first frame.
            ASSERT_NE(first_sound.load(), 0u) << "the restarted piece made no sound";
            const uint64_t sounded = sound_end.load() - first_sound.load();
            ASSERT_NEAR(static_cast<double>(sounded), static_cast<double>(piece_frames), 64)
                << "the restart did not play the whole piece from its start";
            ++counts.restarted;
        }
    }
    std::ostringstream summary;
    summary << counts.stopped << " stopped, " << counts.restarted << " restarted, "
            << counts.ended_before_press << " ended or released before the press's pass, "
            << counts.released_on_the_pass << " released by the press's own pass, "
            << counts.ended_but_held << " ended but still held at the press";
    RecordProperty("outcomes", summary.str());
    std::printf("%s\n", summary.str().c_str());
    // Presses that land around the end must meet both outcomes, and some the
    // piece that has just ended but is not yet released.
    EXPECT_GT(counts.stopped, 0) << summary.str();
    EXPECT_GT(counts.restarted, 0) << summary.str();
    EXPECT_GT(counts.ended_but_held, 0) << summary.str();
}

// The disk driver with no delay runs the audio thread flat out, so the end of
// the piece comes at any moment of a pass; the dummy driver paces it like a
// sound card.
INSTANTIATE_TEST_SUITE_P(Pieces, MusicToggleStressTest,
                         testing::Values(stress_case{"disk", 30, 1000},
                                         stress_case{"disk", 80, 1000},
                                         stress_case{"disk", 200, 1000},
                                         stress_case{"dummy", 30, 150},
                                         stress_case{"dummy", 120, 100}),
                         case_name);

// Sanitizer builds keep freed memory aside and map shadow memory, so their
// resident size says nothing about leaks; the leak checker speaks for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool resident_size_is_meaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool resident_size_is_meaningful = false;
#else
constexpr bool resident_size_is_meaningful = true;
#endif
#else
constexpr bool resident_size_is_meaningful = true;
#endif

class MusicToggleLongRunTest : public MusicToggleStressTest {};

// 2000 presses that start the piece, each followed once it sounds by a press
// that stops and releases it: resident memory grows by less than 1 MB from
// the 100th cycle on. Under AddressSanitizer its leak checker checks, at this
// program's exit, that every piece loaded was freed.
TEST_P(MusicToggleLongRunTest, StartStopCyclesKeepMemoryFlat)
{
    const stress_case c = GetParam();
    const int cycles = c.cycles;
    // Vorbis may trim a piece by a few milliseconds.
    const uint64_t piece_frames_at_least =
        static_cast<uint64_t>(c.piece_ms) * capture_rate / 1000 * 9 / 10;
    // The flat-out mixer can play the whole piece while this thread waits
    // for a processor on a busy machine; the piece then ends by itself and
    // the stop press finds nothing held and starts it again. Such a cycle
    // says nothing of the stop, and is done again, a few times at most.
    const int most_redone = cycles / 20;
    int redone = 0;
    long kb_at_100 = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        first_sound = 0;
        const uint64_t start = mixed_frames.load(std::memory_order_acquire);
        watch_from.store(start, std::memory_order_release);
        release_finished_music();
        on_key_event(m_press());
        ASSERT_TRUE(music_loaded());
        const auto deadline = std::chrono::steady_clock::now() + phase_limit;
        while (first_sound.load() == 0)
            ASSERT_FALSE(past(deadline)) << "the piece made no sound";
        release_finished_music();
        on_key_event(m_press());
        const uint64_t mixed = mixed_frames.load(std::memory_order_acquire) - start;
        if (music_loaded() && mixed >= piece_frames_at_least) {
            ASSERT_LT(redone, most_redone)
                << "the piece ended by itself before the stop press in " << redone + 1
                << " cycles: this machine is too busy for the test";
            ++redone;
            on_key_event(m_press());
            ASSERT_FALSE(music_loaded());
            --cycle;
            continue;
        }
        ASSERT_FALSE(music_loaded()) << mixed << " frames mixed since the start press";
        ASSERT_FALSE(Mix_PlayingMusic());
        if (cycle == 100)
            kb_at_100 = resident_kb(getpid());
    }
    std::printf("%d cycles done again: the piece ended by itself before the stop press\n",
                redone);
    const long kb_at_end = resident_kb(getpid());
    RecordProperty("resident_kb_at_100", std::to_string(kb_at_100));
    RecordProperty("resident_kb_at_2000", std::to_string(kb_at_end));
    std::printf("resident memory: %ld kB at cycle 100, %ld kB at cycle %d\n", kb_at_100,
                kb_at_end, cycles);
    if (resident_size_is_meaningful) {
        EXPECT_LT(kb_at_end - kb_at_100, 1024);
    }
}

// A 5-second piece, far longer than a cycle, on the flat-out disk driver.
INSTANTIATE_TEST_SUITE_P(Piece, MusicToggleLongRunTest,
                         testing::Values(stress_case{"disk", 5000, 2000}), case_name);

} // namespace
