/*
 * Exercises the virtual file system as callers see it: a relative path is looked up first in the
 * writable outer folder and then in the archive, and writes land in the folder while the archive
 * keeps its content. The tests seed either side through the fixture, act through static calls, and
 * then read the disk or the archive directly, so that a wrong source shows. They also pin the
 * limits around this: which mode and access pairs are taken, which paths are refused before the
 * disk is touched, and when the outer folder's remembered lookups must be renewed.
 */
#include "filesystem/VFileSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "PackageFixture.h"
#include "base/Exceptions.h"
#include "core/VornException.h"
#include "engine/Player.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/FileStream.h"
#include "filesystem/FileUtil.h"

using namespace Vorn;
using namespace Vorn::Core::FileSystem;
using namespace PackageTest;

using VFileSystemTest = PackageFixture;

namespace {

std::string ReadStream(Stream& stream) {
    return Text(stream.ReadToEnd());
}

// Copies the characters without a terminator; a literal passed here ends at its first NUL, as the
// string_view is built from a C string.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace

TEST_F(VFileSystemTest, OuterFileWinsOverInner) {
    EXPECT_EQ(Text(VFileSystem::ReadAllBytes("both.txt")), "inner both");
    VFileSystem::WriteAllBytes("both.txt", Bytes("outer both"));
    EXPECT_EQ(Text(VFileSystem::ReadAllBytes("both.txt")), "outer both");
    EXPECT_EQ(VFileSystem::ReadAllText("both.txt"), "outer both");
    EXPECT_EQ(ReadStream(*VFileSystem::OpenFile("both.txt", FileMode::Open, FileAccess::Read)),
              "outer both");
    // Deleted through FileUtil because a change made through the framework must show in the very
    // next lookup, which is what the last line relies on; no frame passes in between.
    FileUtil::DeleteFile(OuterPackage::GetRealPath("both.txt"));
    EXPECT_EQ(Text(VFileSystem::ReadAllBytes("both.txt")), "inner both");
}

// Every read gives the same content whichever source holds the file.
TEST_F(VFileSystemTest, ReadsTheSameFromEverySource) {
    // Begins with the three-byte UTF-8 mark and uses all three line endings. ReadAllBytes and the
    // stream return it untouched, ReadAllText drops the mark but keeps the endings, and
    // ReadAllLines splits at \r\n, \r and \n with no empty fourth line after the last one.
    const std::string content = "\xEF\xBB\xBFline one\r\nline two\rline three\n";
    std::vector<ZipItem> items = {{"assets/deflated.txt", content, true},
                                  {"assets/stored.txt", content, false}};
    WriteZip(appPackage, items);
    // Init must follow WriteZip, because the package in use still describes the archive that was
    // there before.
    InnerPackage::Init(appPackage);
    WriteFile(outer / "outer.txt", content);
    for (const char* path : {"deflated.txt", "stored.txt", "outer.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(VFileSystem::ExistsFile(path));
        EXPECT_EQ(Text(VFileSystem::ReadAllBytes(path)), content);
        EXPECT_EQ(VFileSystem::ReadAllText(path), "line one\r\nline two\rline three\n");
        EXPECT_EQ(VFileSystem::ReadAllLines(path),
                  (std::vector<std::string>{"line one", "line two", "line three"}));
        auto stream = VFileSystem::OpenFile(path, FileMode::Open, FileAccess::Read);
        ASSERT_TRUE(stream);
        EXPECT_EQ(ReadStream(*stream), content);
    }
}

TEST_F(VFileSystemTest, TextDecodingFollowsTheByteOrderMark) {
    struct Row {
        const char* name;
        std::string bytes;
        // Applies when the bytes carry no mark: the first two rows ask for UTF-8 and still decode
        // as UTF-16.
        Encoding encoding;
        std::string text;
    };
    // Lengths are given because the UTF-16 bytes contain NULs, at which a plain literal would end.
    // The first literal is split after \xFE since the following "a" is a hex digit and would join
    // the escape. FF FE 61 00 E9 00 reads as U+0061 and U+00E9, which is "a" and C3 A9 in UTF-8.
    const Row rows[] = {
        {"UTF-16 LE mark",
         std::string("\xFF\xFE"
                     "a\0\xE9\0",
                     6),
         Encoding::UTF8, "a\xC3\xA9"},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0a\0\xE9", 6), Encoding::UTF8, "a\xC3\xA9"},
        {"no mark, UTF-16 asked", std::string("a\0b\0", 4), Encoding::Unicode, "ab"},
        {"no mark, UTF-8", "plain", Encoding::Default, "plain"},
        {"last line without end", "a\n\nb", Encoding::UTF8, "a\n\nb"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(outer / "t.txt", row.bytes);
        EXPECT_EQ(VFileSystem::ReadAllText("t.txt", row.encoding), row.text);
    }
    // The blank line is kept as an empty string, and the closing \r\n ends "b" without adding a
    // fourth line.
    WriteFile(outer / "t.txt", "a\n\nb\r\n");
    EXPECT_EQ(VFileSystem::ReadAllLines("t.txt"), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(VFileSystemTest, OpenOrCreateCopiesTheInnerFileOut) {
    auto stream =
        VFileSystem::OpenFile("dir/sub/file.txt", FileMode::OpenOrCreate, FileAccess::ReadWrite);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_TRUE(fs::is_directory(outer / "dir" / "sub"));
    const std::uint8_t more[] = {'!'};
    // Without this the write would land at position 0 and give "!eep file".
    stream->Seek(0, SeekOrigin::End);
    stream->Write(more);
    stream->Close();
    EXPECT_EQ(ReadFile(outer / "dir/sub/file.txt"), "deep file!");
    EXPECT_EQ(ReadStream(*InnerPackage::OpenReadStream("dir/sub/file.txt")), "deep file");
}

TEST_F(VFileSystemTest, WriteModesOnAnInnerOnlyFile) {
    struct Row {
        FileMode mode;
        FileAccess access;
        const char* outerContent;  // after open and close; null: the open fails
        std::int64_t position;
    };
    // Each row starts with the file in the archive only. Open, OpenOrCreate and Append carry its
    // content out, and Append then stands at 10, the length of "inner both"; Create and Truncate
    // leave an empty outer file. CreateNew fails, since a file in the inner package counts as
    // existing.
    const Row rows[] = {
        {FileMode::Open, FileAccess::ReadWrite, "inner both", 0},
        {FileMode::OpenOrCreate, FileAccess::Write, "inner both", 0},
        {FileMode::Append, FileAccess::Write, "inner both", 10},
        {FileMode::Create, FileAccess::Write, "", 0},
        {FileMode::Truncate, FileAccess::Write, "", 0},
        {FileMode::CreateNew, FileAccess::Write, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        // The row before may have left an outer copy; removing it restores the inner-only start.
        // On the first pass there is nothing to remove, which fs::remove accepts.
        fs::remove(outer / "both.txt");
        if (row.outerContent == nullptr) {
            try {
                VFileSystem::OpenFile("both.txt", row.mode, row.access);
                ADD_FAILURE() << "no error";
            } catch (const IOException& e) {
                EXPECT_STREQ(e.what(), "Could not create file \"both.txt\". File already exists.");
            }
            EXPECT_FALSE(fs::exists(outer / "both.txt"));
            continue;
        }
        auto stream = VFileSystem::OpenFile("both.txt", row.mode, row.access);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->Position(), row.position);
        stream->Close();
        EXPECT_EQ(ReadFile(outer / "both.txt"), row.outerContent);
        EXPECT_EQ(ReadStream(*InnerPackage::OpenReadStream("both.txt")), "inner both");
    }
}

TEST_F(VFileSystemTest, ReadAccessOnlyWithOpenMode) {
    try {
        // both.txt exists, so it is the pairing of mode and access that is refused, not the path.
        VFileSystem::OpenFile("both.txt", FileMode::OpenOrCreate, FileAccess::Read);
        ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "'fileMode' and 'fileAccess' do not cooperate.");
    }
}

TEST_F(VFileSystemTest, PathInNeitherPackage) {
    // Opening for reading reports a missing file with null, while the ReadAll calls throw.
    EXPECT_EQ(VFileSystem::OpenFile("missing.txt", FileMode::Open, FileAccess::Read), nullptr);
    EXPECT_FALSE(VFileSystem::ExistsFile("missing.txt"));
    EXPECT_THROW(VFileSystem::ReadAllBytes("missing.txt"), FileNotFoundException);
    EXPECT_THROW(VFileSystem::ReadAllText("missing.txt"), FileNotFoundException);
    // A write open of a new file in a missing folder creates no folders.
    EXPECT_THROW(VFileSystem::OpenFile("new/file.txt", FileMode::Create, FileAccess::Write),
                 IOException);
    auto created = VFileSystem::OpenFile("new.txt", FileMode::CreateNew, FileAccess::Write);
    ASSERT_TRUE(created);
    EXPECT_TRUE(fs::exists(outer / "new.txt"));
}

TEST_F(VFileSystemTest, CompressedFileOfThreeMegabytesGrowsTheSharedBufferToFour) {
    std::string big(3 * 1000 * 1000, '\0');
    std::uint32_t seed = 1;
    // The generator wraps modulo 2^32, which is defined for unsigned values, and the letter comes
    // from four bits of the upper half. The first seed is 1103527590; shifted right by 16 it is
    // 16838, modulo 16 that is 6, so the first letter is "g". Sixteen scattered letters keep the
    // data from compressing to almost nothing.
    for (char& c : big) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>('a' + (seed >> 16) % 16);
    }
    WriteZip(appPackage, {{"assets/big.txt", big, true}});
    InnerPackage::Init(appPackage);
    EXPECT_EQ(Text(VFileSystem::ReadAllBytes("big.txt")), big);
    // The buffer must hold 3,000,000 bytes: 2^21 = 2,097,152 is too small, so the size expected is
    // the next power of two, 2^22 = 4,194,304.
    EXPECT_EQ(VFileSystem::ByteBufferSize(), 4194304u);
}

TEST_F(VFileSystemTest, FoldersExistOnlyWithTheirOwnEntry) {
    // The archive's entry is named dir/ with its slash, and the lookup needs that exact key.
    EXPECT_FALSE(VFileSystem::ExistsDirectory("dir"));
    EXPECT_TRUE(VFileSystem::ExistsDirectory("dir/"));
    // nodir has a file but no entry of its own, so the folder is unknown while the file is found.
    EXPECT_FALSE(VFileSystem::ExistsDirectory("nodir/"));
    EXPECT_TRUE(VFileSystem::ExistsFile("nodir/file.txt"));
    EXPECT_FALSE(VFileSystem::ExistsFile("dir/"));
    EXPECT_FALSE(VFileSystem::ExistsFile("elsewhere.txt"));
    VFileSystem::CreateDirectory("made/here");
    EXPECT_TRUE(VFileSystem::ExistsDirectory("made/here"));
    EXPECT_TRUE(VFileSystem::Exists("made"));
    EXPECT_TRUE(VFileSystem::Exists("both.txt"));
    EXPECT_FALSE(VFileSystem::Exists("nothing"));
}

TEST_F(VFileSystemTest, CreateParentDirectory) {
    // A bare name has no parent below the root, so nothing is made.
    VFileSystem::CreateParentDirectory("file.txt");
    EXPECT_TRUE(fs::is_empty(outer));
    VFileSystem::CreateParentDirectory("a/b/c.txt");
    EXPECT_TRUE(fs::is_directory(outer / "a" / "b"));
    EXPECT_FALSE(fs::exists(outer / "a" / "b" / "c.txt"));
}

TEST_F(VFileSystemTest, RealPaths) {
    EXPECT_EQ(VFileSystem::GetRealPath("a/b.txt"), "Assets/a/b.txt");
    // Gives the place a reader must open: for an inner file the archive path, an exclamation mark
    // and the entry name; once an outer copy exists, its plain disk path.
    EXPECT_EQ(VFileSystem::GetABReadRealPath("both.txt"), appPackage + "!assets/both.txt");
    VFileSystem::WriteAllBytes("both.txt", Bytes("x"));
    EXPECT_EQ(VFileSystem::GetABReadRealPath("both.txt"), (outer / "both.txt").string());
    // The root stays absolute, whatever the working folder.
    EXPECT_EQ(OuterPackage::GetRealPath("a"), (dir / "data" / "OuterPackage" / "a").string());
    EXPECT_EQ(OuterPackage::GetRealPath("a").front(), '/');
}

TEST_F(VFileSystemTest, GetVirtualPathCutsTheDataPath) {
    EXPECT_EQ(VFileSystem::GetVirtualPath(appPackage + "/Game/x.lua"), "Game/x.lua");
    // Backslashes are turned into slashes before the data path is compared; the error text below
    // shows the same conversion.
    std::string windows = appPackage + "\\Game\\x.lua";
    EXPECT_EQ(VFileSystem::GetVirtualPath(windows), "Game/x.lua");
    try {
        VFileSystem::GetVirtualPath("C:\\other\\x.lua");
        ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "'C:/other/x.lua' is not a valid full path!");
    }
}

TEST_F(VFileSystemTest, EmptyPathIsAnArgumentNullError) {
    // An empty string is reported as a null argument. Each of these calls has to name virtualPath,
    // whichever method it came through; GetVirtualPath takes a real path and names that instead.
    const std::function<void()> calls[] = {
        [] { VFileSystem::ReadAllBytes(""); },
        [] { VFileSystem::ExistsFile(""); },
        [] { VFileSystem::ExistsDirectory(""); },
        [] { VFileSystem::OpenFile("", FileMode::Open, FileAccess::Read); },
        [] { VFileSystem::CreateDirectory(""); },
        [] { VFileSystem::GetRealPath(""); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ArgumentNullException& e) {
            EXPECT_STREQ(e.what(), "Value cannot be null. (Parameter 'virtualPath')");
        }
    }
    try {
        VFileSystem::GetVirtualPath("");
        ADD_FAILURE() << "no error";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "realPath");
    }
}

// Paths from scripts, settings and update lists never reach outside the roots:
// each is refused before anything is opened, created, copied or deleted.
TEST_F(VFileSystemTest, RefusesPathsThatLeaveThePackageRoot) {
    struct Row {
        // A std::string, because one path contains a NUL at which a C string would end.
        std::string path;
        const char* message;
    };
    // Depth is counted from the root and may not fall below 0: a/b/../../../escape.txt goes 1, 2,
    // 1, 0, -1. A leading "." adds no depth, and backslashes separate like slashes. The last row
    // is 15 bytes, six for ok.txt, one NUL and eight after it, and its message prints the NUL as
    // \0.
    const Row rows[] = {
        {"/etc/passwd",
         "The path '/etc/passwd' is absolute; a virtual path is relative. (Parameter "
         "'virtualPath')"},
        {"\\\\server\\share",
         "The path '\\\\server\\share' is absolute; a virtual path is relative. (Parameter "
         "'virtualPath')"},
        {"C:/Windows/x",
         "The path 'C:/Windows/x' is absolute; a virtual path is relative. (Parameter "
         "'virtualPath')"},
        {"..", "The path '..' climbs above the package root. (Parameter 'virtualPath')"},
        {"../escape.txt",
         "The path '../escape.txt' climbs above the package root. (Parameter 'virtualPath')"},
        {"a/../../escape.txt",
         "The path 'a/../../escape.txt' climbs above the package root. (Parameter 'virtualPath')"},
        {"a\\..\\..\\escape.txt",
         "The path 'a\\..\\..\\escape.txt' climbs above the package root. (Parameter "
         "'virtualPath')"},
        {"./../escape.txt",
         "The path './../escape.txt' climbs above the package root. (Parameter 'virtualPath')"},
        {"a/b/../../../escape.txt",
         "The path 'a/b/../../../escape.txt' climbs above the package root. (Parameter "
         "'virtualPath')"},
        {std::string("ok.txt\0/../../x", 15),
         "Illegal characters in path 'ok.txt\\0/../../x'. (Parameter 'virtualPath')"},
    };
    // The names are more than labels: the loop compares them with "CreateParentDirectory" to
    // adjust the expected text, so a rename has to change both places.
    const std::pair<const char*, std::function<void(const std::string&)>> operations[] = {
        {"ReadAllBytes", [](const std::string& p) { VFileSystem::ReadAllBytes(p); }},
        {"ReadAllText", [](const std::string& p) { VFileSystem::ReadAllText(p); }},
        {"OpenFile read",
         [](const std::string& p) { VFileSystem::OpenFile(p, FileMode::Open, FileAccess::Read); }},
        {"OpenFile create",
         [](const std::string& p) {
             VFileSystem::OpenFile(p, FileMode::Create, FileAccess::Write);
         }},
        {"WriteAllBytes",
         [](const std::string& p) { VFileSystem::WriteAllBytes(p, std::vector<std::uint8_t>{1}); }},
        {"ExistsFile", [](const std::string& p) { VFileSystem::ExistsFile(p); }},
        {"CreateDirectory", [](const std::string& p) { VFileSystem::CreateDirectory(p); }},
        {"CreateParentDirectory",
         [](const std::string& p) { VFileSystem::CreateParentDirectory(p + "/x"); }},
        {"GetABReadRealPath", [](const std::string& p) { VFileSystem::GetABReadRealPath(p); }},
        {"OuterPackage::GetRealPath", [](const std::string& p) { OuterPackage::GetRealPath(p); }},
        {"OuterPackage::CopyFromInternal",
         [](const std::string& p) { OuterPackage::CopyFromInternal(p); }},
    };
    WriteFile(dir / "escape.txt", "outside");
    for (const auto& row : rows) {
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(std::string(name) + " of '" + row.path + "'");
            try {
                operation(row.path);
                ADD_FAILURE() << "no error";
            } catch (const ArgumentException& e) {
                std::string expected = row.message;
                // The parent-folder call appends "/x" to the path it checks.
                if (std::string(name) == "CreateParentDirectory") {
                    // Finds the closing quote, the second one in the message, and puts /x before
                    // it, so '..' becomes '../x'. This works because no path in the table holds a
                    // quote.
                    expected.replace(expected.find("'", expected.find("'") + 1), 1, "/x'");
                }
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
    EXPECT_EQ(ReadFile(dir / "escape.txt"), "outside");
    // The root is data/OuterPackage, so a file written to ../escape.txt would show up as a second
    // entry in data.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1);
    // Inside the root a ".." is only a way back down.
    WriteFile(outer / "b.txt", "fine");
    // The folder must exist, as a POSIX lookup of a/../b.txt walks through a.
    fs::create_directories(outer / "a");
    // Here ..a is an ordinary name that starts with two dots, not a step up.
    fs::create_directories(outer / "..a");
    EXPECT_EQ(VFileSystem::ReadAllText("a/../b.txt"), "fine");
    EXPECT_EQ(VFileSystem::ReadAllText("..a/../b.txt"), "fine");
}

TEST_F(VFileSystemTest, RefusesSymlinksOutOfTheOuterRoot) {
    WriteFile(dir / "outside" / "secret.txt", "secret");
    // The paths used below have no ".." in them, so their text alone does not show that they leave
    // the root; the links have to be followed. link/new.txt does not exist yet, so for a new file
    // the check has to follow the folder part.
    fs::create_directory_symlink(dir / "outside", outer / "link");
    fs::create_symlink(dir / "outside" / "secret.txt", outer / "file-link.txt");
    const std::function<void()> calls[] = {
        [] { VFileSystem::ReadAllBytes("link/secret.txt"); },
        [] { VFileSystem::ReadAllText("file-link.txt"); },
        [] { VFileSystem::OpenFile("link/secret.txt", FileMode::Open, FileAccess::Read); },
        [] { VFileSystem::OpenFile("link/new.txt", FileMode::Create, FileAccess::Write); },
        [] { VFileSystem::WriteAllBytes("link/new.txt", std::vector<std::uint8_t>{1}); },
        [] { VFileSystem::CreateDirectory("link/made"); },
        [] { VFileSystem::GetABReadRealPath("file-link.txt"); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find("leads out of the package root"),
                      std::string::npos)
                << e.what();
        }
    }
    // The refusal has to come before the write, or these would have been made through the link.
    EXPECT_FALSE(fs::exists(dir / "outside" / "new.txt"));
    EXPECT_FALSE(fs::exists(dir / "outside" / "made"));
    EXPECT_EQ(ReadFile(dir / "outside" / "secret.txt"), "secret");
}

TEST_F(VFileSystemTest, WriteAllBytesReplacesTheWholeFile) {
    WriteFile(outer / "s/setting", "a much longer old content");
    VFileSystem::WriteAllBytes("s/setting", std::vector<std::uint8_t>{'n', 'e', 'w'});
    EXPECT_EQ(ReadFile(outer / "s/setting"), "new");
    // Unlike OpenFile with Create, this makes the missing folders itself.
    VFileSystem::WriteAllBytes("fresh/folder/file", std::vector<std::uint8_t>{'x'});
    EXPECT_EQ(ReadFile(outer / "fresh/folder/file"), "x");
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(outer / "s"), fs::directory_iterator()), 1);
}

