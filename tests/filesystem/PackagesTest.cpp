/*
 * Drives the two package layers, the launcher that sets them up and the builder that makes an app
 * archive, checking results against real files in a temporary folder. Inner reads come from a zip
 * indexed by Init; the outer layer is a writable folder that files are copied into. Both are
 * reached through static calls, so an Init in one place replaces the package in use for the code
 * after it. The launcher tests start a task or chain and then step a player before they look at
 * the outcome.
 */
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "base/Exceptions.h"
#include "core/LauncherChain.h"
#include "core/VornCore.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "filesystem/AppPackageBuilder.h"
#include "filesystem/AtomicFile.h"
#include "filesystem/FileSystemLauncher.h"
#include "filesystem/VFileSystem.h"

using namespace Vorn;
using namespace Vorn::Core::FileSystem;
using namespace PackageTest;

using InnerPackageTest = PackageFixture;
using OuterPackageTest = PackageFixture;

TEST_F(InnerPackageTest, RefusesAnAppPackageWhoseEntriesLeaveAssets) {
    struct Row {
        const char* entry;
        const char* message;
    };
    // Each name is judged after assets/ is cut off: a/../../evil goes to depth 1, back to 0, then
    // to -1 and is refused, while assets//etc/evil leaves /etc/evil, which is absolute. The
    // messages quote the cut name, without a folder's trailing slash.
    const Row rows[] = {
        {"assets/../evil.txt",
         "The path '../evil.txt' climbs above the package root. (Parameter 'entryName')"},
        {"assets/a/../../evil/",
         "The path 'a/../../evil' climbs above the package root. (Parameter 'entryName')"},
        {"assets//etc/evil",
         "The path '/etc/evil' is absolute; a virtual path is relative. (Parameter 'entryName')"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        std::string bad = (dir / "bad.zip").string();
        // A valid entry stands before the bad one, so an Init that published entries as it read
        // them would leave fine.txt visible to the check below.
        WriteZip(bad, {{"assets/fine.txt", "fine"}, {row.entry, "x"}});
        try {
            InnerPackage::Init(bad);
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        // The package in use stays as it was.
        EXPECT_TRUE(InnerPackage::ExistsFile("both.txt"));
        EXPECT_FALSE(InnerPackage::ExistsFile("fine.txt"));
    }
}

TEST_F(InnerPackageTest, KeysAreEntryNamesWithoutAssets) {
    EXPECT_TRUE(InnerPackage::ExistsFile("dir/sub/file.txt"));
    EXPECT_TRUE(InnerPackage::ExistsDirectory("dir/"));
    EXPECT_FALSE(InnerPackage::ExistsFile("assets/both.txt"));
    EXPECT_EQ(InnerPackage::FileCount(), 5u);
    // A missing entry gives a null stream, whereas a missing archive makes Init throw.
    EXPECT_EQ(InnerPackage::OpenReadStream("nothing"), nullptr);
    EXPECT_THROW(InnerPackage::Init((dir / "missing.zip").string()), FileNotFoundException);
}

TEST_F(OuterPackageTest, FailedCopyOnWriteLeavesNoPartialFile) {
    // A deflated entry whose data is damaged: the read fails part-way.
    std::string content;
    // 7919 shares no factor with 1000, so each run of 1000 steps yields 0 to 999 once, 2890
    // digits, and 200 runs give 578,000 characters. The largest product is 199999 * 7919 =
    // 1,583,792,081, which still fits a 32-bit int; from about 271,000 steps on it would overflow.
    for (int i = 0; i < 200000; ++i)
        content += std::to_string(i * 7919 % 1000);
    WriteZip(appPackage, {{"assets/broken.txt", content, true}});
    {
        // Opening with in as well as out keeps the existing bytes; out alone would truncate the
        // archive. The block closes the file so that the damage is on disk before Init reads it.
        std::fstream zip(appPackage, std::ios::in | std::ios::out | std::ios::binary);
        // Half-way lands in the compressed data, so the directory at the end of the zip stays
        // whole and Init still succeeds; the error comes when the entry is inflated.
        zip.seekp(static_cast<std::streamoff>(fs::file_size(appPackage) / 2));
        zip.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    }
    InnerPackage::Init(appPackage);
    // OpenOrCreate on an inner-only file copies it out first, and that copy is what meets the
    // damage.
    EXPECT_ANY_THROW(
        VFileSystem::OpenFile("broken.txt", FileMode::OpenOrCreate, FileAccess::ReadWrite));
    EXPECT_FALSE(fs::exists(outer / "broken.txt"));
    // An empty folder also rules out a leftover temporary file under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(outer), fs::directory_iterator()), 0);
}

TEST_F(OuterPackageTest, CopyFromInternalKeepsCreateNewRules) {
    OuterPackage::CopyFromInternal("both.txt");
    EXPECT_EQ(ReadFile(outer / "both.txt"), "inner both");
    EXPECT_THROW(OuterPackage::CopyFromInternal("both.txt"), IOException);
    // Three bytes cannot hold the nine of "deep file", so the copy has to go round its buffer more
    // than once.
    std::uint8_t small[3];
    fs::create_directories(outer / "dir/sub");
    OuterPackage::CopyFromInternal("dir/sub/file.txt", small);
    EXPECT_EQ(ReadFile(outer / "dir/sub/file.txt"), "deep file");
    EXPECT_THROW(OuterPackage::CopyFromInternal("missing.txt"), FileNotFoundException);
}

TEST_F(OuterPackageTest, ClearDeletesTheRoot) {
    WriteFile(outer / "a/b.txt", "x");
    OuterPackage::Clear();
    EXPECT_FALSE(fs::exists(outer));
    // The root is already gone; a second call must not throw, as an exception here would fail the
    // test.
    OuterPackage::Clear();
}

TEST(AtomicFile, AnUncommittedWriteLeavesTheOldFile) {
    fs::path path = fs::path(testing::TempDir()) / "atomic.txt";
    WriteFile(path, "old content");
    {
        AtomicFile file(path.string());
        const std::uint8_t half[] = {'n', 'e'};
        file.Stream().Write(half);
        // Destroyed without Commit, as when the writer fails half-way.
    }
    EXPECT_EQ(ReadFile(path), "old content");
    for (const auto& item : fs::directory_iterator(path.parent_path())) {
        EXPECT_EQ(item.path().filename().string().find("atomic.txt.tmp"), std::string::npos)
            << item.path();
    }
    // Three bytes replace eleven, so any tail of the old content would show.
    AtomicFile::WriteAllBytes(path.string(), std::vector<std::uint8_t>{'n', 'e', 'w'});
    EXPECT_EQ(ReadFile(path), "new");
}

TEST(AppPackageBuilder, PacksAssetsAndResourcesWithFolderEntries) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-pack";
    fs::remove_all(dir);
    WriteFile(dir / "src/assets/Game/main.lua", "print('hi')");
    WriteFile(dir / "src/assets/Game/icon.png", "\x89PNG....");
    WriteFile(dir / "src/resources/ui.json", "{}");
    WriteFile(dir / "src/ignored.txt", "not packed");
    std::string app = (dir / "app.zip").string();
    auto entries = AppPackageBuilder::Build((dir / "src").string(), app);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.directory ? "" : e.deflated ? " deflated" : " stored"));
    // The order is part of the check: icon.png precedes main.lua though it was written second, and
    // each folder comes before its contents. The PNG is stored, the text files are deflated.
    EXPECT_EQ(names,
              (std::vector<std::string>{"assets/", "assets/Game/", "assets/Game/icon.png stored",
                                        "assets/Game/main.lua deflated", "resources/",
                                        "resources/ui.json deflated"}));
    InnerPackage::Init(app);
    EXPECT_TRUE(InnerPackage::ExistsDirectory("Game/"));
    EXPECT_TRUE(InnerPackage::ExistsFile("Game/main.lua"));
    EXPECT_FALSE(InnerPackage::OpenReadStream("Game/icon.png")->IsCompressed());
    EXPECT_TRUE(InnerPackage::OpenReadStream("Game/main.lua")->IsCompressed());
    // src/assets holds only Game, with neither an assets nor a resources folder inside it, so the
    // builder refuses it as a source.
    EXPECT_THROW(AppPackageBuilder::Build((dir / "src/assets").string(), app), ArgumentException);
}

