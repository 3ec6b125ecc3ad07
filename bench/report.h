// The benchmark's table: each figure, its floor's, their ratio, the goal and
// whether it holds.
#pragma once

#include <string>
#include <vector>

double median(std::vector<double> values);
// The p-th percentile (0..100), by nearest rank.
double percentile(std::vector<double> values, double p);

// Per pair, program over floor, and the median of those ratios.
double median_ratio(const std::vector<double> &program, const std::vector<double> &floor);

// ratio_or_noise: the ratio is at most a, or the program's figure is at most
// b above the floor's (b: the noise of the floor measured against itself).
enum class goal_kind {
    none,
    ratio_at_least,
    ratio_at_most,
    value_at_most,
    value_below,
    value_within,
    ratio_or_noise
};

struct goal {
    goal_kind kind = goal_kind::none;
    double a = 0, b = 0;   // the bound, or the range [a, b]
};

struct row {
    std::string figure;
    double program = 0;
    bool has_floor = false;
    double floor = 0;
    double ratio = 0;
    goal wanted;
};

bool holds(const row &r);

// Prints the table; returns true if every goal holds.
bool print_table(const std::vector<row> &rows);
