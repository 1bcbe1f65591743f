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

// How a cost grows with the work: time of `largest` over time of `smallest`,
// the same work `work` times over.
struct Growth {
    std::string smallest;
    std::string largest;
    double work;
    std::string goal;  // e.g. "flat: at most 1.5x"
};

// A counter of one run held against an absolute goal.
struct Limit {
    std::string run;
    std::string counter;
    std::string goal;  // e.g. "at most 5 ms"
};

// Prints the usual console table and keeps each run's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            std::string name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                name = run.run_name.str();
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                name = run.benchmark_name();
            } else {
                continue;
            }
            times[name] = run.GetAdjustedRealTime();
            for (const auto& [counter, value] : run.counters)
                counters[name][counter] = value.value;
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, std::map<std::string, double>> counters;
};

// The body of a benchmark program's main: runs everything, then prints each
// ratio, growth and limit.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const std::vector<Growth>& growths = {},
                         const std::vector<Limit>& limits = {}) {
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
    for (const Growth& growth : growths) {
        auto smallest = reporter.times.find(growth.smallest);
        auto largest = reporter.times.find(growth.largest);
        if (smallest == reporter.times.end() || largest == reporter.times.end() ||
            smallest->second == 0) {
            std::printf("growth %s -> %s: not measured\n", growth.smallest.c_str(),
                        growth.largest.c_str());
            continue;
        }
        double ratio = largest->second / smallest->second;
        std::printf("growth %s -> %s = %.2fx for %gx the work, %.2fx per unit (goal: %s)\n",
                    growth.smallest.c_str(), growth.largest.c_str(), ratio, growth.work,
                    ratio / growth.work, growth.goal.c_str());
    }
    for (const Limit& limit : limits) {
        auto run = reporter.counters.find(limit.run);
        if (run == reporter.counters.end() || !run->second.count(limit.counter)) {
            std::printf("limit %s %s: not measured\n", limit.run.c_str(), limit.counter.c_str());
            continue;
        }
        std::printf("limit %s %s = %g (goal: %s)\n", limit.run.c_str(), limit.counter.c_str(),
                    run->second.at(limit.counter), limit.goal.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace VornBench
