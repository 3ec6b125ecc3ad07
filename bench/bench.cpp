// demo_bench: measures kavrin and ostrel against their floors, the least code
// that does the same work, in a private Xvfb, and prints the table of figures.
// Usage: demo_bench [--short] [--pairs N] [--only kavrin|ostrel] [--self-check]
//                   [--runtime NAME [--env VAR=VALUE]...]...
// --runtime names an SDL 1.2 runtime to time ostrel's latency on, and each
// --env after it a setting of the environment that runs a program on it (none:
// the loader's own); by default the loader's, named "system".
// --self-check measures each floor against itself instead: how far the
// machine's own drift moves the ratios.
#include "kavrin_bench.h"
#include "sway_desktop.h"
#include "ostrel_bench.h"
#include "ostrel_latency.h"
#include "process.h"
#include "pulse.h"
#include "report.h"
#include "xvfb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Median of the program's and of the floor's figures, and of the pairs' ratios.
static row paired(const std::string &figure, const std::vector<double> &program,
                  const std::vector<double> &floor, goal wanted)
{
    return {figure, median(program), true, median(floor), median_ratio(program, floor), wanted};
}

static row alone(const std::string &figure, double value, goal wanted)
{
    return {figure, value, false, 0, 0, wanted};
}

// The program is kavrin, or with self_check the floor itself.
static std::vector<row> measure_kavrin_pairs(const bench_settings &settings, bool self_check)
{
    const char *program = self_check ? KAVRIN_FLOOR_PATH : KAVRIN_PATH;
    std::vector<double> rate[2], cpu[2], peak[2], latency_ms, latency_passes;
    for (int pair = 0; pair < settings.pairs; ++pair) {
        for (int side = 0; side < 2; ++side) {
            const kavrin_figures f = measure_kavrin(side == 0 ? program : KAVRIN_FLOOR_PATH,
                                                    settings, side == 0 && !self_check);
            rate[side].push_back(f.passes_per_second);
            cpu[side].push_back(f.cpu_ms_per_pass);
            peak[side].push_back(f.peak_mb);
            latency_ms.insert(latency_ms.end(), f.latency_ms.begin(), f.latency_ms.end());
            latency_passes.insert(latency_passes.end(), f.latency_passes.begin(),
                                  f.latency_passes.end());
        }
        fprintf(stderr,
                "kavrin pair %d of %d: %.1f and %.1f passes/s, %.3f and %.3f ms a pass, "
                "%.2f and %.2f MB\n",
                pair + 1, settings.pairs, rate[0].back(), rate[1].back(), cpu[0].back(),
                cpu[1].back(), peak[0].back(), peak[1].back());
    }
    std::vector<row> rows = {
        paired("kavrin: passes per second, 1 held", rate[0], rate[1],
               {goal_kind::ratio_at_least, 0.95}),
        paired("kavrin: processor ms per pass", cpu[0], cpu[1], {goal_kind::ratio_at_most, 1.05}),
        paired("kavrin: peak resident memory, MB", peak[0], peak[1],
               {goal_kind::ratio_at_most, 1.05}),
    };
    if (self_check)
        return rows;
    const std::vector<row> latency = {
        alone("kavrin: key-to-report latency, median, ms", median(latency_ms), {}),
        alone("kavrin: key-to-report latency, p95, ms", percentile(latency_ms, 95), {}),
        alone("kavrin: key-to-report latency, median, passes", median(latency_passes),
              {goal_kind::value_at_most, 2}),
        alone("kavrin: key-to-report latency, p95, passes", percentile(latency_passes, 95),
              {goal_kind::value_at_most, 2}),
    };
    rows.insert(rows.begin() + 2, latency.begin(), latency.end());
    return rows;
}

