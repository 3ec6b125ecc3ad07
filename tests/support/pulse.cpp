// The private PulseAudio server and the parec recording of its null sink.
#include "pulse.h"

#include "process.h"
#include "target.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Runs a sound server private to one folder and records what is played into its null sink.
// start_pulse_server lays out the folder, starts the daemons in the order they depend on each
// other and returns once the sink is listed; clients find the server through the variables of
// pulse_client_env. start_recording runs parec on the sink's monitor, with a thread that copies
// its output to a file and notes when each piece came. That thread shares the list of arrivals
// with arrivals_of under a mutex, and stop_recording must join it before the recording goes away.
const char *const pulse_sink = "demo_sink";

namespace {

// Starts a helper with the environment added, its standard output on out_fd
// (or /dev/null when -1) and its standard error appended to err_path. With
// end_signal, the kernel sends the helper that signal when this thread ends.
pid_t spawn(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
            int out_fd, const std::string &err_path, int end_signal)
{
    return start_process(args, end_signal, [&] {
        const int out = out_fd >= 0 ? out_fd : open("/dev/null", O_WRONLY);
        // Appended, since each pactl run on a server writes to the same log.
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0)
            _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
    });
}

double number_after(const std::string &text, const std::string &label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return -1;
    // strtod skips the blanks and stops at the unit: "Sink Latency: 1500 usec" gives 1500.
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

} // namespace

std::string why_no_pulse_server_reaches()
{
    if (!emulated())
        return "";
    return "the sound server tier runs the programs built for this machine; " + demo_target() +
           " programs reach no PulseAudio of the tests";
}

// Prepares the folder and the clients' settings but starts nothing, so clients given this server
// find nobody at the socket. start_pulse_server builds on it.
pulse_server absent_pulse_server(const std::string &parent)
{
    pulse_server server;
    server.dir = parent + "/pulse";
    std::filesystem::create_directories(server.dir + "/run/pulse");
    std::filesystem::create_directories(server.dir + "/home");
    // pipewire-pulse puts its socket at pulse/native under XDG_RUNTIME_DIR, which
    // start_pulse_server sets to the run folder; pulseaudio is given this path outright.
    server.socket = server.dir + "/run/pulse/native";
    // No server of libpulse's own starting: the tests want this one or none.
    std::ofstream(server.dir + "/client.conf") << "autospawn = no\n";
    return server;
}

std::map<std::string, std::string> pulse_client_env(const pulse_server &server)
{
    // The server, the settings and the cookie are all named, so a client does not fall back on
    // those of the user's own session.
    return {{"PULSE_SERVER", "unix:" + server.socket},
            {"PULSE_CLIENTCONFIG", server.dir + "/client.conf"},
            {"PULSE_COOKIE", server.dir + "/home/.config/pulse/cookie"}};
}

