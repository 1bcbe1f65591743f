/*
 * Drives the setting and pack commands as a user would, through RunVorn, and judges them by exit
 * code, printed text and the files they leave. Settings are shown from binary fixtures, then taken
 * through JSON and back; pack is given a small folder and its listing is checked line by line.
 * Exit code 1 stands for work that failed and 2 for a command line that makes no sense.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// The macro is a string literal, so it is wrapped in std::string for + to work. The closing slash
// lets a bare file name follow.
const std::string FIXTURES = std::string(VORN_TEST_DATA_DIR) + "/nrbf/";

}  // namespace

TEST(SettingCommand, ShowPrintsEachFixtureOrItsError) {
    struct Case {
        const char* file;
        int exitCode;
        const char* expected;
    } cases[] = {
        {"VornSetting.full.nrbf", 0, "\"_luaConfigPath\": \"Game/Config/?.lua\""},
        {"VornSetting.nolist.nrbf", 0, "\"_luaSearchPaths\": null"},
        {"VFileSetting.full.nrbf", 0, "\"type\": \"VFileSetting\""},
        {"VornSetting.truncated.nrbf", 1, "NRBF: unexpected end of data at offset 767."},
        {"NotASetting.nrbf", 1, "Unable to cast object of type"},
        {"missing.nrbf", 1, "cannot read"},
    };
    // Expected text may stand anywhere in the output, so a row need not spell out the whole record
    // or message.
    for (const auto& c : cases) {
        ProgramRun run = RunVorn("setting show '" + FIXTURES + c.file + "'");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.file << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.file << "\n" << run.output;
    }
}

// Goes from record to JSON to record to JSON and compares the two printed texts, not the bytes of
// the record files.
TEST(SettingCommand, WhatShowPrintsWritesTheSameRecord) {
    fs::path dir = FreshFolder("setting");
    for (const char* file :
         {"VornSetting.full.nrbf", "VFileSetting.full.nrbf", "VornSetting.empty.nrbf"}) {
        ProgramRun shown = RunVorn("setting show '" + FIXTURES + file + "'");
        // The JSON for the next command is this output, so a failure here ends the test.
        ASSERT_EQ(shown.exitCode, 0) << shown.output;
        std::ofstream(dir / "in.json") << shown.output;
        ProgramRun written = RunVorn("setting write --json '" + (dir / "in.json").string() + "' '" +
                                     (dir / "out.nrbf").string() + "'");
        ASSERT_EQ(written.exitCode, 0) << written.output;
        ProgramRun again = RunVorn("setting show '" + (dir / "out.nrbf").string() + "'");
        EXPECT_EQ(again.output, shown.output) << file;
    }
    // A number where a string or null belongs: valid JSON, but no valid setting.
    std::ofstream(dir / "bad.json") << R"({"type": "VornSetting", "_luaConfigPath": 3})";
    ProgramRun bad = RunVorn("setting write --json '" + (dir / "bad.json").string() + "' '" +
                             (dir / "bad.nrbf").string() + "'");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("Member '_luaConfigPath' must be a string or null."),
              std::string::npos)
        << bad.output;
    // A refused write must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir / "bad.nrbf"));
    EXPECT_EQ(RunVorn("setting write --type Other --json x y").exitCode, 2);
}

TEST(PackCommand, PacksAFolderAndListsTheEntries) {
    fs::path dir = FreshFolder("pack");
    fs::create_directories(dir / "src/assets/Game");
    fs::create_directories(dir / "src/resources");
    std::ofstream(dir / "src/assets/Game/main.lua") << "print(1)";
    std::ofstream(dir / "src/assets/icon.png") << "png";
    ProgramRun run =
        RunVorn("pack '" + (dir / "src").string() + "' -o '" + (dir / "app.zip").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The sizes are those before compression: print(1) is 8 characters.
    EXPECT_NE(run.output.find("deflated assets/Game/main.lua (8 bytes)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("stored   assets/icon.png (3 bytes)"), std::string::npos)
        << run.output;
    // The text stops at the bracket, so the script's size may change without breaking the test.
    EXPECT_NE(run.output.find("deflated assets/Vorn/Lua/Framework/socket/http.lua ("),
              std::string::npos)
        << "the framework's own scripts travel in every package\n"
        << run.output;
    EXPECT_NE(run.output.find("deflated assets/Vorn/Lua/Thrift/GameMessage.lua ("),
              std::string::npos)
        << "the protocol's modules too\n"
        << run.output;
    // 2 + 10 + 82 = 94, so adding or dropping a bundled script means changing this number.
    EXPECT_NE(run.output.find("94 files, 8 folders"), std::string::npos)
        << "the folder's 2, LuaSocket's 10 and the protocol's 82\n"
        << run.output;
    EXPECT_TRUE(fs::exists(dir / "app.zip"));
    // The test never creates the folder 'empty', so pack has no source to read; with no arguments
    // at all it is bad usage.
    EXPECT_EQ(RunVorn("pack '" + (dir / "empty").string() + "' -o x.zip").exitCode, 1);
    EXPECT_EQ(RunVorn("pack").exitCode, 2);
}
