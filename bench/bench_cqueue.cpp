// CQueue with 4 producers and 1 consumer against std::deque behind a std::mutex
// doing the same hand-over. Each iteration moves one batch through the queue.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "core/CQueue.h"

namespace {

constexpr int PRODUCERS = 4;
constexpr int PER_PRODUCER = 20000;

// The baseline: the plain locked deque a caller would write by hand.
class MutexDeque {
public:
    void Enqueue(int item) {
        std::lock_guard lock(_mutex);
        _items.push_back(item);
    }
    bool TryDequeue(int& item) {
        std::lock_guard lock(_mutex);
        if (_items.empty())
            return false;
        item = _items.front();
        _items.pop_front();
        return true;
    }

private:
    std::mutex _mutex;
    std::deque<int> _items;
};

template <class Queue>
void RunBatch(Queue& queue) {
    std::vector<std::thread> producers;
    producers.reserve(PRODUCERS);
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < PER_PRODUCER; ++i)
                queue.Enqueue(p * PER_PRODUCER + i);
        });
    }
    long long sum = 0;
    int item = 0;
    for (int taken = 0; taken < PRODUCERS * PER_PRODUCER;) {
        if (queue.TryDequeue(item)) {
            sum += item;
            ++taken;
        }
    }
    for (auto& producer : producers)
        producer.join();
    benchmark::DoNotOptimize(sum);
}

void BM_CQueue_4P1C(benchmark::State& state) {
    Vorn::CQueue<int> queue;
    for (auto _ : state)
        RunBatch(queue);
    state.SetItemsProcessed(state.iterations() * PRODUCERS * PER_PRODUCER);
}

void BM_MutexDeque_4P1C(benchmark::State& state) {
    MutexDeque queue;
    for (auto _ : state)
        RunBatch(queue);
    state.SetItemsProcessed(state.iterations() * PRODUCERS * PER_PRODUCER);
}

BENCHMARK(BM_CQueue_4P1C)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutexDeque_4P1C)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The baseline's time over CQueue's: above 1 means CQueue moves the batch faster.
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_MutexDeque_4P1C/real_time", "BM_CQueue_4P1C/real_time", "at least 1.0x"}});
}