TEST(AppPackageBuilder, AddsTheFrameworksFilesThatTheFolderLacks) {
    fs::path dir = fs::path(testing::TempDir()) / "vorn-pack-framework";
    fs::remove_all(dir);
    WriteFile(dir / "src/assets/Game/main.lua", "print('hi')");
    WriteFile(dir / "src/assets/Vorn/Lua/Framework/ltn12.lua", "return 'the game's own'");
    WriteFile(dir / "framework/assets/Vorn/Lua/Framework/ltn12.lua", "return 'framework'");
    WriteFile(dir / "framework/assets/Vorn/Lua/Framework/socket/http.lua", "return 'http'");
    std::string app = (dir / "app.zip").string();
    auto entries =
        AppPackageBuilder::Build((dir / "src").string(), app, {(dir / "framework").string()});
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    // ltn12.lua appears once although both trees have it, and folders found in both are merged
    // into one entry.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "assets/", "assets/Game/", "assets/Game/main.lua", "assets/Vorn/",
                         "assets/Vorn/Lua/", "assets/Vorn/Lua/Framework/",
                         "assets/Vorn/Lua/Framework/ltn12.lua", "assets/Vorn/Lua/Framework/socket/",
                         "assets/Vorn/Lua/Framework/socket/http.lua"}))
        << "one entry per name";
    InnerPackage::Init(app);
    // The path must exist in the package, as OpenReadStream gives null for an unknown one.
    auto read = [](const char* path) {
        auto stream = InnerPackage::OpenReadStream(path);
        std::string text;
        std::uint8_t buffer[256];
        // Read returns the number of bytes it filled and 0 at the end; just those bytes are
        // appended because the last chunk may be short.
        while (std::size_t got = stream->Read(buffer))
            text.append(reinterpret_cast<const char*>(buffer), got);
        return text;
    };
    EXPECT_EQ(read("Vorn/Lua/Framework/ltn12.lua"), "return 'the game's own'")
        << "the folder's own file wins";
    EXPECT_EQ(read("Vorn/Lua/Framework/socket/http.lua"), "return 'http'");
    EXPECT_THROW(
        AppPackageBuilder::Build((dir / "src").string(), app, {(dir / "nowhere").string()}),
        ArgumentException);
}

