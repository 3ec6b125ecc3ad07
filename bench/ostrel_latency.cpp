// Timing ostrel, or its floor, from key to sound and from key to silence on
// the private PulseAudio. A press is stamped right after XSync returns, when
// the X server has taken the XTEST event in. The null sink's monitor is read
// in short reads; each read's last frame left the sink at about the time the
// read came in, so a frame's time is its place in the recording plus the
// offset of the soonest reads around it.
#include "ostrel_latency.h"

#include "measured_run.h"
#include "music_name.h"
#include "pcm.h"
#include "process.h"
#include "x11.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>

using namespace std::chrono_literals;
using bench_clock = std::chrono::steady_clock;

namespace {

// The monitor read at the null sink's own rate, in reads of about 5 ms.
constexpr int record_rate = 44100;
constexpr int record_latency_ms = 5;
// A sample of the tone (at half scale) is beyond this; silence is zero.
constexpr int loud = 2000;
// Silence counts once it has lasted this long.
constexpr double quiet_s = 0.2;

bool is_loud(int16_t sample)
{
    return sample > loud || sample < -loud;
}

// The first loud frame at or after `from`, once it has been recorded.
std::optional<size_t> first_sound(const std::string &path, size_t from)
{
    const auto samples = read_capture(path, from);
    for (size_t i = 0; i < samples.size(); ++i)
        if (is_loud(samples[i]))
            return from + i;
    return std::nullopt;
}

// The frame after the last loud one at or after `from`, once quiet_s of
// silence has followed it.
std::optional<size_t> start_of_silence(const std::string &path, size_t from)
{
    const auto samples = read_capture(path, from);
    size_t after_last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (is_loud(samples[i]))
            after_last = i + 1;
    if (samples.size() - after_last < static_cast<size_t>(quiet_s * record_rate))
        return std::nullopt;
    return from + after_last;
}

// When the frame left the sink. Of the reads within a second of it, the one
// that came in soonest after its last frame gives the offset.
bench_clock::time_point time_of_frame(const std::vector<arrival> &arrivals, size_t frame)
{
    const auto span = static_cast<long>(record_rate);
    double offset = std::numeric_limits<double>::max();
    for (const arrival &a : arrivals) {
        if (std::labs(static_cast<long>(a.frames) - static_cast<long>(frame)) > span)
            continue;
        const double at = std::chrono::duration<double>(a.at.time_since_epoch()).count();
        offset = std::min(offset, at - static_cast<double>(a.frames) / record_rate);
    }
    if (offset == std::numeric_limits<double>::max())
        throw std::runtime_error("no read of the recording near the frame looked for");
    const std::chrono::duration<double> t(offset + static_cast<double>(frame) / record_rate);
    return bench_clock::time_point(std::chrono::duration_cast<bench_clock::duration>(t));
}

size_t frames_now(pulse_recording &recording)
{
    const auto arrivals = arrivals_of(recording);
    return arrivals.empty() ? 0 : arrivals.back().frames;
}

// Presses M; returns when the X server had it.
bench_clock::time_point press_m()
{
    key_down(XK_m);
    const auto pressed = bench_clock::now();
    key_up(XK_m);
    return pressed;
}

double ms_between(bench_clock::time_point from, bench_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Times one press: waits (at most 5 s) for `find` to place the change in the
// recording, and returns the change's time less the press's, in ms.
template <typename F>
double time_press(pulse_recording &recording, F find, const char *what)
{
    const size_t from = frames_now(recording);
    const auto pressed = press_m();
    std::optional<size_t> frame;
    if (!wait_until([&] { return (frame = find(recording.path, from)).has_value(); }, 5s))
        throw std::runtime_error(std::string("no ") + what + " within 5 s of a press of M");
    return ms_between(pressed, time_of_frame(arrivals_of(recording), *frame));
}

// True if the program has mapped an SDL 1.2 library from one of the folders
// of the search path `dirs` (empty: from any).
bool maps_sdl_from(pid_t pid, const std::string &dirs)
{
    const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
    for (const std::string &line : lines_of(maps)) {
        if (line.find("/libSDL-1.2.so") == std::string::npos)
            continue;
        if (dirs.empty())
            return true;
        for (size_t at = 0; at <= dirs.size();) {
            const size_t colon = std::min(dirs.find(':', at), dirs.size());
            const std::string dir = dirs.substr(at, colon - at);
            if (!dir.empty() && line.find(dir + "/") != std::string::npos)
                return true;
            at = colon + 1;
        }
    }
    return false;
}

} // namespace

void write_latency_piece(const std::string &dir)
{
    if (!make_tune(dir + "/" + music_file_name, {440}, 30.0))
        throw std::runtime_error("sox could not write the benchmark's piece");
}

latency_figures measure_latency(const std::string &path, const std::string &music_dir,
                                const std::map<std::string, std::string> &runtime_env,
                                const pulse_server &server, const bench_settings &settings)
{
    measured_run run;
    pulse_recording recording;
    start_recording(recording, server, run.dir + "/monitor.raw", record_rate, record_latency_ms);

    launch_options options;
    options.cwd = music_dir;
    options.env = pulse_client_env(server);
    options.env["SDL_AUDIODRIVER"] = "pulse";
    for (const auto &[name, value] : runtime_env)
        options.env[name] = value;
    run.program = launch(path, run.dir, options);
    const x_window window = wait_for_window();
    if (window == no_window)
        throw std::runtime_error(path + " opened no window; its output: " +
                                 read_file(run.program.stdout_path) +
                                 read_file(run.program.stderr_path));
    const auto library_dir = runtime_env.find("LD_LIBRARY_PATH");
    if (!maps_sdl_from(run.program.pid,
                       library_dir == runtime_env.end() ? "" : library_dir->second))
        throw std::runtime_error(path + " is not on the SDL 1.2 runtime asked for");
    focus_window(window);

    // Presses at no fixed phase of the program's 50 ms pass.
    std::mt19937 random(static_cast<unsigned>(run.program.pid));
    std::uniform_int_distribution<int> pause_ms(150, 350);
    latency_figures figures;
    for (int i = 0; i < settings.latency_presses; ++i) {
        figures.to_sound_ms.push_back(time_press(recording, first_sound, "sound"));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        // After a pause of no fixed length: at any point of SDL's refills.
        if (const auto queue = playback_latency(server))
            figures.queue_ms.push_back(queue->buffer_ms + queue->sink_ms);
        figures.to_silence_ms.push_back(time_press(recording, start_of_silence, "silence"));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    }
    close_program(run.program, window, path);
    return figures;
}
