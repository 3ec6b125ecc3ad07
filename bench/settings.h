// How long and how often the benchmark measures: a full run, or a short one
// that only shows the benchmark works.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct bench_settings {
    int pairs = 5;              // program and floor runs, alternately
    double settle_s = 0.5;      // before each measured interval
    double measure_s = 4.0;     // each measured interval
    int latency_samples = 60;   // key presses timed per kavrin run
    int cycles_low = 100;       // ostrel start/stop cycles at the first reading
    int cycles_high = 1000;     // and at the second
    int latency_presses = 5;    // starts and stops of ostrel timed per run on PulseAudio
    // The SDL 1.2 runtimes ostrel's latency is timed on: each one's name and
    // the environment that runs a program on it (empty: the loader's own).
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> runtimes;
};
