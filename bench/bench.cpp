// demo_bench: measures kavrin and ostrel against their floors, the least code
// that does the same work, in a private Xvfb, and prints the table of figures.
// Usage: demo_bench [--short] [--pairs N] [--only kavrin|ostrel] [--self-check]
// --self-check measures each floor against itself instead: how far the
// machine's own drift moves the ratios.
#include "kavrin_bench.h"
#include "ostrel_bench.h"
#include "report.h"
#include "xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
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

static void usage()
{
    fprintf(stderr, "usage: demo_bench [--short] [--pairs N] [--only kavrin|ostrel] [--self-check]\n");
    exit(64);
}

int main(int argc, char *argv[])
{
    bench_settings settings;
    bool short_run = false;
    bool self_check = false;
    int pairs = 0;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--short") == 0) {
            short_run = true;
        } else if (strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
            pairs = atoi(argv[++i]);
            if (pairs < 1)
                usage();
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
        settings = {2, 0.3, 0.5, 5, 10, 30};
    if (pairs > 0)
        settings.pairs = pairs;
    // Mesa's software renderer otherwise starts a thread per processor, and
    // kavrin's pass rate swings two- or threefold from one run to the next.
    setenv("LP_NUM_THREADS", "1", 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");

    std::vector<row> rows;
    try {
        start_xvfb();
        std::vector<std::vector<row> (*)(const bench_settings &, bool)> parts;
        if (only != "ostrel")
            parts.push_back(measure_kavrin_pairs);
        if (only != "kavrin") {
            parts.push_back(measure_ostrel_pairs);
            parts.push_back(measure_ostrel_cycles);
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
