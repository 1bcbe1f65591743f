/*
 * Runs a tiny packed game from the command line and checks that the frame asked for lands on disk
 * as a 1280 by 720 PNG. PackIdleGame builds the package with the program's own pack command,
 * RunVorn plays it and hands back exit code and output, and PngSize reads the picture's size from
 * its header. The runs share one command prefix, so they differ just in their screenshot options.
 */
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
    // A file that cannot be opened gives no bytes and so ends as (0, 0) too.
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type and 4 each for width
    // and height. The length test must come first, or the comparison could read past a short file.
    if (bytes.size() < 24 || !std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), bytes.begin()))
        return {0, 0};
    auto word = [&](std::size_t at) {
        // PNG numbers are big-endian: 1280 is stored as 00 00 05 00, and 5 << 8 gives it back.
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    };
    return {word(16), word(20)};
}

// A package whose scripts just count frames, packed with vorn pack.
std::filesystem::path PackIdleGame(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // This empties the folder, so pack before putting anything else in it.
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework");
    fs::create_directories(dir / "src" / "resources");
    // The temporary stream closes at the end of the statement, so the script is on disk before
    // pack reads it.
    std::ofstream(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework" / "RequireList.lua")
        << "frames = 0\nfunction LuaGameAppUpdate() frames = frames + 1 end\n";
    std::ofstream(dir / "src" / "resources" / "VornAssetManagerSetting.json")
        << R"({"usebundleLoader": false})";
    ProgramRun pack =
        RunVorn("pack '" + (dir / "src").string() + "' -o '" + (dir / "app.zip").string() + "'");
    // An ASSERT cannot be used in a function that returns a value; a failed pack is recorded and
    // the path returned anyway.
    EXPECT_EQ(pack.exitCode, 0) << pack.output;
    return dir / "app.zip";
}

}  // namespace

TEST(Screenshot, RunWritesAPictureOfTheScreenAtTheChosenFrame) {
    auto dir = FreshFolder("screenshot");
    auto package = PackIdleGame(dir);
    auto shot = dir / "shot.png";
    std::string common = "run --package '" + package.string() +
                         "' --virtual-clock --strict --frames 5 --data-dir '" +
                         (dir / "data").string() + "' ";
    ProgramRun run = RunVorn(common + "--screenshot '" + shot.string() + "' --at-frame 2");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("wrote " + shot.string() + " after frame 2"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("played 5 frames"), std::string::npos) << run.output;
    EXPECT_EQ(PngSize(shot), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));

    // Without a frame the picture is of the last one.
    std::filesystem::remove(shot);
    // The first picture was removed, so the size check below needs one written by this run.
    ProgramRun last = RunVorn(common + "--screenshot '" + shot.string() + "'");
    EXPECT_NE(last.output.find("after frame 5"), std::string::npos) << last.output;
    EXPECT_EQ(PngSize(shot).first, 1280u);

    // A picture that cannot be written fails the run with 1; a frame without a picture, or frame
    // 0, is bad usage and gives 2.
    struct Case {
        std::string arguments;
        int exitCode;
    } failures[] = {
        {common + "--screenshot /nonexistent-dir/shot.png", 1},
        {common + "--at-frame 2", 2},
        {common + "--screenshot x.png --at-frame 0", 2},
    };
    for (const auto& c : failures) {
        ProgramRun failed = RunVorn(c.arguments);
        EXPECT_EQ(failed.exitCode, c.exitCode) << c.arguments << "\n" << failed.output;
    }
}
