#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramRun.h"
#include "engine/render/Bitmap.h"

namespace fs = std::filesystem;

namespace {

// The GPU renderer rounds its blends and bilinear weights in its own way, and
// its edge rule for triangles can take a pixel whose centre lies on an edge
// that the rasteriser leaves (or the other way round): a channel may differ
// by this much anywhere, and a few pixels on edges by more.
constexpr int CHANNEL_TOLERANCE = 3;
constexpr double DIFFERING_SHARE = 0.002;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The draw calls of the frame a screenshot was taken of, from the trace; -1 if not there.
int DrawCalls(const std::string& trace) {
    std::size_t at = trace.rfind("[vorn] frame ");
    int frame = 0, calls = -1;
    if (at == std::string::npos ||
        std::sscanf(trace.c_str() + at, "[vorn] frame %d drawn in %d draw calls", &frame, &calls) !=
            2)
        return -1;
    return calls;
}

}  // namespace

// The sample's screens in a window drawn by the GPU renderer, against the CPU
// rasteriser's picture of the same frame: the same within the tolerance, and
// the town in at most 20 draw calls.
TEST(SamplePictures, TheGpuDrawsTheSampleAsTheRasteriserDoes) {
    struct Row {
        const char* name;
        const char* options;
    } rows[] = {
        {"login", "--at-frame 20"},
        {"mail-list", "--at-frame 8"},
        {"town", ""},
        {"moved-map", "--drag TownMap,120,-40 --pinch TownMap,1.02 --twist TownMap,3"},
    };
    for (const auto& row : rows) {
        fs::path dir = FreshFolder(std::string("gpu-") + row.name);
        ProgramRun run =
            RunVorn("play --virtual-clock --quiet --size 1280x720 --data-dir '" +
                        (dir / "data").string() + "' --trace '" + (dir / "trace.txt").string() +
                        "' --screenshot '" + (dir / "gpu.png").string() + "' --reference '" +
                        (dir / "cpu.png").string() + "' " + row.options,
                    "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
        std::string trace = ReadText(dir / "trace.txt");
        ASSERT_EQ(run.exitCode, 0) << row.name << "\n" << run.output << trace;
        Engine::Bitmap gpu = Engine::Bitmap::ReadPng((dir / "gpu.png").string());
        Engine::Bitmap cpu = Engine::Bitmap::ReadPng((dir / "cpu.png").string());
        auto difference = Engine::Bitmap::Compare(cpu, gpu, CHANNEL_TOLERANCE);
        ASSERT_TRUE(difference.sameSize) << row.name;
        double share = static_cast<double>(difference.pixelsOverTolerance) /
                       (static_cast<double>(gpu.width()) * gpu.height());
        EXPECT_LE(share, DIFFERING_SHARE) << row.name << ": " << difference.pixelsOverTolerance
                                          << " pixels differ, the largest channel difference is "
                                          << difference.maxChannelDifference;
        int calls = DrawCalls(trace);
        EXPECT_GE(calls, 1) << row.name << "\n" << trace;
        EXPECT_LE(calls, 20) << row.name;
        std::printf("%s: %lld pixels over %d, largest difference %d, %d draw calls\n", row.name,
                    static_cast<long long>(difference.pixelsOverTolerance), CHANNEL_TOLERANCE,
                    difference.maxChannelDifference, calls);
    }
}

// Without a GL context (SDL's dummy video driver has none) the window cannot
// open: one line says why, and the program ends with 1.
TEST(SamplePictures, WithoutAGlContextItSaysSoInOneLine) {
    fs::path dir = FreshFolder("gpu-no-gl");
    ProgramRun run = RunVorn("play --frames 3 --quiet --data-dir '" + (dir / "data").string() + "'",
                             "SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.rfind("vorn play: ", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}
