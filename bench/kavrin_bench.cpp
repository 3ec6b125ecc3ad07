// One measured run of kavrin or its floor in the benchmark's Xvfb: 1 is held
// through XTEST and the "Tecla 1 sigue pulsada" lines, one a pass, are counted
// as they arrive on a pipe.
#include "kavrin_bench.h"

#include "line_reader.h"
#include "measured_run.h"
#include "proc_stats.h"
#include "process.h"
#include "sway_desktop.h"
#include "x11.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

static const std::string held_line = "Tecla 1 sigue pulsada";

static std::chrono::duration<double> seconds(double s)
{
    return std::chrono::duration<double>(s);
}

static bench_clock::time_point after(double s)
{
    return bench_clock::now() + std::chrono::duration_cast<bench_clock::duration>(seconds(s));
}

// Waits for the given line and counts the held-1 lines before it; false if it
// does not come within two seconds.
static bool wait_for_line(line_reader &reader, const std::string &wanted,
                          bench_clock::time_point &arrived, long &held_before)
{
    held_before = 0;
    return read_lines_until(reader, after(2.0),
                            [&](const std::string &line, bench_clock::time_point at) {
                                arrived = at;
                                held_before += line == held_line;
                                return line == wanted;
                            });
}

// While 1 is held: lets the program settle, then counts its held-1 lines
// for the measuring time, with its CPU time and the wall time they took;
// gives the passes a second and the CPU per pass in figures (no passes: 0).
static long count_held_passes(line_reader &reader, pid_t pid, const bench_settings &settings,
                              kavrin_figures &figures)
{
    drain_lines(reader, std::chrono::duration_cast<std::chrono::milliseconds>(
                            seconds(settings.settle_s)));
    long passes = 0;
    const double cpu_start = cpu_seconds(pid);
    const auto start = bench_clock::now();
    read_lines_until(reader, after(settings.measure_s),
                     [&](const std::string &line, bench_clock::time_point) {
                         passes += line == held_line;
                         return false;
                     });
    const double cpu_end = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(bench_clock::now() - start).count();
    figures.peak_mb = static_cast<double>(status_kb(pid, "VmHWM")) / 1024.0;
    if (passes > 0) {
        figures.passes_per_second = static_cast<double>(passes) / wall;
        figures.cpu_ms_per_pass = (cpu_end - cpu_start) * 1000.0 / static_cast<double>(passes);
    }
    return passes;
}

// Times presses of A while 1 is held, from the injection to the report's
// arrival. In passes: the pass that reports it, and each pass whose held-1
// line arrived first, so each that began without seeing the key.
static void time_key_presses(line_reader &reader, const bench_settings &settings,
                             kavrin_figures &figures)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap_ms(5, 25);
    key_down(XK_1);
    drain_lines(reader, 100ms);
    for (int i = 0; i < settings.latency_samples; ++i) {
        drain_lines(reader, 0ms);
        const auto injected = bench_clock::now();
        key_down(XK_a);
        bench_clock::time_point arrived;
        long missed = 0;
        if (!wait_for_line(reader, "Evento KEY DOWN. Tecla=97", arrived, missed))
            throw std::runtime_error("no report of a key press within 2 s");
        figures.latency_ms.push_back(
            std::chrono::duration<double, std::milli>(arrived - injected).count());
        figures.latency_passes.push_back(static_cast<double>(missed + 1));
        key_up(XK_a);
        if (!wait_for_line(reader, "Evento KEY UP. Tecla=97", arrived, missed))
            throw std::runtime_error("no report of a key release within 2 s");
        // Presses at irregular moments, so as not to fall in step with the passes.
        drain_lines(reader, std::chrono::milliseconds(gap_ms(random)));
    }
    key_up(XK_1);
}

kavrin_figures measure_kavrin(const std::string &path, const bench_settings &settings,
                              bool time_keys)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Room for a few seconds of lines, should the benchmark fall behind.
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    measured_run run;
    run.report_fd = fds[0];
    launch_options options;
    options.stdout_fd = fds[1];
    run.program = launch(path, run.dir, options);
    running_program &program = run.program;
    close(fds[1]);
    line_reader reader{fds[0], {}, {}, false};
    kavrin_figures figures;
    const x_window window = wait_for_window();
    if (window == no_window)
        throw std::runtime_error(path + " opened no window; its standard error: " +
                                 read_file(program.stderr_path));
    focus_window(window);
    drain_lines(reader, 200ms);

    key_down(XK_1);
    const long passes = count_held_passes(reader, program.pid, settings, figures);
    key_up(XK_1);
    if (passes == 0)
        throw std::runtime_error(path + " printed no \"" + held_line + "\" while 1 was held");
    drain_lines(reader, 100ms);

    if (time_keys)
        time_key_presses(reader, settings, figures);

    close_program(program, window, path);
    return figures;
}

kavrin_figures measure_kavrin_paced(const std::string &path, const bench_settings &settings)
{
    measured_run run;
    sway_desktop desk;
    std::string said;
    if (!desk.start(run.dir, desktop::wayland_alone, said))
        throw std::runtime_error("sway did not start: " + said);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    run.report_fd = fds[0];
    launch_options options;
    options.stdout_fd = fds[1];
    desk.session_of(options);
    run.program = launch(path, run.dir, options);
    running_program &program = run.program;
    close(fds[1]);
    line_reader reader{fds[0], {}, {}, false};
    if (desk.place(program).empty()) {
        desk.stop();
        throw std::runtime_error(path + " opened no window on sway; its standard error: " +
                                 read_file(program.stderr_path));
    }
    drain_lines(reader, 200ms);

    // One hold, as long as the settling and the measured interval and then
    // some; typed again should the seat lose its first key.
    const int hold_ms = static_cast<int>((settings.settle_s + settings.measure_s + 1.0) * 1000);
    running_program typing;
    bool holding = false;
    for (int attempt = 0; attempt < 5 && !holding; ++attempt) {
        kill_program(typing);
        typing = desk.start_typing({"-s", "100", "-P", "1", "-s", std::to_string(hold_ms), "-p", "1"});
        holding = read_lines_until(reader, after(2.0), [&](const std::string &line,
                                                           bench_clock::time_point) {
            return line == held_line;
        });
    }
    if (!holding) {
        kill_program(typing);
        desk.stop();
        throw std::runtime_error(path + " printed no \"" + held_line + "\" while 1 was held on sway");
    }
    kavrin_figures figures;
    const long passes = count_held_passes(reader, program.pid, settings, figures);
    kill_program(typing);
    desk.stop();
    if (passes == 0)
        throw std::runtime_error(path + " stopped printing \"" + held_line + "\" on sway");
    return figures;
}
