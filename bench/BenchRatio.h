#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and then prints, for each (measured,
// baseline) pair, the ratio of their best real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The best of the repetitions: other load on the machine only ever adds time.
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.run_name.function_name;
            double time = run.GetAdjustedRealTime();
            auto found = _times.find(name);
            if (found == _times.end() || time < found->second) _times[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& measured, const std::string& baseline, double goal) const {
        auto a = _times.find(measured), b = _times.find(baseline);
        if (a == _times.end() || b == _times.end() || b->second <= 0) return;
        double ratio = a->second / b->second;
        std::printf("ratio %s / %s = %.2fx (goal at most %.2fx)\n", measured.c_str(), baseline.c_str(), ratio, goal);
    }

private:
    std::map<std::string, double> _times;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs,
                         const std::vector<double>& goals) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (std::size_t i = 0; i < pairs.size(); ++i) reporter.PrintRatio(pairs[i].first, pairs[i].second, goals[i]);
    benchmark::Shutdown();
    return 0;
}
