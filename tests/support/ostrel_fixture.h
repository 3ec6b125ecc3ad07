// The fixture of ostrel's end-to-end tests, shared by their test files: ostrel
// started in a fresh folder with SDL's disk audio driver recording what it
// plays, and what was heard read back as notes.
#pragma once

#include "pcm.h"
#include "end_to_end_test.h"

#include <string>
#include <vector>

// Four notes far enough apart to tell them by pitch.
extern const std::vector<double> tune_notes;
constexpr size_t window_frames = 1024;
// How far a note's measured length may be from its true one: a window at
// either end.
constexpr size_t length_slack = 2 * window_frames;

size_t frames_of(double seconds);

class OstrelTest : public EndToEndTest {
protected:
    std::string capture;

    void SetUp() override;

    // Runs ostrel in dir, recording to capture, with the user's video.
    launch_options audio_options() const;

    // Starts ostrel in dir and gives its window the focus.
    void start(const launch_options &options);
    void start() { start(audio_options()); }

    // Writes the first `notes` of tune_notes into dir as `name`.
    void write_tune(const std::string &name, size_t notes, double seconds_per_note);

    std::vector<stretch> heard() const;

    // Waits until the capture has grown by the given length from now.
    bool record_for(double seconds) const;

    // Waits until some sound has been recorded.
    bool wait_for_sound() const;

    // Waits until `count` separate stretches of sound have been recorded, the
    // last of them followed by at least `quiet` seconds of silence.
    bool wait_for_plays(size_t count, double quiet) const;

    // With a three-note tune of 0.3 s a note as the music file and the program
    // started: M, the piece plays to its end, M again, and it plays again;
    // checks that both plays were the whole tune from its first note.
    void play_to_the_end_twice();

    // Presses M to stop the piece (and lets it go) and returns what the
    // capture held when ostrel's main thread was next put on a processor
    // after the press had reached the X server: the first moment it could
    // have read the key, however long a loaded machine kept it waiting to
    // run. The count of its runs is the kernel's (/proc/PID/task/PID/schedstat).
    size_t press_to_stop();

    // Waits until ostrel's main thread has been seen asleep in its loop's
    // wait, then woken, then asleep again: a whole pass of its loop, which
    // has taken every key typed before the call, however long a loaded or
    // emulated run kept it from its processor. False if it never was.
    bool wait_for_a_pass() const;

    // After a press that stops the piece, made when the capture held
    // `at_stop` frames: records `seconds` more and checks that what was heard
    // is one play, ended within stop_allowance() of the press, then silence.
    // `queued`: the frames that the sound path still had to play at the press
    // (none on the disk driver), which the play may run on by.
    ::testing::AssertionResult stops_at_once(size_t at_stop, double seconds,
                                             size_t queued = 0) const;

    // What ostrel wrote on standard error, less the notice with which SDL's
    // disk audio driver announces itself (a user's real device prints none).
    std::string program_stderr() const;

    void expect_no_output() const;
};

// How soon silence must follow a press that stops the piece, in recorded
// frames: what the mixer had already queued (one 4096-frame chunk), a 50 ms
// pass before the press is seen, and room to spare.
size_t stop_allowance();

// The frame just after a play's last sound.
size_t end_of(const std::vector<stretch> &play);

// The plays in a recording: each run of sound between silences, as its notes.
std::vector<std::vector<stretch>> plays_in(const std::vector<stretch> &all);

// True if the play is the whole tune of `notes` notes, each at its full length.
::testing::AssertionResult is_whole_tune(const std::vector<stretch> &play, size_t notes,
                                         double seconds_per_note);
