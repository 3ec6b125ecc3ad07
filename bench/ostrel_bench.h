// Measuring ostrel, or its floor, in one run: processor share and main-thread
// wake-ups while idle and while playing, and peak memory; and ostrel's resident
// memory over many start/stop cycles.
#pragma once

#include "settings.h"

#include <string>

struct ostrel_figures {
    double idle_cpu_percent = 0;      // of one processor
    double playing_cpu_percent = 0;
    double idle_wakeups_per_second = 0;
    double playing_wakeups_per_second = 0;
    double peak_mb = 0;               // VmHWM after the playing interval
};

// Runs the program at `path` once in `music_dir`, the folder of its music file,
// with SDL's dummy audio driver: an idle interval, then M, then a playing one.
// Throws std::runtime_error when the program cannot be measured.
ostrel_figures measure_ostrel(const std::string &path, const std::string &music_dir,
                              const bench_settings &settings);

struct cycle_memory {
    double low_mb = 0;   // VmRSS after settings.cycles_low start/stop cycles
    double high_mb = 0;  // and after settings.cycles_high
};

// Presses M through XTEST twice per cycle, paced so that SDL sees every press.
cycle_memory measure_cycles(const std::string &path, const std::string &music_dir,
                            const bench_settings &settings);
