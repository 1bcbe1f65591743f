/*
 * Pins one set of path rules across all the functions that apply it. A table gives a path with its
 * expected fault, normal form and normality, and a single loop puts it through Inspect, Normalize,
 * IsNormal and Check, so that the four cannot disagree. Separate tests cover resolving against the
 * folder of a file and the exceptions and message text of Check.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Exceptions.h"
#include "base/RelativePath.h"

using Vorn::RelativePath;

namespace {

// One row per kind of path; `normal` is nullopt where the rule refuses it.
struct Case {
    std::string path;
    RelativePath::Fault fault;
    std::optional<std::string> normal;
    // Not the same as path == normal: the empty path normalizes to itself yet does not count as
    // normal.
    bool isNormal;
};

// A path climbs when its depth drops below the start: in "a/../../b" the first ".." cancels "a"
// and the second has nothing left to cancel. Dots that are part of a longer name, as in "..a", are
// ordinary characters.
const Case CASES[] = {
    {"a", RelativePath::Fault::None, "a", true},
    {"a/b.txt", RelativePath::Fault::None, "a/b.txt", true},
    {"..a/b", RelativePath::Fault::None, "..a/b", true},
    {"a../b", RelativePath::Fault::None, "a../b", true},
    {"a/b..", RelativePath::Fault::None, "a/b..", true},
    {"a/../b", RelativePath::Fault::None, "b", false},
    {"./a", RelativePath::Fault::None, "a", false},
    {"a/./b", RelativePath::Fault::None, "a/b", false},
    {"a//b", RelativePath::Fault::None, "a/b", false},
    {"dir/", RelativePath::Fault::None, "dir", false},
    {"a\\b", RelativePath::Fault::None, "a/b", false},
    {"", RelativePath::Fault::None, "", false},
    {".", RelativePath::Fault::None, "", false},
    {"a/..", RelativePath::Fault::None, "", false},
    {"..", RelativePath::Fault::Climbs, std::nullopt, false},
    {"a/../../b", RelativePath::Fault::Climbs, std::nullopt, false},
    {"a\\..\\..\\b", RelativePath::Fault::Climbs, std::nullopt, false},
    {"/etc/passwd", RelativePath::Fault::Absolute, std::nullopt, false},
    {"\\\\server\\share", RelativePath::Fault::Absolute, std::nullopt, false},
    {"C:/Windows", RelativePath::Fault::Absolute, std::nullopt, false},
    {"c:x", RelativePath::Fault::Absolute, std::nullopt, false},
    {std::string("ok\0/x", 5), RelativePath::Fault::Nul, std::nullopt, false},
};

}  // namespace

TEST(RelativePath, OneRuleForEveryKindOfPath) {
    for (const auto& row : CASES) {
        SCOPED_TRACE("path '" + RelativePath::Printable(row.path) + "'");
        EXPECT_EQ(RelativePath::Inspect(row.path), row.fault);
        EXPECT_EQ(RelativePath::Normalize(row.path), row.normal);
        EXPECT_EQ(RelativePath::IsNormal(row.path), row.isNormal);
        // The empty path fits neither branch: Inspect finds no fault in it, yet Check refuses it
        // unless told otherwise.
        if (row.fault == RelativePath::Fault::None && !row.path.empty()) {
            EXPECT_NO_THROW(RelativePath::Check(row.path, "p"));
        } else if (!row.path.empty()) {
            EXPECT_THROW(RelativePath::Check(row.path, "p"), Vorn::ArgumentException);
        }
    }
}

TEST(RelativePath, ResolvesFromTheFolderOfAFile) {
    struct Row {
        const char* from;
        const char* relative;
        std::optional<std::string> resolved;
    };
    const Row rows[] = {
        {"ui/atlas.json", "atlas.png", "ui/atlas.png"},
        {"ui/a/atlas.json", "../atlas.png", "ui/atlas.png"},
        {"atlas.json", "./t/atlas.png", "t/atlas.png"},
        {"ui/atlas.json", "../../atlas.png", std::nullopt},
        {"ui/atlas.json", "/atlas.png", std::nullopt},
        {"ui/atlas.json", "..\\..\\atlas.png", std::nullopt},
        {"ui/atlas.json", "C:atlas.png", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " + " + row.relative);
        // The file name of `from` is dropped first: "ui/a/atlas.json" gives "ui/a", and
        // "../atlas.png" then leads to "ui/atlas.png".
        EXPECT_EQ(RelativePath::Resolve(row.from, row.relative), row.resolved);
    }
}

TEST(RelativePath, CheckNamesTheRuleBroken) {
    EXPECT_THROW(RelativePath::Check("", "p"), Vorn::ArgumentNullException);
    EXPECT_NO_THROW(RelativePath::Check("", "p", true));
    try {
        // The explicit length keeps the bytes after the NUL, where a plain literal would end at
        // "a".
        RelativePath::Check(std::string("a\0b", 3), "p");
        ADD_FAILURE() << "no error";
    } catch (const Vorn::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Illegal characters in path 'a\\0b'. (Parameter 'p')");
    }
}
