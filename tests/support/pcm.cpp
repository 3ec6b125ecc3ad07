// Reading and naming what SDL's disk audio driver recorded.
#include "pcm.h"

#include <algorithm>

#include "process.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// Turns a raw stereo capture into a list of named stretches of sound, and makes the tunes to be
// played. Samples come from the left channel through read_capture; stretches cuts them into
// windows, names each by loudness (rms) and then by pitch (estimate_pitch), and joins equal
// neighbours. sounding and describe work on that list. No state is kept between calls, so a
// capture that is still growing can simply be read again.
std::vector<int16_t> read_capture(const std::string &path, size_t from, size_t most)
{
    const size_t frame_bytes = 2 * static_cast<size_t>(capture_channels);
    // Whole frames only: the writer may be in the middle of one.
    const size_t recorded = capture_frames(path);
    // A `from` at or past the end gives no frames; the bare subtraction would wrap round to a huge
    // count.
    const size_t frames = recorded > from ? std::min(recorded - from, most) : 0;
    std::vector<char> bytes(frames * frame_bytes);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * frame_bytes));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Sized by what was really read, so a short read gives fewer samples rather than made-up
    // zeros.
    std::vector<int16_t> left(static_cast<size_t>(in.gcount()) / frame_bytes);
    for (size_t i = 0; i < left.size(); ++i) {
        const auto *b = reinterpret_cast<const unsigned char *>(&bytes[i * frame_bytes]);
        // Put together byte by byte, whatever the host's byte order: 0x00 0x80 gives -32768. The
        // frame's other two bytes, the right channel, are passed over.
        left[i] = static_cast<int16_t>(b[0] | (b[1] << 8));
    }
    return left;
}

size_t capture_frames(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // The division drops an unfinished last frame: 4099 bytes are 1024 frames.
    return static_cast<size_t>(st.st_size) / (2 * static_cast<size_t>(capture_channels));
}

double rms(const int16_t *samples, size_t count)
{
    if (count == 0)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

double estimate_pitch(const int16_t *samples, size_t count, int rate)
{
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    if (peak < 64)
        return 0;
    // Hysteresis: a crossing counts only after the wave has gone well below zero.
    const int low = -peak / 4;
    bool armed = false;
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < count; ++i) {
        if (samples[i] < low)
            armed = true;
        if (armed && samples[i - 1] < 0 && samples[i] >= 0) {
            const double a = samples[i - 1], b = samples[i];
            // A straight line between the two samples finds the crossing: -100 at 9 and 300 at 10
            // cross at 9.25.
            const double at = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
            armed = false;
        }
    }
    if (crossings < 3 || last <= first)
        return 0;
    // N crossings enclose N - 1 periods: 11 crossings over 500 frames at 22050 Hz are 10 * 22050 /
    // 500 = 441 Hz.
    return (crossings - 1) * rate / (last - first);
}

static int name_window(const int16_t *w, size_t n, const std::vector<double> &notes_hz, int rate)
{
    if (rms(w, n) < 300)
        return silence;
    const double hz = estimate_pitch(w, n, rate);
    // The first note within 4% is taken, in list order; for 440 Hz that is 422.4 to 457.6 Hz.
    for (size_t i = 0; i < notes_hz.size(); ++i)
        if (std::fabs(hz - notes_hz[i]) <= 0.04 * notes_hz[i])
            return static_cast<int>(i);
    return unknown;
}

static std::vector<stretch> join(const std::vector<stretch> &parts)
{
    std::vector<stretch> out;
    for (const stretch &s : parts) {
        // Measured from start to end, not summed, so a gap left by a dropped stretch is counted
        // in: 0 to 4096 joined with 2048 frames from 5120 makes 7168.
        if (!out.empty() && out.back().note == s.note)
            out.back().frames = s.start_frame + s.frames - out.back().start_frame;
        else
            out.push_back(s);
    }
    return out;
}

std::vector<stretch> stretches(const std::vector<int16_t> &samples,
                               const std::vector<double> &notes_hz, int rate, size_t window_frames)
{
    std::vector<stretch> windows;
    // Samples left over after the last whole window are not looked at.
    for (size_t at = 0; at + window_frames <= samples.size(); at += window_frames)
        windows.push_back(
            {name_window(&samples[at], window_frames, notes_hz, rate), at, window_frames});
    std::vector<stretch> joined = join(windows);
    std::vector<stretch> kept;
    for (const stretch &s : joined)
        if (!(s.note == unknown && s.frames <= 2 * window_frames))
            kept.push_back(s);
    // Dropping a short unknown stretch can leave two stretches of the same name side by side,
    // hence the second join.
    return join(kept);
}

std::vector<stretch> sounding(const std::vector<stretch> &all)
{
    std::vector<stretch> out;
    for (const stretch &s : all)
        if (s.note != silence)
            out.push_back(s);
    return out;
}

std::string describe(const std::vector<stretch> &all)
{
    std::ostringstream s;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i)
            s << ", ";
        if (all[i].note == silence)
            s << "silence";
        else if (all[i].note == unknown)
            s << "unknown";
        else
            s << "n" << all[i].note;
        s << " " << all[i].frames;
    }
    return s.str();
}

bool make_tune(const std::string &path, const std::vector<double> &notes_hz,
               double seconds_per_note, int rate, int channels)
{
    std::vector<std::string> argv = {"sox", "-n", "-r", std::to_string(rate), "-c",
                                     std::to_string(channels), path};
    for (size_t i = 0; i < notes_hz.size(); ++i) {
        // In sox a colon ends one chain of effects and starts the next, whose sound follows in the
        // same output.
        if (i)
            argv.push_back(":");
        for (const std::string &word : {std::string("synth"), std::to_string(seconds_per_note),
                                        std::string("sine"), std::to_string(notes_hz[i]),
                                        std::string("gain"), std::string("-6")})
            argv.push_back(word);
    }
    return run_command(argv) == 0;
}

std::map<std::string, std::string> disk_audio_pace(int delay_ms, double buffer_ms)
{
    return {{"SDL_DISKAUDIODELAY", std::to_string(delay_ms)},
            {"SDL_AUDIO_DISK_TIMESCALE", std::to_string(delay_ms / buffer_ms)}};
}
