// Medians, percentiles and the printed table.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Sorts its own copy, so the caller's values keep their order, on which the pairing in
// median_ratio rests.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count takes the mean of the middle two: 1, 2, 4, 9 give 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The rank counts from 1: for p = 90 and seven values, 6.3 rounds up to 7, the largest.
    const auto rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    // At p = 0 the rank is 0, and without the clamp the index would wrap round below zero.
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double median_ratio(const std::vector<double> &program, const std::vector<double> &floor)
{
    std::vector<double> ratios;
    // Run i is set against floor run i; runs beyond the shorter list are left out, and with no
    // pairs the result is 0.
    for (size_t i = 0; i < program.size() && i < floor.size(); ++i)
        ratios.push_back(program[i] / floor[i]);
    return median(ratios);
}

bool holds(const row &r)
{
    switch (r.wanted.kind) {
    case goal_kind::ratio_at_least:
        return r.ratio >= r.wanted.a;
    case goal_kind::ratio_at_most:
        return r.ratio <= r.wanted.a;
    case goal_kind::value_at_most:
        return r.program <= r.wanted.a;
    case goal_kind::value_below:
        return r.program < r.wanted.a;
    case goal_kind::value_within:
        return r.program >= r.wanted.a && r.program <= r.wanted.b;
    case goal_kind::ratio_or_noise:
        // Either test is enough: with a = 1.1 and b = 5, a program at 3 over a floor of 2 misses
        // on its ratio, 1.5, but is only 1 above, so the goal holds.
        return r.ratio <= r.wanted.a || r.program - r.floor <= r.wanted.b;
    // A row without a goal counts as holding, so it cannot fail the table.
    case goal_kind::none:
        break;
    }
    return true;
}

static std::string describe(const goal &g)
{
    char text[64];
    switch (g.kind) {
    case goal_kind::ratio_at_least:
        snprintf(text, sizeof text, "ratio >= %.2f", g.a);
        break;
    case goal_kind::ratio_at_most:
        snprintf(text, sizeof text, "ratio <= %.2f", g.a);
        break;
    case goal_kind::value_at_most:
        snprintf(text, sizeof text, "<= %g", g.a);
        break;
    case goal_kind::value_below:
        snprintf(text, sizeof text, "< %g", g.a);
        break;
    case goal_kind::value_within:
        snprintf(text, sizeof text, "%g to %g", g.a, g.b);
        break;
    case goal_kind::ratio_or_noise:
        snprintf(text, sizeof text, "<=%.2f or +%.0f", g.a, g.b);
        break;
    case goal_kind::none:
        return "-";
    }
    return text;
}

static std::string number(double value)
{
    char text[32];
    // The size is judged without its sign: 99.5 prints as 99.500, -250 as -250.0.
    snprintf(text, sizeof text, std::fabs(value) >= 100 ? "%.1f" : "%.3f", value);
    return text;
}

bool print_table(const std::vector<row> &rows)
{
    bool all_hold = true;
    // The figure column as wide as its longest name (runtimes' names vary).
    int width = 48;
    for (const row &r : rows)
        width = std::max(width, static_cast<int>(r.figure.size()));
    printf("| %-*s | %10s | %10s | %7s | %-13s | %-5s |\n", width, "figure", "program", "floor",
           "ratio", "goal", "holds");
    // Each rule is its column's width plus 2, for the spaces beside the bars.
    printf("|%s|%s|%s|%s|%s|%s|\n", std::string(static_cast<size_t>(width) + 2, '-').c_str(),
           std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(9, '-').c_str(),
           std::string(15, '-').c_str(), std::string(7, '-').c_str());
    for (const row &r : rows) {
        const bool ok = holds(r);
        // The row is judged before this, so each one gets its own mark even after another has
        // failed.
        all_hold = all_hold && ok;
        printf("| %-*s | %10s | %10s | %7s | %-13s | %-5s |\n", width, r.figure.c_str(),
               number(r.program).c_str(), r.has_floor ? number(r.floor).c_str() : "-",
               r.has_floor ? number(r.ratio).c_str() : "-", describe(r.wanted).c_str(),
               r.wanted.kind == goal_kind::none ? "-" : ok ? "yes" : "NO");
    }
    return all_hold;
}
