#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ProgramRun.h"

namespace {

// Width and height from a PNG file's header, or (0, 0) when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || !std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), bytes.begin())) return {0, 0};
    auto word = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               std::uint32_t{bytes[at + 3]};
    };
    return {word(16), word(20)};
}

}  // namespace

TEST(Screenshot, RunWritesAPictureOfTheScreenAtTheChosenFrame) {
    auto dir = std::filesystem::path(VORN_BINARY_DIR) / "e2e-screenshot";
    std::filesystem::create_directories(dir);
    auto shot = dir / "shot.png";
    std::filesystem::remove(shot);
    ProgramRun run = RunVorn("run --frames 3 --screenshot " + shot.string() + " --at-frame 1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("after frame 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ran 3 frames"), std::string::npos) << run.output;
    EXPECT_EQ(PngSize(shot), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));

    struct Case {
        const char* arguments;
        int exitCode;
    } failures[] = {
        {"run --frames 1 --screenshot /nonexistent-dir/shot.png", 1},
        {"run --at-frame 2", 2},
        {"run --screenshot x.png --at-frame -1", 2},
    };
    for (const auto& c : failures) {
        ProgramRun failed = RunVorn(c.arguments);
        EXPECT_EQ(failed.exitCode, c.exitCode) << c.arguments << "\n" << failed.output;
    }
}
