// Reading a program's output from a pipe with poll, so that each line is taken
// (and stamped) the moment it arrives.
#include "line_reader.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

// Waits until more output arrives or the deadline passes; false at the deadline.
static bool read_more(line_reader &reader, bench_clock::time_point deadline)
{
    char chunk[65536];
    for (;;) {
        const auto now = bench_clock::now();
        // Past the deadline, still take what has already arrived.
        const auto left = now >= deadline ? std::chrono::milliseconds(0)
                                          : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                deadline - now) + std::chrono::milliseconds(1);
        pollfd p{reader.fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0) {
            if (now >= deadline)
                return false;
            continue;
        }
        const ssize_t n = read(reader.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reader.ended = true;
            return false;
        }
        reader.read_at = bench_clock::now();
        reader.buffered.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

bool read_lines_until(line_reader &reader, bench_clock::time_point deadline,
                      const std::function<bool(const std::string &, bench_clock::time_point)> &on_line)
{
    size_t start = 0;
    for (;;) {
        const size_t end = reader.buffered.find('\n', start);
        if (end != std::string::npos) {
            const bool stop = on_line(reader.buffered.substr(start, end - start), reader.read_at);
            start = end + 1;
            if (stop) {
                reader.buffered.erase(0, start);
                return true;
            }
            continue;
        }
        reader.buffered.erase(0, start);
        start = 0;
        if (reader.ended || !read_more(reader, deadline))
            return false;
    }
}

void drain_lines(line_reader &reader, std::chrono::milliseconds span)
{
    read_lines_until(reader, bench_clock::now() + span,
                     [](const std::string &, bench_clock::time_point) { return false; });
}
