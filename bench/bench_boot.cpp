// The Town sample booted in-process against the development server: frames and
// milliseconds from the first frame to "LuaGameAppSDKSignIn", then the cost of
// one frame of the running game (virtual clock) against the same loop with no
// game loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SampleServer.h"
#include "boot/AppRoot.h"
#include "boot/Game.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/render/Light.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the first log line that says the scripts signed in.
class SignInWatch : public Engine::ILogSink {
public:
    void Write(const Engine::LogRecord& record) override {
        if (record.message.rfind("[town] signed in", 0) == 0)
            signedIn = true;
    }
    bool signedIn = false;
};

void BM_EmptyFrame(benchmark::State& state) {
    Engine::Player player;
    for (auto _ : state)
        player.Step(1.0f / 60);
}

// The booted sample's player; it lives for the program (the boot runs once).
Engine::Player* sample = nullptr;

void BM_SampleFrame(benchmark::State& state) {
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = Clock::now();
        sample->Step(1.0f / 60);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_SampleFrame);

}  // namespace

int main(int argc, char** argv) {
    VornBench::SampleServer served("bench_boot", VORN_SAMPLE_PACKAGE);
    if (!served.Ready())
        return 1;
    Engine::Debug::RemoveDefaultSink();

    // The empty loop first: only one player runs at a time.
    std::vector<std::string> args(argv, argv + argc);
    auto watch = std::make_shared<SignInWatch>();
    Engine::Debug::AddSink(watch);
    int result = 0;
    {
        benchmark::Initialize(&argc, argv);
        VornBench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter, "BM_EmptyFrame");
        Engine::Player player;
        sample = &player;
        Engine::SceneObject::Create("Sun")->AddComponent<Engine::Light>();
        auto root = Engine::SceneObject::Create("AppRoot");
        root->AddComponent<AppRoot>();
        auto start = Clock::now();
        root->AddComponent<Town::Game>();
        // The sign-in waits on the server's answers: bounded by real time, not
        // by a count of frames that may run faster than it.
        int frames = 0;
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!watch->signedIn && Clock::now() < deadline) {
            player.Step(1.0f / 60);
            ++frames;
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("boot to LuaGameAppSDKSignIn: %d frames, %.2f ms\n", frames, ms);
        benchmark::RunSpecifiedBenchmarks(&reporter, "BM_SampleFrame");
        auto game = reporter.times.find("BM_SampleFrame");
        auto empty = reporter.times.find("BM_EmptyFrame");
        if (game != reporter.times.end() && empty != reporter.times.end() && empty->second > 0) {
            std::printf(
                "ratio BM_SampleFrame / BM_EmptyFrame = %.2fx (frame cost of the running sample)\n",
                game->second / empty->second);
        }
        sample = nullptr;
        benchmark::Shutdown();
    }
    Engine::Debug::RemoveSink(watch);
    return result;
}
