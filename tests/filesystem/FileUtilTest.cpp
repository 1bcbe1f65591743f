/*
 * Checks loading files through the task manager, the file helpers and the path helpers. A load
 * reports through a callback that runs on the thread calling AsyncManager::Update, so the loading
 * tests start a request and then pump updates until the result is there. Tests that touch the disk
 * work in a folder of their own, emptied first. The log sink and the application's platform and
 * paths are state beyond a single test: the sink has to be installed before the call whose errors
 * it should catch.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PackageFixture.h"
#include "base/Exceptions.h"
#include "core/AsyncManager.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "filesystem/FileReaderTaskManager.h"
#include "filesystem/FileStream.h"
#include "filesystem/FileUtil.h"
#include "filesystem/PathUtil.h"

using namespace Vorn;
using namespace Vorn::Core::FileSystem;
using PackageTest::ReadFile;
using PackageTest::WriteFile;
namespace fs = std::filesystem;

namespace {

// Deletes what an earlier run left and returns an empty folder. The name has to be unique among
// the tests here, because a second user of the same name would wipe the first one's files.
fs::path FreshDir(const char* name) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-fileutil" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Pumps the main-thread side, as the app root does each frame, until `done`.
template <class Done>
void PumpUntil(Done done) {
    // The time limit turns a callback that never comes into a failure instead of a hang. The
    // steady clock is used because changes to the system time do not move it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        AsyncManager::Instance().Update();
        // Lets other threads run between updates instead of spinning on this one.
        std::this_thread::yield();
    }
    // Asks once more, so a condition met by the very last update still counts. A failure ends this
    // helper, not the test that called it.
    ASSERT_TRUE(done());
}

}  // namespace

TEST(FileReaderTaskManager, AFailedFileDoesNotStopTheOthers) {
    fs::path dir = FreshDir("reader");
    WriteFile(dir / "second.bin", "second");
    // Installed before the load starts, so that the error for the missing file is captured.
    auto log = Engine::CaptureLogSink::Install();
    auto first = std::make_shared<FileReadRequest>((dir / "missing.txt").string(),
                                                   FileReadRequest::FileType::String, 1);
    // The parameter is given as a std::string, not a literal, because the any_cast below needs
    // exactly the stored type; a stored const char* would make it throw.
    auto second = std::make_shared<FileReadRequest>(
        (dir / "second.bin").string(), FileReadRequest::FileType::Byte, std::string("mine"));
    std::vector<std::shared_ptr<FileReadResult>> results;
    std::thread::id callbackThread;
    // The callback writes to locals by reference, so they must stay alive until it has run; the
    // pump below waits for that.
    FileReaderTaskManager::BeginLoadFile({first, second},
                                         [&](std::vector<std::shared_ptr<FileReadResult>> r) {
                                             results = std::move(r);
                                             callbackThread = std::this_thread::get_id();
                                         });
    PumpUntil([&] { return !results.empty(); });
    // The callback ran on the thread that pumps the updates, so it can write the locals without a
    // lock.
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    ASSERT_EQ(results.size(), 2u);
    // WithError answers the reverse of its name: false for the file that failed and true for the
    // one that was read.
    EXPECT_FALSE(results[0]->WithError());
    EXPECT_TRUE(results[0]->GetStringContent().empty());
    // The failure is kept as an exception pointer, so it has to be thrown again to check its type.
    EXPECT_THROW(std::rethrow_exception(results[0]->m_Error), FileNotFoundException);
    EXPECT_TRUE(results[1]->WithError());
    EXPECT_EQ(PackageTest::Text(results[1]->GetByteContent()), "second");
    // Results come in the order of the requests, and each leads back to the very request object,
    // through which the caller's parameter is found again.
    EXPECT_EQ(results[1]->m_Request, second);
    EXPECT_EQ(std::any_cast<std::string>(results[1]->m_Request->m_Param), "mine");
    auto errors = log->Lines(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 matches at the start only, so this is a prefix test. The rest of the
    // message is left open.
    EXPECT_EQ(errors[0].rfind("error on load file " + first->m_strPath, 0), 0u) << errors[0];
}

TEST(FileReaderTaskManager, StringReadDropsTheByteOrderMark) {
    fs::path dir = FreshDir("bom");
    // A hex escape runs on as long as hex digits follow. The "t" of "text" ends it; a text
    // starting with a letter from a to f would be swallowed into the last byte.
    WriteFile(dir / "bom.txt", "\xEF\xBB\xBFtext");
    std::shared_ptr<FileReadResult> result;
    FileReaderTaskManager::BeginLoadFile(
        std::make_shared<FileReadRequest>((dir / "bom.txt").string(),
                                          FileReadRequest::FileType::String),
        [&](std::shared_ptr<FileReadResult> r) { result = std::move(r); });
    PumpUntil([&] { return result != nullptr; });
    EXPECT_EQ(result->GetStringContent(), "text");
}

// An empty callback and an empty request list are both refused with a log line and without an
// exception. This differs from a null inside the list, which throws.
TEST(FileReaderTaskManager, AnInvalidTaskOnlyLogs) {
    auto log = Engine::CaptureLogSink::Install();
    FileReaderTaskManager::BeginLoadFile(
        std::make_shared<FileReadRequest>("x", FileReadRequest::FileType::Byte),
        FileReadCallback());
    bool called = false;
    FileReaderTaskManager::BeginLoadFile(
        std::vector<std::shared_ptr<FileReadRequest>>{},
        [&](std::vector<std::shared_ptr<FileReadResult>>) { called = true; });
    // Gives a callback that was queued by mistake the chance to run before the check.
    for (int i = 0; i < 3; ++i)
        AsyncManager::Instance().Update();
    EXPECT_FALSE(called);
    EXPECT_EQ(log->Lines(Engine::LogType::Error),
              (std::vector<std::string>{"callback can't be null when read file",
                                        "request can't be null & empty when read file"}));
}

// The list is checked as a whole before any work starts: even when a valid request stands before
// the null, its file is not delivered.
TEST(FileReaderTaskManager, ANullRequestInTheListIsRefusedAtOnce) {
    fs::path dir = FreshDir("null-entry");
    WriteFile(dir / "real.txt", "real");
    // Names a file that exists, so a load started by mistake would succeed and reach the callback.
    auto real = std::make_shared<FileReadRequest>((dir / "real.txt").string(),
                                                  FileReadRequest::FileType::String);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<FileReadRequest>> requests;
    };
    const Case cases[] = {
        {"only null", {nullptr}},
        {"null after a request", {real, nullptr}},
        {"null before a request", {nullptr, real}},
    };
    for (const auto& c : cases) {
        bool called = false;
        try {
            FileReaderTaskManager::BeginLoadFile(
                c.requests, [&](std::vector<std::shared_ptr<FileReadResult>>) { called = true; });
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), "request") << c.name;
        }
        for (int i = 0; i < 3; ++i)
            AsyncManager::Instance().Update();
        EXPECT_FALSE(called) << c.name << ": nothing was started";
    }
}

TEST(FileUtil, EncodingFromTheFirstTwoBytes) {
    struct Row {
        std::string head;
        Encoding expected;
    };
    // The rows cover the UTF-8 mark, both byte orders of UTF-16, two bytes that are no mark, and a
    // file of a single byte, too short for any mark. The last two fall back to Default.
    const Row rows[] = {
        {"\xEF\xBB\xBF", Encoding::UTF8}, {"\xFE\xFF", Encoding::BigEndianUnicode},
        {"\xFF\xFE", Encoding::Unicode},  {"\x3C\x3F", Encoding::Default},
        {"x", Encoding::Default},
    };
    fs::path dir = FreshDir("encoding");
    for (const auto& row : rows) {
        WriteFile(dir / "f", row.head);
        // The stream lives for one turn of the loop, so it is gone before the next row rewrites
        // the same file.
        FileStream stream((dir / "f").string(), FileMode::Open, FileAccess::Read);
        EXPECT_EQ(FileUtil::GetFileEncodingType(stream), row.expected) << row.head;
    }
}

TEST(FileUtil, SaveLoadDeleteAndFolders) {
    fs::path dir = FreshDir("save");
    std::string file = (dir / "a.txt").string();
    FileUtil::SaveFileText("héllo", file);
    EXPECT_EQ(ReadFile(file), "héllo");
    EXPECT_EQ(FileUtil::LoadFileText(file), "héllo");
    // The length counts bytes, not characters: "é" takes two in UTF-8, so 1 + 2 + 3 makes 6. It
    // also shows that no byte order mark was written.
    EXPECT_EQ(FileUtil::GetFileLength(file), 6);
    // Each line gets a line feed, the last one too, and the old content is replaced.
    FileUtil::SaveFileText(std::vector<std::string>{"one", "two"}, file);
    EXPECT_EQ(ReadFile(file), "one\ntwo\n");
    // Two bytes over the eight from before: the comparison would fail if the file were not cut to
    // its new length.
    FileUtil::SaveFileByte(std::vector<std::uint8_t>{1, 2}, file);
    EXPECT_EQ(FileUtil::LoadFileBytes(file), (std::vector<std::uint8_t>{1, 2}));
    FileUtil::DeleteFile(file);
    // Deleting a file that is already gone is not an error, unlike loading it.
    FileUtil::DeleteFile(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THROW(FileUtil::LoadFileBytes(file), FileNotFoundException);

    // The last part of the path is taken as a file name; the folders above it are created.
    FileUtil::EnsureFolder((dir / "x/y/z.txt").string());
    EXPECT_TRUE(fs::is_directory(dir / "x/y"));
    WriteFile(dir / "x/y/old.txt", "old");
    // Removes files and nested folders but keeps the folder itself. A missing folder throws.
    FileUtil::ClearFolder((dir / "x").string());
    EXPECT_TRUE(fs::is_directory(dir / "x"));
    EXPECT_TRUE(fs::is_empty(dir / "x"));
    EXPECT_THROW(FileUtil::ClearFolder((dir / "missing").string()), FileNotFoundException);
}

TEST(FileUtil, GetFilesByPattern) {
    fs::path dir = FreshDir("files");
    WriteFile(dir / "a.lua", "");
    WriteFile(dir / "b.txt", "");
    WriteFile(dir / "sub/c.lua", "");
    EXPECT_EQ(FileUtil::GetFiles(dir.string(), "*.lua", false),
              (std::vector<std::string>{(dir / "a.lua").string()}));
    EXPECT_EQ(FileUtil::GetFiles(dir.string(), "*.lua", true).size(), 2u);
    // The pattern is matched against the file name, not the path: one character, a dot, then
    // anything, which fits a.lua, b.txt and sub/c.lua.
    EXPECT_EQ(FileUtil::GetFiles(dir.string(), "?.*", true).size(), 3u);
    EXPECT_TRUE(FileUtil::MatchesPattern("abc", "a*c"));
    EXPECT_FALSE(FileUtil::MatchesPattern("abd", "a*c"));
}

TEST(PathUtil, IsChildPath) {
    struct Row {
        const char* child;
        const char* parent;
        bool expected;
    };
    // A child has to lie strictly below its parent at a folder boundary. Assets/GameUI merely
    // begins with the same text, a path is not its own child, and an empty path on either side
    // gives false.
    const Row rows[] = {
        {"Assets/Game/UI", "Assets/Game", true},
        {"Assets/Game", "Assets/Game", false},
        {"Assets/GameUI", "Assets/Game", false},
        {"Assets/Game", "Assets/Game/UI", false},
        {"", "Assets", false},
        {"Assets/x", "", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PathUtil::IsChildPath(row.child, row.parent), row.expected)
            << row.child << " under " << row.parent;
    }
}

TEST(PathUtil, ParentsExtensionsAndRelativePaths) {
    EXPECT_EQ(PathUtil::GetPathParentDirectory("a/b/c"), "a/b");
    // A trailing slash gives no parent, just like a path without a slash.
    EXPECT_EQ(PathUtil::GetPathParentDirectory("a/b/"), std::nullopt);
    EXPECT_EQ(PathUtil::GetPathParentDirectory("abc"), std::nullopt);
    EXPECT_EQ(PathUtil::GetPathExt("a/b.tar.gz"), "gz");
    // Without a dot the whole name comes back, not an empty string.
    EXPECT_EQ(PathUtil::GetPathExt("noext"), "noext");
    EXPECT_EQ(PathUtil::GetCurrentPlatformPath("a\\b/c"), "a/b/c");
    struct Row {
        const char* work;
        const char* path;
        const char* expected;
    };
    // The work folder is compared without regard to case, with or without a trailing slash, and
    // with backslashes too. If it is empty or does not contain the path, the path comes back
    // unchanged.
    const Row rows[] = {
        {"/proj", "/proj/Assets/x", "Assets/x"}, {"/proj/", "/proj/Assets/x", "Assets/x"},
        {"/PROJ", "/proj/Assets/x", "Assets/x"}, {"", "/proj/x", "/proj/x"},
        {"/other", "/proj/x", "/proj/x"},        {"\\proj", "\\proj\\a", "a"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PathUtil::GetRelativePath(row.work, row.path), row.expected)
            << row.work << " | " << row.path;
    }
}

TEST(PathUtil, ChildPathsAndFolderSets) {
    // A path is listed once for each listed folder above it, so Assets/Game/UI/X appears twice:
    // under Assets/Game and under Assets/Game/UI.
    EXPECT_EQ(PathUtil::GetChildPaths(
                  {"Assets/Game", "Assets/Game/UI", "Assets/Editor", "", "Assets/Game/UI/X"}),
              (std::vector<std::string>{"Assets/Game/UI", "Assets/Game/UI/X", "Assets/Game/UI/X"}));
    fs::path dir = FreshDir("sets");
    fs::create_directories(dir / "a/b/c");
    fs::create_directories(dir / "d");
    WriteFile(dir / "a/b/c/f.lua", "");
    WriteFile(dir / "d/g.lua", "");
    std::string a = (dir / "a").string(), b = (dir / "a/b").string(), d = (dir / "d").string();
    // The result keeps top folders only: b lies inside a, the second a is a repeat, and the
    // missing folder is dropped.
    EXPECT_EQ(PathUtil::GetDirectories({b, a, d, a, (dir / "missing").string()}),
              (std::vector<std::string>{a, d}));
    // Naming a folder twice does not list its children twice.
    EXPECT_EQ(PathUtil::GetChildDirectories({a, a}, SearchOption::AllDirectories),
              (std::vector<std::string>{b, (dir / "a/b/c").string()}));
    EXPECT_EQ(PathUtil::GetChildDirectories({a}, SearchOption::TopDirectoryOnly),
              (std::vector<std::string>{b}));
    // a and b overlap, yet a/b/c/f.lua counts once; with d/g.lua that makes two.
    EXPECT_EQ(PathUtil::GetAllFiles({a, b, d}, "*.lua").size(), 2u);
}

TEST(PathUtil, CreateDirectoryRecuNestsTheFolders) {
    fs::path dir = FreshDir("recu");
    PathUtil::CreateDirectoryRecu((dir / "x/y/file.txt").string());
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));
    EXPECT_FALSE(fs::exists(dir / "x" / "y" / "file.txt"));
}

TEST(PathUtil, ContentPathPerPlatform) {
    // Platform and data path are shared by the whole process, so they are saved here and put back
    // at the end. The checks between are EXPECTs, which do not leave the test early and skip that.
    auto platform = Engine::Application::platform();
    std::string data = Engine::Application::dataPath();
    Engine::Application::SetDataPath("/app");
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    EXPECT_EQ(PathUtil::ContentPath(), "jar:file:///app!/assets/");
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(PathUtil::ContentPath(), "/app/Raw/");
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
    // The double slash is the expected result for this platform, and the comparison is exact.
    EXPECT_EQ(PathUtil::ContentPath(), "/app//");
    Engine::Application::SetStreamingAssetsPath("/app/streaming");
    EXPECT_EQ(PathUtil::GetRelativePath(), "file:///app/streaming/");
    Engine::Application::SetPlatform(platform);
    Engine::Application::SetDataPath(data);
}