// The outer package keeps what it found on disk; every change made through the
// framework is seen by the very next lookup.
TEST_F(VFileSystemTest, ChangesMadeThroughTheFrameworkAreSeenAtOnce) {
    struct Case {
        const char* name;
        const char* path;
        std::function<void(const std::string& path)> change;
        bool file;    // what the path is after the change: a file, else a folder
        bool exists;  // whether it is there at all
    };
    auto write = [](const std::string& path) { VFileSystem::WriteAllBytes(path, Bytes("x")); };
    const Case cases[] = {
        {"WriteAllBytes", "w/new.txt", write, true, true},
        {"OpenFile for writing", "new.txt",
         [](const std::string& path) {
             VFileSystem::OpenFile(path, FileMode::Create, FileAccess::Write)->Close();
         },
         true, true},
        {"OpenOrCreate of an inner file", "inner.txt",
         [](const std::string& path) {
             VFileSystem::OpenFile(path, FileMode::OpenOrCreate, FileAccess::ReadWrite)->Close();
         },
         true, true},
        {"AtomicFile", "a/new.txt",
         [](const std::string& path) {
             fs::create_directories(fs::path(OuterPackage::GetRealPath(path)).parent_path());
             AtomicFile::WriteAllBytes(OuterPackage::GetRealPath(path), Bytes("x"));
         },
         true, true},
        {"CreateDirectory", "made/folder",
         [](const std::string& path) { VFileSystem::CreateDirectory(path); }, false, true},
        {"DeleteFile", "gone.txt",
         [&](const std::string& path) {
             write(path);
             // This lookup finds the file as present, so the deletion has to undo a remembered hit
             // and not just a miss. A failing ASSERT_TRUE returns from the lambda alone; the loop
             // below goes on.
             ASSERT_TRUE(VFileSystem::ExistsFile(path));
             FileUtil::DeleteFile(OuterPackage::GetRealPath(path));
         },
         true, false},
        {"OuterPackage::Clear", "cleared.txt",
         [&](const std::string& path) {
             write(path);
             ASSERT_TRUE(VFileSystem::ExistsFile(path));
             OuterPackage::Clear();
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first lookups fill what the package keeps.
        bool innerFile = InnerPackage::ExistsFile(c.path);
        EXPECT_FALSE(OuterPackage::Package().ExistsFile(c.path));
        EXPECT_FALSE(OuterPackage::Package().ExistsDirectory(c.path));
        c.change(c.path);
        EXPECT_EQ(OuterPackage::Package().ExistsFile(c.path), c.file && c.exists);
        EXPECT_EQ(OuterPackage::Package().ExistsDirectory(c.path), !c.file && c.exists);
        // VFileSystem also answers from the archive, so a file held there exists before and after
        // the change, whatever happens in the outer folder.
        EXPECT_EQ(VFileSystem::ExistsFile(c.path), (c.file && c.exists) || innerFile);
        // Clear deletes the root itself, so each case ends with a new Init and the next one does
        // not inherit its state.
        OuterPackage::Init();
    }
}

// A file put in the folder by anything else is seen from the next frame on.
TEST_F(VFileSystemTest, ChangesMadeFromOutsideAreSeenFromTheNextFrame) {
    Engine::Player player;
    // Asking before the file is there gives the package a miss to remember, which the frame step
    // has to drop; the second half does the same with a hit.
    EXPECT_FALSE(VFileSystem::ExistsFile("late.txt"));
    std::ofstream(outer / "late.txt") << "late";
    player.Step(1.0f / 60);
    EXPECT_TRUE(VFileSystem::ExistsFile("late.txt"));
    EXPECT_EQ(Text(VFileSystem::ReadAllBytes("late.txt")), "late");
    fs::remove(outer / "late.txt");
    player.Step(1.0f / 60);
    EXPECT_FALSE(VFileSystem::ExistsFile("late.txt"));
}