std::optional<std::string> run_pactl(const pulse_server &server,
                                     const std::vector<std::string> &args)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argv = {"pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = spawn(argv, pulse_client_env(server), fds[1], server.dir + "/pactl.log", 0);
    // The read below sees the end of the output only when no write end is left open, this one
    // included.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    // Read to the end before waiting: pactl would block on a full pipe, and never exit, if its
    // listing were longer than the pipe holds.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Whatever a failed command printed is dropped; a successful one that printed nothing still
    // gives an empty string, not nullopt.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

bool pulse_answers(const pulse_server &server)
{
    return run_pactl(server, {"info"}).has_value();
}

std::string sound_server_kind()
{
    const char *kind = getenv("DEMO_SOUND_SERVER");
    // Unset, or set to anything but "pipewire", means pulseaudio.
    return kind && std::string(kind) == "pipewire" ? "pipewire" : "pulseaudio";
}

// Fails with the server's logs.
[[noreturn]] static void give_up(pulse_server &server, const std::string &what)
{
    std::string logs;
    for (const char *log : {"pulseaudio.log", "dbus.log", "pipewire.log", "wireplumber.log",
                            "pipewire-pulse.log"})
        if (std::filesystem::exists(server.dir + "/" + log))
            logs += std::string("\n") + log + ":\n" + read_file(server.dir + "/" + log);
    // SIGKILL first, so that a server that hangs cannot hold up the wait in stop_pulse_server,
    // which then ends the remaining helpers.
    kill_pulse_server(server);
    stop_pulse_server(server);
    throw std::runtime_error(what + logs);
}

static bool has_sink(const pulse_server &server)
{
    const auto sinks = run_pactl(server, {"list", "short", "sinks"});
    return sinks && sinks->find(pulse_sink) != std::string::npos;
}

pulse_server start_pulse_server(const std::string &parent)
{
    pulse_server server = absent_pulse_server(parent);
    // A runtime folder has to be its owner's alone, and create_directories leaves the mode to the
    // umask.
    chmod((server.dir + "/run").c_str(), 0700);
    std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", server.dir + "/run"},
        {"HOME", server.dir + "/home"},
        // No session bus: an address that leads nowhere, so that D-Bus
        // neither finds one nor starts one on the tests' display.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + server.dir + "/no-bus"},
    };
    const std::string &log_dir = server.dir;
    if (sound_server_kind() == "pipewire") {
        // wireplumber needs a session bus: a private one.
        const std::string bus = server.dir + "/run/bus";
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
        // --nofork keeps the daemon in the process started here, so that the pid kept is the one
        // to signal later.
        server.helpers.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                        "--address=unix:path=" + bus},
                                       env, -1, log_dir + "/dbus.log", SIGKILL));
        if (!wait_until([&] { return std::filesystem::exists(bus); }, patience(10s)))
            give_up(server, "the private session bus did not start");
        // Must stay the second helper: kill_pulse_server finds PipeWire at index 1.
        server.helpers.push_back(spawn({"pipewire"}, env, -1, log_dir + "/pipewire.log", SIGKILL));
        // The session manager and the pulse server give up if PipeWire is not there yet.
        if (!wait_until([&] { return std::filesystem::exists(server.dir + "/run/pipewire-0"); },
                        patience(10s)))
            give_up(server, "PipeWire did not start");
        server.helpers.push_back(
            spawn({"wireplumber"}, env, -1, log_dir + "/wireplumber.log", SIGKILL));
        server.pid = spawn({"pipewire-pulse"}, env, -1, log_dir + "/pipewire-pulse.log", SIGKILL);
    } else {
        // -n leaves out the default startup script, so only the modules named here are loaded. The
        // server stays in the process started here, and does not end itself while no client is
        // connected.
        server.pid = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                            "--log-target=stderr",
                            "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                                server.socket,
                            std::string("--load=module-null-sink sink_name=") + pulse_sink},
                           env, -1, log_dir + "/pulseaudio.log", SIGKILL);
    }
    // The wait also ends when the server dies, so a failed start need not use up the 15 s; the
    // check below tells the two cases apart.
    const bool up = wait_until(
        [&] { return !still_runs(server.pid) || pulse_answers(server); }, patience(15s));
    if (!up || !still_runs(server.pid))
        give_up(server, "the " + sound_server_kind() + " sound server did not start (is it installed?)");
    if (sound_server_kind() == "pipewire") {
        // pipewire-pulse makes the sink on request, and makes it the default.
        if (!run_pactl(server, {"load-module", "module-null-sink",
                                std::string("sink_name=") + pulse_sink}) ||
            !run_pactl(server, {"set-default-sink", pulse_sink}))
            give_up(server, "pipewire-pulse would not make the null sink");
    }
    // For both kinds of server, one that answers may not list the sink yet.
    if (!wait_until([&] { return has_sink(server); }, patience(10s)))
        give_up(server, "the server has no null sink");
    return server;
}

void stop_pulse_server(pulse_server &server)
{
    end_process(server.pid, SIGTERM);
    // Last started, first ended: the session manager, then PipeWire, then the bus. A helper
    // already killed has pid -1 and is skipped.
    for (auto helper = server.helpers.rbegin(); helper != server.helpers.rend(); ++helper)
        end_process(*helper, SIGTERM);
    server.helpers.clear();
}

