// The fixture of kavrin's end-to-end tests.
#include "kavrin_fixture.h"

#include <algorithm>

using namespace std::chrono_literals;

// Starts kavrin through the base fixture and answers questions about its standard output. Each
// query reads the output file afresh, so waiting is a matter of asking again.
void KavrinTest::start(const launch_options &options)
{
    start_program(kavrin_path(), options);
}

std::vector<std::string> KavrinTest::out_lines() const
{
    return lines_of(read_file(program.stdout_path));
}

bool KavrinTest::wait_for_line(const std::string &line, size_t from) const
{
    return wait_until(
        [&] {
            const auto lines = out_lines();
            // An index past the end is clamped to it, so the search covers nothing until more
            // lines arrive.
            return std::find(lines.begin() + static_cast<long>(std::min(from, lines.size())),
                             lines.end(), line) != lines.end();
        },
        patience(10s));
}

size_t KavrinTest::count_of(const std::string &line) const
{
    const auto lines = out_lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}