// The program is ostrel, or with self_check the floor itself.
// The same on a display that paces the swap, sway's headless 60 Hz output,
// where sway runs here (Debian 13 and later); otherwise no rows, and why.
static std::vector<row> measure_kavrin_paced_pairs(const bench_settings &settings, bool self_check)
{
    const std::string why = sway_desktop::cannot_run();
    if (!why.empty()) {
        fprintf(stderr, "kavrin on a paced display not measured: %s\n", why.c_str());
        return {};
    }
    const char *program = self_check ? KAVRIN_FLOOR_PATH : KAVRIN_PATH;
    std::vector<double> rate[2], cpu[2];
    for (int pair = 0; pair < settings.pairs; ++pair) {
        for (int side = 0; side < 2; ++side) {
            const kavrin_figures f =
                measure_kavrin_paced(side == 0 ? program : KAVRIN_FLOOR_PATH, settings);
            rate[side].push_back(f.passes_per_second);
            cpu[side].push_back(f.cpu_ms_per_pass);
        }
        fprintf(stderr, "kavrin on sway, pair %d of %d: %.1f and %.1f passes/s, %.3f and %.3f ms a pass\n",
                pair + 1, settings.pairs, rate[0].back(), rate[1].back(), cpu[0].back(),
                cpu[1].back());
    }
    return {
        paired("kavrin on sway (60 Hz): passes per second, 1 held", rate[0], rate[1],
               {goal_kind::ratio_at_least, 0.95}),
        alone("kavrin on sway (60 Hz): passes per second, at most", median(rate[0]),
              {goal_kind::value_at_most, 75}),
        paired("kavrin on sway (60 Hz): processor ms per pass", cpu[0], cpu[1],
               {goal_kind::ratio_at_most, 1.10}),
    };
}

static std::vector<row> measure_ostrel_pairs(const bench_settings &settings, bool self_check)
{
    const char *program = self_check ? OSTREL_FLOOR_PATH : OSTREL_PATH;
    std::vector<double> idle[2], playing[2], idle_wakeups[2], playing_wakeups[2], peak[2];
    for (int pair = 0; pair < settings.pairs; ++pair) {
        for (int side = 0; side < 2; ++side) {
            const ostrel_figures f = measure_ostrel(side == 0 ? program : OSTREL_FLOOR_PATH,
                                                    SAMPLE_MUSIC_DIR, settings);
            idle[side].push_back(f.idle_cpu_percent);
            playing[side].push_back(f.playing_cpu_percent);
            idle_wakeups[side].push_back(f.idle_wakeups_per_second);
            playing_wakeups[side].push_back(f.playing_wakeups_per_second);
            peak[side].push_back(f.peak_mb);
        }
        fprintf(stderr,
                "ostrel pair %d of %d: idle %.3f%% and %.3f%%, playing %.3f%% and %.3f%%, "
                "%.1f and %.1f wake-ups/s, %.2f and %.2f MB\n",
                pair + 1, settings.pairs, idle[0].back(), idle[1].back(), playing[0].back(),
                playing[1].back(), idle_wakeups[0].back(), idle_wakeups[1].back(),
                peak[0].back(), peak[1].back());
    }
    const goal twenty{goal_kind::value_within, 19, 21};
    return {
        paired("ostrel: processor share idle, %", idle[0], idle[1], {goal_kind::ratio_at_most, 1.10}),
        paired("ostrel: processor share playing, %", playing[0], playing[1],
               {goal_kind::ratio_at_most, 1.10}),
        paired("ostrel: main-thread wake-ups per second, idle", idle_wakeups[0], idle_wakeups[1],
               twenty),
        paired("ostrel: main-thread wake-ups per second, playing", playing_wakeups[0],
               playing_wakeups[1], twenty),
        paired("ostrel: peak resident memory, MB", peak[0], peak[1],
               {goal_kind::ratio_at_most, 1.05}),
    };
}

static std::vector<row> measure_ostrel_cycles(const bench_settings &settings, bool self_check)
{
    if (self_check)
        return {};
    const cycle_memory m = measure_cycles(OSTREL_PATH, SAMPLE_MUSIC_DIR, settings);
    const std::string low = std::to_string(settings.cycles_low);
    const std::string high = std::to_string(settings.cycles_high);
    return {
        alone("ostrel: resident MB after " + low + " start/stop cycles", m.low_mb, {}),
        alone("ostrel: resident MB after " + high + " start/stop cycles", m.high_mb, {}),
        alone("ostrel: resident growth from " + low + " to " + high + ", MB", m.high_mb - m.low_mb,
              {goal_kind::value_below, 1}),
    };
}

