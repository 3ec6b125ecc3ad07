// Reading a program's standard output from a pipe as it comes, line by line,
// each line stamped with the moment it was read.
#pragma once

#include <chrono>
#include <functional>
#include <string>

using bench_clock = std::chrono::steady_clock;

struct line_reader {
    int fd = -1;           // the pipe's reading end
    std::string buffered;  // read but not yet given out
    bench_clock::time_point read_at; // when the buffered bytes were read
    bool ended = false;    // the writer has closed the pipe
};

// Gives every line that arrives before the deadline to on_line, without its
// newline, with the time it was read; stops early when on_line returns true
// or the pipe ends. Returns true if on_line asked to stop.
bool read_lines_until(line_reader &reader, bench_clock::time_point deadline,
                      const std::function<bool(const std::string &, bench_clock::time_point)> &on_line);

// Reads and drops whatever arrives in the next `span`; with a span of 0, what
// has arrived already.
void drain_lines(line_reader &reader, std::chrono::milliseconds span);
