// Reading what SDL's disk audio driver recorded: raw interleaved signed 16-bit
// little-endian PCM, split into stretches of silence and of known notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The mixer's output settings, and so the capture's under classic SDL;
// recorded_rate() in runtime.h is the capture's rate on either runtime.
constexpr int capture_rate = 22050;
constexpr int capture_channels = 2;

// The left channel of a capture (the fixtures are the same on both), from
// frame `from` on, at most `most` frames of it: the one reader of captures,
// the disk driver's and a monitor's recording alike (both interleaved stereo).
std::vector<int16_t> read_capture(const std::string &path, size_t from = 0,
                                  size_t most = SIZE_MAX);

// Frames recorded so far: the capture's length, from its size.
size_t capture_frames(const std::string &path);

// The environment that paces SDL's disk audio driver as SDL_DISKAUDIODELAY
// does on SDL 1.2 and SDL2: a wait of delay_ms after each buffer written, of
// buffer_ms of sound (0: as fast as it goes). SDL3, under sdl2-compat, takes
// instead the ratio of its pace to real time (SDL_AUDIO_DISK_TIMESCALE); each
// ignores the other's variable.
std::map<std::string, std::string> disk_audio_pace(int delay_ms, double buffer_ms);

// The pitch of a stretch of samples from its interpolated upward zero
// crossings, in Hz; 0 when it is silent or has too few crossings.
double estimate_pitch(const int16_t *samples, size_t count, int rate);

// Root-mean-square amplitude, on the 16-bit scale.
double rms(const int16_t *samples, size_t count);

constexpr int silence = -1;   // stretch::note for silence
constexpr int unknown = -2;   // stretch::note for a sound that is none of the notes

struct stretch {
    int note;            // index into the notes, or silence, or unknown
    size_t start_frame;
    size_t frames;
};

// Splits the samples into windows of window_frames, names each window by the
// nearest of notes_hz (within 4%), silence or unknown, and joins neighbours of
// the same name. Unknown stretches of one or two windows (the seams between
// notes) are dropped.
std::vector<stretch> stretches(const std::vector<int16_t> &samples,
                               const std::vector<double> &notes_hz, int rate = capture_rate,
                               size_t window_frames = 1024);

// The stretches that are not silence.
std::vector<stretch> sounding(const std::vector<stretch> &all);

// A readable form, for failure messages: "silence 2048, n0 6615, n1 6620, ...".
std::string describe(const std::vector<stretch> &all);

// Writes an Ogg Vorbis tune with sox: one sine note after another, each
// seconds_per_note long, at half scale. Returns false if sox failed.
bool make_tune(const std::string &path, const std::vector<double> &notes_hz,
               double seconds_per_note, int rate = capture_rate, int channels = capture_channels);