// The private PulseAudio of the latency runs, stopped however they end.
struct server_scope {
    std::string dir = make_temp_dir();
    pulse_server server = start_pulse_server(dir);
    server_scope() = default;
    server_scope(const server_scope &) = delete;
    server_scope &operator=(const server_scope &) = delete;
    ~server_scope()
    {
        stop_pulse_server(server);
        remove_temp_dir(dir);
    }
};

// How far apart the medians of two sets of presses on the floor come by
// chance: the 95th percentile, over resamplings of the floor's own presses,
// of the gap between the medians of two sets of the same size.
static double floor_noise(const std::vector<double> &floor)
{
    if (floor.empty())
        return 0;
    std::mt19937 random(20261221);
    std::uniform_int_distribution<size_t> pick(0, floor.size() - 1);
    std::vector<double> gaps;
    for (int round = 0; round < 2000; ++round) {
        std::vector<double> a, b;
        for (size_t i = 0; i < floor.size(); ++i) {
            a.push_back(floor[pick(random)]);
            b.push_back(floor[pick(random)]);
        }
        gaps.push_back(std::fabs(median(a) - median(b)));
    }
    return percentile(gaps, 95);
}

// A latency row: the medians (or 95th percentiles) of all the presses timed
// on the program and on the floor, and their ratio. The medians' goal: within
// 5% of the floor's, or within the floor's own noise of it.
static row latency_row(const std::string &figure, const std::vector<double> &program,
                       const std::vector<double> &floor, bool p95)
{
    const double a = p95 ? percentile(program, 95) : median(program);
    const double b = p95 ? percentile(floor, 95) : median(floor);
    return {figure, a, true, b, b > 0 ? a / b : 0,
            p95 ? goal{} : goal{goal_kind::ratio_or_noise, 1.05, floor_noise(floor)}};
}

// The least of the presses, the program's and the floor's.
static row least_row(const std::string &figure, const std::vector<double> &program,
                     const std::vector<double> &floor)
{
    const double a = percentile(program, 0), b = percentile(floor, 0);
    return {figure, a, true, b, b > 0 ? a / b : 0, {}};
}

// ostrel's key-to-sound and key-to-silence latency on a real PulseAudio, on
// each runtime, with its floor's from the same runs, taken in turn.
static std::vector<row> measure_ostrel_latency(const bench_settings &settings, bool self_check)
{
    const char *program = self_check ? OSTREL_FLOOR_PATH : OSTREL_PATH;
    const server_scope scope;
    write_latency_piece(scope.dir);
    constexpr double poll_ms = 50;
    constexpr double chunk_ms = 4096 * 1000.0 / 22050;
    std::vector<row> rows;
    for (const auto &[name, env] : settings.runtimes) {
        std::vector<double> sound[2], silence[2], queue;
        for (int pair = 0; pair < settings.pairs; ++pair) {
            // Which goes first changes from pair to pair.
            for (const int side : {pair % 2, 1 - pair % 2}) {
                const latency_figures f = measure_latency(side == 0 ? program : OSTREL_FLOOR_PATH,
                                                          scope.dir, env, scope.server, settings);
                sound[side].insert(sound[side].end(), f.to_sound_ms.begin(), f.to_sound_ms.end());
                silence[side].insert(silence[side].end(), f.to_silence_ms.begin(),
                                     f.to_silence_ms.end());
                queue.insert(queue.end(), f.queue_ms.begin(), f.queue_ms.end());
            }
            fprintf(stderr,
                    "ostrel latency on %s, pair %d of %d: medians so far to sound %.1f and "
                    "%.1f ms, to silence %.1f and %.1f ms\n",
                    name.c_str(), pair + 1, settings.pairs, median(sound[0]), median(sound[1]),
                    median(silence[0]), median(silence[1]));
        }
        const std::string on = "ostrel " + name + "/pulse: ";
        rows.push_back(latency_row(on + "key to sound, median, ms", sound[0], sound[1], false));
        rows.push_back(latency_row(on + "key to sound, p95, ms", sound[0], sound[1], true));
        rows.push_back(latency_row(on + "key to silence, median, ms", silence[0], silence[1], false));
        rows.push_back(latency_row(on + "key to silence, p95, ms", silence[0], silence[1], true));
        if (self_check)
            continue;
        rows.push_back(least_row(on + "key to sound, least, ms", sound[0], sound[1]));
        rows.push_back(least_row(on + "key to silence, least, ms", silence[0], silence[1]));
        // What the fixed settings impose. A press is heard (or its silence)
        // once the chunk that SDL mixes after the press has gone through the
        // server: at best the press comes just before a 50 ms pass and a
        // refill, and waits only for what the server holds ahead of it,
        // which pactl reports for the stream at no fixed point of the
        // refills; at worst it also waits a pass and a 4096-frame chunk.
        const double least = queue.empty() ? 0 : *std::min_element(queue.begin(), queue.end());
        const double most = queue.empty() ? 0 : *std::max_element(queue.begin(), queue.end());
        rows.push_back(alone(on + "server queue least, ms", least, {}));
        rows.push_back(alone(on + "server queue most, ms", most, {}));
        rows.push_back(alone(on + "50 ms pass + SDL chunk, ms", poll_ms + chunk_ms, {}));
    }
    return rows;
}

