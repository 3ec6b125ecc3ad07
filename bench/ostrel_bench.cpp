// Measured runs of ostrel or its floor in the benchmark's Xvfb, with SDL's
// dummy audio driver: it consumes the mixed sound at the device's real pace and
// writes it nowhere, so the figures hold the program's work and not a file's.
#include "ostrel_bench.h"

#include "measured_run.h"
#include "music_name.h"
#include "proc_stats.h"
#include "process.h"
#include "x11.h"

#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

static std::chrono::milliseconds ms_of(double seconds)
{
    return std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

struct interval_figures {
    double cpu_percent;
    double wakeups_per_second;
};

static interval_figures measure_interval(pid_t pid, double seconds)
{
    const double cpu_start = cpu_seconds(pid);
    const long wakeups_start = main_thread_wakeups(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(ms_of(seconds));
    const double cpu_end = cpu_seconds(pid);
    const long wakeups_end = main_thread_wakeups(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {100.0 * (cpu_end - cpu_start) / wall,
            static_cast<double>(wakeups_end - wakeups_start) / wall};
}

static x_window start_program(running_program &program, const std::string &path,
                              const std::string &music_dir, const std::string &out_dir)
{
    launch_options options;
    options.cwd = music_dir;
    options.env = {{"SDL_AUDIODRIVER", "dummy"}};
    program = launch(path, out_dir, options);
    const x_window window = wait_for_window();
    if (window == no_window)
        throw std::runtime_error(path + " opened no window; its output: " +
                                 read_file(program.stdout_path) + read_file(program.stderr_path));
    focus_window(window);
    return window;
}

ostrel_figures measure_ostrel(const std::string &path, const std::string &music_dir,
                              const bench_settings &settings)
{
    measured_run run;
    running_program &program = run.program;
    const x_window window = start_program(program, path, music_dir, run.dir);
    std::this_thread::sleep_for(ms_of(settings.settle_s));
    const interval_figures idle = measure_interval(program.pid, settings.measure_s);
    const long read_before = bytes_read(program.pid);
    tap_key(XK_m);
    std::this_thread::sleep_for(ms_of(settings.settle_s));
    const interval_figures playing = measure_interval(program.pid, settings.measure_s);
    // The mixer reads the piece from its file as it plays it.
    if (bytes_read(program.pid) <= read_before)
        throw std::runtime_error(path + " did not read \"" + music_file_name +
                                 "\" after M was pressed");
    const ostrel_figures figures = {idle.cpu_percent, playing.cpu_percent,
                                    idle.wakeups_per_second, playing.wakeups_per_second,
                                    static_cast<double>(status_kb(program.pid, "VmHWM")) / 1024.0};
    close_program(program, window, path);
    return figures;
}

// Two presses of M: a start and a stop. (The harness presses a key again no
// sooner than 4 ms after letting it go, or SDL would take the pair for the
// keyboard's auto-repeat.)
static void start_stop_cycle()
{
    for (int press = 0; press < 2; ++press)
        tap_key(XK_m);
}

// Cycles sent together: 60 key events, well inside SDL 1.2's queue of 128.
constexpr int cycles_per_batch = 15;

// Waits until ostrel has taken in every press sent: until its main thread has
// gone to sleep twice more, the end of one pass of its loop and of the next,
// and 100 ms (two passes) have gone by. A program slowed down (say, by a
// tracer) gets the time it needs, so its event queue never overflows.
static void wait_for_passes(pid_t pid)
{
    const long start = main_thread_wakeups(pid);
    const auto earliest = std::chrono::steady_clock::now() + 100ms;
    if (!wait_until(
            [&] {
                return main_thread_wakeups(pid) >= start + 2 &&
                       std::chrono::steady_clock::now() >= earliest;
            },
            10s))
        throw std::runtime_error("ostrel stopped passing through its loop");
}

static void run_cycles(pid_t pid, int count)
{
    for (int done = 0; done < count;) {
        const int batch = std::min(cycles_per_batch, count - done);
        for (int i = 0; i < batch; ++i)
            start_stop_cycle();
        wait_for_passes(pid);
        done += batch;
    }
}

static double resident_mb(pid_t pid)
{
    return static_cast<double>(status_kb(pid, "VmRSS")) / 1024.0;
}

cycle_memory measure_cycles(const std::string &path, const std::string &music_dir,
                            const bench_settings &settings)
{
    measured_run run;
    const x_window window = start_program(run.program, path, music_dir, run.dir);
    cycle_memory memory;
    run_cycles(run.program.pid, settings.cycles_low);
    memory.low_mb = resident_mb(run.program.pid);
    run_cycles(run.program.pid, settings.cycles_high - settings.cycles_low);
    memory.high_mb = resident_mb(run.program.pid);
    close_program(run.program, window, path);
    return memory;
}
