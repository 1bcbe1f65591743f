#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace VornBench {

// A comparison printed after the run: time of `subject` over time of `baseline`.
struct Ratio {
    std::string subject;
    std::string baseline;
    std::string goal;  // e.g. "at most 1.5x"
};

// Prints the usual console table and keeps each run's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
};

// The body of a benchmark program's main: runs everything, then prints each ratio.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio& ratio : ratios) {
        auto subject = reporter.times.find(ratio.subject);
        auto baseline = reporter.times.find(ratio.baseline);
        if (subject == reporter.times.end() || baseline == reporter.times.end() ||
            baseline->second == 0) {
            std::printf("ratio %s / %s: not measured\n", ratio.subject.c_str(),
                        ratio.baseline.c_str());
            continue;
        }
        std::printf("ratio %s / %s = %.2fx (goal: %s)\n", ratio.subject.c_str(),
                    ratio.baseline.c_str(), subject->second / baseline->second, ratio.goal.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace VornBench
