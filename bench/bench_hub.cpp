// Hub dispatch of N each-frame callbacks against a plain loop over
// std::vector<std::function<void()>> calling the same callbacks.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "RatioReporter.h"
#include "core/CallbackList.h"

namespace {

// Sets up 256 pumps and their callbacks before the timed loop in each benchmark, so registration
// isn't timed, and main gives RunWithRatios the pair of names to compare.
constexpr int CALLBACKS = 256;

struct Pump {
    long long counter = 0;
    // DoNotOptimize keeps the increment from being folded away with the call around it.
    void Update() { benchmark::DoNotOptimize(++counter); }
};

void BM_HubDispatch(benchmark::State& state) {
    // Sized once and not grown afterwards, because the list is given the address of each element.
    std::vector<Pump> pumps(CALLBACKS);
    Vorn::CallbackList<> list;
    for (auto& pump : pumps)
        list.Register({&pump, &Pump::Update});
    for (auto _ : state)
        list.Dispatch();
}

void BM_FunctionVector(benchmark::State& state) {
    std::vector<Pump> pumps(CALLBACKS);
    std::vector<std::function<void()>> list;
    for (auto& pump : pumps)
        list.emplace_back([&pump] { pump.Update(); });
    for (auto _ : state) {
        for (const auto& callback : list)
            callback();
    }
}

BENCHMARK(BM_HubDispatch);
BENCHMARK(BM_FunctionVector);

}  // namespace

int main(int argc, char** argv) {
    return VornBench::RunWithRatios(argc, argv,
                                    {{"BM_HubDispatch", "BM_FunctionVector", "at most 1.5x"}});
}
