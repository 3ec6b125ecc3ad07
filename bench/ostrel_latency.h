// ostrel's latency on a real sound server: from a press of M to the first
// sound out of the private PulseAudio's null sink, and from the next press to
// the silence, each press stamped right after XSync and each sound placed in
// time by the arrival of parec's short reads, on one clock.
#pragma once

#include "pulse.h"
#include "settings.h"

#include <map>
#include <string>
#include <vector>

struct latency_figures {
    std::vector<double> to_sound_ms;     // one per press that started the piece
    std::vector<double> to_silence_ms;   // one per press that stopped it
    std::vector<double> queue_ms;        // what the server held for the stream, sampled while playing
                                         // at no fixed point of SDL's refills
};

// Writes the benchmark's piece into `dir` as ostrel's music file: one steady tone,
// so that its first sample and its last are plain to see.
void write_latency_piece(const std::string &dir);

// Runs the program at `path` once in `music_dir` on the server, with the
// environment `runtime_env` added (the SDL 1.2 runtime), and times
// settings.latency_presses starts and as many stops. Throws
// std::runtime_error when the program cannot be measured.
latency_figures measure_latency(const std::string &path, const std::string &music_dir,
                                const std::map<std::string, std::string> &runtime_env,
                                const pulse_server &server, const bench_settings &settings);