void kill_pulse_server(pulse_server &server)
{
    end_process(server.pid, SIGKILL);
    // PipeWire's own daemon too; the bus and the session manager stay.
    if (server.helpers.size() > 1)
        end_process(server.helpers[1], SIGKILL);
}

std::optional<stream_latency> playback_latency(const pulse_server &server)
{
    const auto listing = run_pactl(server, {"list", "sink-inputs"});
    if (!listing)
        return std::nullopt;
    // The first match in the listing counts, so the figures belong to one stream only if just one
    // is playing. With no stream the labels are missing, and the result is empty.
    const double buffer_us = number_after(*listing, "Buffer Latency:");
    const double sink_us = number_after(*listing, "Sink Latency:");
    if (buffer_us < 0 || sink_us < 0)
        return std::nullopt;
    // Microseconds to milliseconds: 1500 becomes 1.5.
    return stream_latency{buffer_us / 1000, sink_us / 1000};
}

static void read_recording(pulse_recording *recording)
{
    std::ofstream out(recording->path, std::ios::binary | std::ios::trunc);
    constexpr size_t frame_bytes = 4;
    char buffer[65536];
    size_t bytes = 0;
    for (;;) {
        const ssize_t n = read(recording->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Taken straight after the read, so that the time spent writing the file is not counted
        // in.
        const auto now = std::chrono::steady_clock::now();
        out.write(buffer, n);
        // Flushed before the arrival is listed, so whoever sees a frame count in arrivals can
        // already find those frames in the file.
        out.flush();
        bytes += static_cast<size_t>(n);
        const std::lock_guard<std::mutex> guard(recording->lock);
        // Counted from the running total of bytes, as a read may end inside a frame: reads of 4098
        // and 4094 bytes give 1024 and then 2048 frames.
        recording->arrivals.push_back({bytes / frame_bytes, now});
    }
    recording->ended = true;
}

void start_recording(pulse_recording &recording, const pulse_server &server,
                     const std::string &path, int rate, int latency_ms)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    recording.path = path;
    recording.rate = rate;
    // The kernel ends parec if the thread that started it ends first.
    recording.pid = spawn({"parec", std::string("--device=") + pulse_sink + ".monitor",
                           "--format=s16le", "--channels=2", "--rate=" + std::to_string(rate),
                           "--raw", "--latency-msec=" + std::to_string(latency_ms)},
                          pulse_client_env(server), fds[1], server.dir + "/parec.log", SIGKILL);
    // With this copy left open the reader would never see the end of the pipe, and the join in
    // stop_recording would wait for ever.
    close(fds[1]);
    recording.fd = fds[0];
    // path and fd must be set before this, as the thread uses them at once. It keeps a pointer to
    // the recording, which must stay where it is until the thread is joined.
    recording.reader = std::thread(read_recording, &recording);
    // Returns only once sound data has come in, so that what is played afterwards is not lost to
    // parec's own start. A recording that has already ended counts as failed.
    if (!wait_until([&] { return !arrivals_of(recording).empty() || recording.ended; },
                    patience(10s)) ||
        recording.ended) {
        stop_recording(recording);
        throw std::runtime_error("parec recorded nothing from the sink's monitor; its log:\n" +
                                 read_file(server.dir + "/parec.log"));
    }
}

void stop_recording(pulse_recording &recording)
{
    // The order matters: parec's end closes the pipe, which lets the reader finish, and only then
    // may its descriptor be closed. A second call finds nothing left to do.
    end_process(recording.pid, SIGTERM);
    if (recording.reader.joinable())
        recording.reader.join();
    if (recording.fd >= 0)
        close(recording.fd);
    recording.fd = -1;
}

pulse_recording::~pulse_recording()
{
    // Destroying a thread that was not joined would end the whole test program.
    stop_recording(*this);
}

std::vector<arrival> arrivals_of(pulse_recording &recording)
{
    // The copy is made under the lock, since the reader may be moving the list to larger storage
    // at that moment.
    const std::lock_guard<std::mutex> guard(recording.lock);
    return recording.arrivals;
}
