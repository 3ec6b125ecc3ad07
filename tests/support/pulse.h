// A real sound server for the tests and the benchmark: a private, headless
// PulseAudio with one null sink and no session bus, and parec recording that
// sink's monitor, each read stamped with the time it arrived. With
// DEMO_SOUND_SERVER=pipewire the server is PipeWire instead (pipewire,
// wireplumber and pipewire-pulse, on a private session bus), which speaks the
// same protocol.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The null sink that every client plays to, and whose monitor is recorded.
extern const char *const pulse_sink;

struct pulse_server {
    pid_t pid = -1;       // the server the clients talk to
    std::vector<pid_t> helpers;  // under PipeWire: the bus, pipewire and wireplumber
    std::string dir;      // its runtime folder, home and client settings, inside the caller's folder
    std::string socket;   // the native protocol's socket
};

// "pulseaudio", or "pipewire" when DEMO_SOUND_SERVER says so.
std::string sound_server_kind();

// Starts the server in a folder of its own under `parent` (which must exist),
// as this user, with its own XDG_RUNTIME_DIR and HOME, and waits until pactl
// gets an answer from it and the null sink is there. Throws
// std::runtime_error if it does not answer.
pulse_server start_pulse_server(const std::string &parent);

// Ends the server the ordinary way (SIGTERM) and waits for it, if it runs.
void stop_pulse_server(pulse_server &server);

// Kills the server at once (SIGKILL), as when it crashes: its clients lose
// their connection with no goodbye. Under PipeWire: pipewire-pulse and
// pipewire itself.
void kill_pulse_server(pulse_server &server);

// True while `pactl info` gets an answer from the server.
bool pulse_answers(const pulse_server &server);

// The environment that sends a client (the program under test, pactl, parec)
// to this server, and that never lets libpulse start a server of its own.
// For a server that was never started (pid -1, a folder with no socket), it
// points the client at nothing, as on a machine with no sound server.
std::map<std::string, std::string> pulse_client_env(const pulse_server &server);

// A server that does not run: its client environment reaches no server.
pulse_server absent_pulse_server(const std::string &parent);

// Why the programs under test cannot be sent to a server of the tests (they
// run through their target's launcher), or empty if they can.
std::string why_no_pulse_server_reaches();

// Runs pactl with the arguments against the server; its standard output, or
// nothing if it failed.
std::optional<std::string> run_pactl(const pulse_server &server,
                                     const std::vector<std::string> &args);

// The latency that the server reports for the first playback stream (pactl's
// "Buffer Latency" and "Sink Latency" of the sink input), in ms; nothing
// while no stream plays.
struct stream_latency {
    double buffer_ms = 0;
    double sink_ms = 0;
};
std::optional<stream_latency> playback_latency(const pulse_server &server);

// One read of the recording: the frames recorded once it was in, and when it
// returned (steady_clock, the clock the tests stamp key presses with).
struct arrival {
    size_t frames;
    std::chrono::steady_clock::time_point at;
};

// parec recording the sink's monitor as raw signed 16-bit little-endian
// stereo at `rate`, appended to a file as it arrives. Stopped (parec ended,
// its reader joined) when it goes out of scope.
struct pulse_recording {
    std::string path;
    int rate = 0;
    pid_t pid = -1;
    int fd = -1;
    std::thread reader;
    std::mutex lock;
    std::vector<arrival> arrivals;   // guarded by lock
    std::atomic<bool> ended{false};  // parec closed its output: the server went away

    pulse_recording() = default;
    pulse_recording(const pulse_recording &) = delete;
    pulse_recording &operator=(const pulse_recording &) = delete;
    ~pulse_recording();
};

// Starts parec against the server into `path`, asking the server for reads of
// about latency_ms, and waits until the first sound (silence, from an idle
// sink) has come in. Throws std::runtime_error if nothing comes.
void start_recording(pulse_recording &recording, const pulse_server &server,
                     const std::string &path, int rate, int latency_ms);

// Ends parec and waits for the reader; safe to call twice.
void stop_recording(pulse_recording &recording);

// A copy of the arrivals so far.
std::vector<arrival> arrivals_of(pulse_recording &recording);
