#pragma once

// Runs the registered benchmarks and, for each pair of (ours, baseline) names, prints the ratio of
// their mean real times next to its target, so one run reports both numbers and their relation.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace valtora::bench {

struct Ratio {
    std::string ours;
    std::string baseline;
    std::string target; // e.g. "<= 1.2"
};

int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

} // namespace valtora::bench
