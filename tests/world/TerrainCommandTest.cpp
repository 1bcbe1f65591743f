/*
 * Tests the `vorn terrain` command from outside, by running the built program through a shell and
 * comparing its exit code and printed text. The steps share nothing but the database file, so each
 * result depends on what the earlier commands left on disk. Exit code 0 means success, 1 that the
 * request failed on the given file, and 2 that the arguments were unacceptable. Some tests also
 * copy or damage the file between two runs.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../database/TempDatabase.h"

namespace {

// An exitCode of -1 means that the command could not be started or did not end by exiting
// normally.
struct Result {
    int exitCode;
    std::string output;  // stdout and stderr together
};

// Runs `vorn terrain <arguments>`; the arguments are plain words (no quoting needed).
Result Terrain(const std::string& arguments) {
    // popen captures only stdout, so stderr is redirected into it; error messages arrive there
    // too.
    std::string command = std::string(VORN_PROGRAM) + " terrain " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, "popen failed"};
    std::string output;
    std::array<char, 4096> buffer;
    std::size_t n;
    // Reads to the end of the output before pclose, which waits for the child; a child still
    // writing to a full pipe would otherwise be stuck.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    int status = pclose(pipe);
    // pclose returns a wait status, from which the exit code may be taken only when WIFEXITED
    // holds.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<char>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // another process opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// Sets the cell count of a table leaf page (type 0x0d) holding rows to zero, as
// a torn write of that page's header would: the first such page, or the middle one.
void CutLeaf(const std::string& path, bool middle) {
    // The scan relies on the database using pages of this size.
    constexpr std::size_t PAGE = 4096;
    std::vector<char> bytes = ReadFile(path);
    std::vector<std::size_t> leaves;
    // Starts at the second page, because in the first one the database file header comes before
    // the page header.
    for (std::size_t at = PAGE; at + PAGE <= bytes.size(); at += PAGE) {
        // The count is a big-endian pair at offsets 3 and 4. Each byte goes through uint8_t
        // because a signed char of 0x80 or more would turn negative.
        auto count =
            (static_cast<uint8_t>(bytes[at + 3]) << 8) | static_cast<uint8_t>(bytes[at + 4]);
        if (static_cast<uint8_t>(bytes[at]) == 0x0d && count > 0)
            leaves.push_back(at);
    }
    // With at least three leaves the middle one is never the first: of three, index 1 is taken. A
    // failure here returns from this function only, so the calling test carries on.
    ASSERT_GT(leaves.size(), 2u);
    std::size_t at = middle ? leaves[leaves.size() / 2] : leaves.front();
    bytes[at + 3] = bytes[at + 4] = 0;
    WriteFile(path, bytes);
}

}  // namespace

TEST(TerrainCommand, TheFileAloneHoldsTheMapOnceTheToolExits) {
    TempDatabase file;
    const std::string& db = file.Path();
    const std::string copy = db + "-copy.db";
    ASSERT_EQ(Terrain("create " + db + " --width 30 --height 30").exitCode, 0);
    // No write-ahead log may remain, since changes still in it would be absent from a copy of the
    // main file alone.
    EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
    std::filesystem::copy_file(db, copy, std::filesystem::copy_options::overwrite_existing);
    Result shown = Terrain("show " + copy + " 29 29");
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // (29, 29) is the last cell of a 30 x 30 map counted from 0.
    EXPECT_EQ(shown.output.rfind("cell (29, 29)", 0), 0u) << shown.output;

    // Repeats the check after a change to an existing file, not just after its creation.
    ASSERT_EQ(Terrain("region add " + db + " Forest 0 0 2 2").exitCode, 0);
    std::filesystem::copy_file(db, copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Terrain("region list " + copy).output, "1\tForest\t(0, 0) - (2, 2)\ttags -\n");
    // The copy is not the path that TempDatabase was made for, so it is removed here together with
    // any side files; removing an absent file is no error.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(copy + suffix);
}

TEST(TerrainCommand, DamagedFilesAreReportedAsDamaged) {
    // The last case asks for (0, 200) on a 100 x 100 map. Without damage that is an ordinary
    // missing cell, but when a leaf has lost its rows an absent cell proves nothing, so the damage
    // has to be reported instead.
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
        const char* cell;
        std::string said;  // with the file's name in front
    } cases[] = {
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 20000); },
         "1 1", "cannot open %: database disk image is malformed"},
        {"the leaf of the cell cut", [](const std::string& path) { CutLeaf(path, false); }, "0 0",
         "%: database disk image is malformed"},
        {"another leaf cut, the cell outside the map",
         [](const std::string& path) { CutLeaf(path, true); }, "0 200", "% is damaged ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase file;
        const std::string& db = file.Path();
        // 10000 cells fill enough leaf pages for CutLeaf to have a choice.
        ASSERT_EQ(Terrain("create " + db + " --width 100 --height 100").exitCode, 0);
        c.damage(db);
        std::string said = c.said;
        // Puts the path of this run's database in place of the % mark.
        said.replace(said.find('%'), 1, db);
        Result result = Terrain(std::string("show ") + db + " " + c.cell);
        EXPECT_EQ(result.exitCode, 1);
        // Looks for a part of the output, because the expected text may stop before the end of the
        // message, as the one ending in "(" does.
        EXPECT_NE(result.output.find("vorn terrain: " + said), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("no cell"), std::string::npos) << result.output;
    }
}

TEST(TerrainCommand, MakesAndShowsAMap) {
    TempDatabase file;
    const std::string& db = file.Path();
    struct Step {
        std::string arguments;
        int exitCode;
        std::string output;
    };
    // The steps run in order on one file and build on each other. Ids are packed positions: (3, 2)
    // is 3 * 65536 + 2 = 196610. Cell (2, 2) is the upper-right corner of Forest and also lies
    // inside Lake, so both are listed, while (4, 0) is just past a width of 4.
    const Step steps[] = {
        {"create " + db + " --width 4 --height 3", 0, "created " + db + ": 4 x 3 cells\n"},
        {"show " + db + " 3 2", 0,
         "cell (3, 2) id 196610\n  Building: EmptyGround (buildingId 1)\n  Attachment: 0\n  "
         "Effect: 0\n"},
        {"region add " + db + " Forest 0 0 2 2 --tags 1,2", 0, "region 1 added\n"},
        {"region add " + db + " Lake 2 1 3 2", 0, "region 2 added\n"},
        {"region list " + db, 0,
         "1\tForest\t(0, 0) - (2, 2)\ttags 1,2\n2\tLake\t(2, 1) - (3, 2)\ttags -\n"},
        {"show " + db + " 2 2", 0,
         "cell (2, 2) id 131074\n  Building: EmptyGround (buildingId 1)\n  Attachment: 0\n  "
         "Effect: 0\n"
         "  region 1 Forest\n  region 2 Lake\n"},
        {"show " + db + " 4 0", 1, "vorn terrain: no cell at (4, 0) in " + db + "\n"},
        {"show " + db + " -1 -1", 1, "vorn terrain: no cell at (-1, -1) in " + db + "\n"},
        {"create " + db + " --width 1 --height 1", 1,
         "vorn terrain: " + db + " already holds a map\n"},
        {"region add " + db + " Bad 0 0 1 1 --tags 1,x", 2,
         "vorn terrain: --tags: tags are whole numbers joined by ',': 1,x\n"},
        {"region add " + db + " Bad 3 3 1 1", 2,
         "vorn terrain: corners: X0 Y0 is the lower-left corner and X1 Y1 the upper-right\n"},
        {"region add " + db + " Bad -1 0 1 1", 2,
         "vorn terrain: corners: corner coordinates must not be negative\n"},
        {"show " + db + "-missing 1 1", 1,
         "vorn terrain: no such database file: " + db + "-missing\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.arguments);
        Result result = Terrain(step.arguments);
        EXPECT_EQ(result.exitCode, step.exitCode);
        EXPECT_EQ(result.output, step.output);
    }
}

TEST(TerrainCommand, BadUsageExitsWithTwo) {
    // A coordinate of 40000 does not fit 16 bits and counts as bad usage, unlike a representable
    // one outside the map, such as (4, 0) above, which exits with 1.
    for (const char* arguments : {"", "create", "create x.db --width 0 --height 1",
                                  "show x.db 1 40000", "region", "frobnicate"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Terrain(arguments).exitCode, 2);
    }
    Result help = Terrain("region add --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("DB NAME X0 Y0 X1 Y1"), std::string::npos);
}
