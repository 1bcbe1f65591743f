// The sample's town frame drawn by the GPU renderer against the CPU rasteriser,
// same frame, same run: the CPU time to read the scene into the draw list and
// submit it to GL (the GL's own work left to run behind), the same with the
// GL's work waited for (glFinish), and the rasteriser's picture. Runs without
// a display on SDL's offscreen driver (Mesa's llvmpipe draws on the CPU, so
// "with the GPU's work" is llvmpipe's time there).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "RatioReporter.h"
#include "SampleServer.h"
#include "boot/AppRoot.h"
#include "boot/Game.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/render/Light.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/DrawList.h"
#include "windowed/GpuRenderer.h"
#include "windowed/Window.h"

namespace {

// Notes when the town is built: its window and map are open and the first
// building has gone up (the sample quits by itself soon after, so the frame
// is taken there and the game stepped no further).
class TownWatch : public Engine::ILogSink {
public:
    void Write(const Engine::LogRecord& record) override {
        if (record.message.find("is now Farm") != std::string::npos)
            built = true;
    }
    bool built = false;
};

Engine::Windowed::GpuRenderer* renderer = nullptr;

void BM_TownFrameRasterizer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Engine::UI::CanvasRasterizer::RenderScreen());
}

void BM_TownFrameDrawList(benchmark::State& state) {
    std::size_t items = 0;
    for (auto _ : state) {
        auto passes = Engine::UI::DrawList::ForScreen();
        items = 0;
        for (const auto& pass : passes)
            items += pass.items.size();
        benchmark::DoNotOptimize(passes);
    }
    state.counters["items"] = static_cast<double>(items);
}

void BM_TownFrameGpuSubmit(benchmark::State& state) {
    for (auto _ : state) {
        renderer->Draw();
        // The GL's work is not timed here; it is waited for so frames do not pile up.
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draw_calls"] = renderer->drawCalls();
}

void BM_TownFrameGpuFinished(benchmark::State& state) {
    for (auto _ : state) {
        renderer->Draw();
        glFinish();
    }
    state.counters["draw_calls"] = renderer->drawCalls();
}

BENCHMARK(BM_TownFrameRasterizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFrameDrawList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFrameGpuSubmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TownFrameGpuFinished)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    VornBench::SampleServer served("bench_gpu", VORN_SAMPLE_PACKAGE);
    if (!served.Ready())
        return 1;
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine::Debug::RemoveDefaultSink();
    auto watch = std::make_shared<TownWatch>();
    Engine::Debug::AddSink(watch);
    int result = 0;
    try {
        Engine::Screen::SetResolution(1280, 720);
        Engine::Windowed::Window window("bench", 1280, 720);
        Engine::Windowed::GpuRenderer gpu(window);
        renderer = &gpu;
        Engine::Player player;
        Engine::SceneObject::Create("Sun")->AddComponent<Engine::Light>();
        Engine::SceneObject::Create("AppRoot")->AddComponent<AppRoot>();
        Engine::SceneObject::Find("AppRoot")->AddComponent<Town::Game>();
        // The server builds on its own wall clock, so the wait is bounded by
        // real time, not by a count of frames that may run faster than it.
        int frames = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!watch->built && std::chrono::steady_clock::now() < deadline) {
            player.Step(1.0f / 60);
            ++frames;
        }
        if (!watch->built)
            throw std::runtime_error("the sample never built its farm");
        // The farm shows.
        player.Step(1.0f / 60);
        std::printf("town built after %d frames\n", frames);
        result = VornBench::RunWithRatios(
            argc, argv,
            {{"BM_TownFrameGpuSubmit", "BM_TownFrameRasterizer", "at most 0.1x"},
             {"BM_TownFrameGpuFinished", "BM_TownFrameRasterizer", "reported (llvmpipe's work)"},
             {"BM_TownFrameDrawList", "BM_TownFrameRasterizer", "reported (reading the scene)"}});
        renderer = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_gpu: %s\n", error.what());
        result = 1;
    }
    Engine::Debug::RemoveSink(watch);
    return result;
}