static void usage()
{
    fprintf(stderr, "usage: demo_bench [--short] [--pairs N] [--only kavrin|ostrel] [--self-check] "
                    "[--runtime NAME [--env VAR=VALUE]...]...\n");
    exit(64);
}

int main(int argc, char *argv[])
{
    bench_settings settings;
    bool short_run = false;
    bool self_check = false;
    int pairs = 0;
    std::string only;
    decltype(settings.runtimes) runtimes;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--short") == 0) {
            short_run = true;
        } else if (strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
            pairs = atoi(argv[++i]);
            if (pairs < 1)
                usage();
        } else if (strcmp(argv[i], "--runtime") == 0 && i + 1 < argc) {
            const std::string runtime = argv[++i];
            if (runtime.empty())
                usage();
            runtimes.push_back({runtime, {}});
        } else if (strcmp(argv[i], "--env") == 0 && i + 1 < argc && !runtimes.empty()) {
            const std::string setting = argv[++i];
            const size_t equals = setting.find('=');
            if (equals == 0 || equals == std::string::npos)
                usage();
            runtimes.back().second[setting.substr(0, equals)] = setting.substr(equals + 1);
        } else if (strcmp(argv[i], "--self-check") == 0) {
            self_check = true;
        } else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
            if (only != "kavrin" && only != "ostrel")
                usage();
        } else {
            usage();
        }
    }
    if (short_run)
        settings = {2, 0.3, 0.5, 5, 10, 30, 2, {}};
    if (pairs > 0)
        settings.pairs = pairs;
    settings.runtimes = runtimes.empty() ? decltype(runtimes){{"system", {}}} : runtimes;
    // Mesa's software renderer otherwise starts a thread per processor, and
    // kavrin's pass rate swings two- or threefold from one run to the next.
    setenv("LP_NUM_THREADS", "1", 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");

    std::vector<row> rows;
    try {
        start_xvfb();
        std::vector<std::vector<row> (*)(const bench_settings &, bool)> parts;
        if (only != "ostrel") {
            parts.push_back(measure_kavrin_pairs);
            parts.push_back(measure_kavrin_paced_pairs);
        }
        if (only != "kavrin") {
            parts.push_back(measure_ostrel_pairs);
            parts.push_back(measure_ostrel_cycles);
            parts.push_back(measure_ostrel_latency);
        }
        for (auto part : parts) {
            const std::vector<row> some = part(settings, self_check);
            rows.insert(rows.end(), some.begin(), some.end());
        }
    } catch (const std::exception &e) {
        stop_xvfb();
        fprintf(stderr, "demo_bench: cannot measure: %s\n", e.what());
        return 2;
    }
    stop_xvfb();

    printf("%d pairs, %.1f s measured per interval%s%s\n\n", settings.pairs, settings.measure_s,
           self_check ? ", each floor against itself" : "",
           short_run ? " (short run: the goals are not checked)" : "");
    const bool all_hold = print_table(rows);
    if (short_run || self_check)
        return 0;
    if (!all_hold) {
        printf("\nSome goals do not hold.\n");
        return 1;
    }
    return 0;
}