namespace {

// Adds a player to the package fixture, so that a test can start a launcher, pass a chosen number
// of frames and look at the packages in between.
class FileSystemLauncherTest : public PackageFixture {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            player.Step(0.02f);
    }
    // A package of one file under a new path, so that a fresh Init shows.
    std::string OtherPackage() {
        // The fixture's package has no only.txt, so finding that file shows that Init ran on this
        // archive.
        std::string other = (dir / "other.zip").string();
        WriteZip(other, {{"assets/only.txt", "x"}});
        return other;
    }
    Engine::Player player;
};

}  // namespace

TEST_F(FileSystemLauncherTest, WithoutHandlersInitialisesBothPackages) {
    Engine::Application::SetDataPath(OtherPackage());
    Engine::Application::SetPersistentDataPath((dir / "data2").string());
    auto launcher = std::make_shared<FileSystemLauncher>();
    LauncherChain chain({launcher});
    auto done = chain.Start();
    Frames(5);
    EXPECT_FALSE(done->keepWaiting());
    EXPECT_TRUE(InnerPackage::ExistsFile("only.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "data2" / "OuterPackage"));
}

TEST_F(FileSystemLauncherTest, TheOperatorReportsDoneAfterTheChain) {
    auto launcher = std::make_shared<FileSystemLauncher>();
    std::shared_ptr<IFileSystemLaunchOperator> kept;
    launcher->SetOnStart(Delegate<void(std::shared_ptr<IFileSystemLaunchOperator>)>::FromCallable(
        [&](std::shared_ptr<IFileSystemLaunchOperator> op) {
            kept = op;
            EXPECT_FALSE(op->IsDone());
            EXPECT_EQ(op->Progress(), 0);
        }));
    LauncherChain chain({launcher});
    auto done = chain.Start();
    Frames(5);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(done->keepWaiting());
    // The step stays at Copying after the end, so completion shows in IsDone and not in the step.
    EXPECT_EQ(kept->Step(), FileSystemStep::Copying);
    EXPECT_EQ(kept->Progress(), 1);
    EXPECT_TRUE(kept->IsDone());
}

TEST_F(FileSystemLauncherTest, AReadyHandlerHoldsTheInitialisation) {
    Engine::Application::SetDataPath(OtherPackage());
    std::shared_ptr<WaitForTrigger> ready;
    auto launcher = std::make_shared<FileSystemLauncher>();
    launcher->SetOnReady(Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable(
        [&](std::shared_ptr<WaitForTrigger> trigger) { ready = trigger; }));
    LauncherChain chain({launcher});
    chain.Start();
    // Two frames without the trigger show that the launcher waits; two more after it are enough to
    // finish.
    Frames(2);
    EXPECT_FALSE(InnerPackage::ExistsFile("only.txt"));
    ready->Trigger();
    Frames(2);
    EXPECT_TRUE(InnerPackage::ExistsFile("only.txt"));
}

TEST_F(FileSystemLauncherTest, AMissingAppPackageEndsTheStepWithItsError) {
    Engine::Application::SetDataPath((dir / "missing.zip").string());
    auto log = Engine::CaptureLogSink::Install();
    auto launcher = std::make_shared<FileSystemLauncher>();
    // Runs the launcher's task without a chain. The failure does not reach the caller: the task
    // ends, and the error is found in the log sink installed beforehand.
    auto handle = VornCore::Instance()->StartTask(launcher->Execute());
    Frames(3);
    EXPECT_TRUE(handle.IsDone());
    auto errors = log->Lines(Engine::LogType::Exception);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("Could not find file"), std::string::npos) << errors[0];
    // The package in use stays as it was.
    EXPECT_TRUE(InnerPackage::ExistsFile("both.txt"));
}
