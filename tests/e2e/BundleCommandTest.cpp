/*
 * Builds bundles from a small source folder written on the spot and lists one of them, running the
 * program as a user would. The build's output folder feeds the listing, so the build has to
 * succeed first. The runs after that check the exit codes of refused and malformed commands and of
 * the help.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {}  // namespace

TEST(BundleCommand, BuildsTheStoreAndListsABundle) {
    fs::path dir = FreshFolder("bundle");
    fs::create_directories(dir / "src/Texts");
    fs::create_directories(dir / "src/UI");
    std::ofstream(dir / "src/bundles.json")
        << R"({"bundles": [{"name": "texts", "folders": ["Texts"]}, {"name": "ui/windows", "folders": ["UI"]}]})";
    std::ofstream(dir / "src/Texts/hello.txt") << "hello";
    // The reference to Texts/hello is what makes ui/windows depend on texts in the output expected
    // below.
    std::ofstream(dir / "src/UI/Main.prefab.json")
        << R"({"components": [{"type": "T", "fields": {"t": {"asset": "Texts/hello"}}}]})";
    fs::path out = dir / "out/Bundles/Android";
    ProgramRun run = RunVorn("bundle '" + (dir / "src").string() + "' -o '" + out.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("bundle ui/windows: 1 assets, depends on texts"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("2 bundles and the main bundle Android"), std::string::npos)
        << run.output;
    for (const char* file :
         {"texts", "ui/windows", "Android", "assetMapName.xml", "bundle2Atlas.xml"}) {
        EXPECT_TRUE(fs::exists(out / file)) << file;
    }

    ProgramRun list = RunVorn("bundle --list '" + (out / "texts").string() + "'");
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_EQ(list.output, "bundle texts\n  Texts/hello.txt  (text, 5 bytes)\n");

    EXPECT_EQ(RunVorn("bundle --list '" + (dir / "src/Texts/hello.txt").string() + "'").exitCode,
              1);
    // Texts lies under src, so this source folder does not exist.
    EXPECT_EQ(
        RunVorn("bundle '" + (dir / "Texts").string() + "' -o '" + out.string() + "'").exitCode, 1);
    EXPECT_EQ(RunVorn("bundle").exitCode, 2);
    // Building and listing in one command is bad usage, hence 2 and not 1.
    EXPECT_EQ(RunVorn("bundle x --list y").exitCode, 2);
    EXPECT_EQ(RunVorn("bundle --help").exitCode, 0);
}
