// The fixture of kavrin's end-to-end tests. Its lines, its launch options
// and its scene check are in kavrin_scene.h.
#pragma once

#include "kavrin_scene.h"
#include "end_to_end_test.h"

#include <cstddef>
#include <string>
#include <vector>

// kavrin started in the test's own X server, its output read back by line.
class KavrinTest : public EndToEndTest {
protected:
    void start(const launch_options &options = kavrin_options());

    std::vector<std::string> out_lines() const;

    // Waits until standard output holds the line (at or after index `from`).
    bool wait_for_line(const std::string &line, size_t from = 0) const;

    size_t count_of(const std::string &line) const;
};
