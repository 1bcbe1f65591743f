/*
 * Exercises the setting manager against real package files: lookup and caching, dirty marks,
 * saving, reloading and registration, and then the path rules of the two setting classes. The
 * fixture provides an inner app package and an outer folder, and a file in the outer folder wins
 * over the shipped one. The manager's state is shared by the whole process, so SetUp resets it,
 * and a test that wants a file read again must call Reset or Reload, because Get otherwise returns
 * the cached record.
 */
#include "settings/SettingManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "../filesystem/PackageFixture.h"
#include "NrbfTestUtil.h"
#include "base/Exceptions.h"
#include "core/VornException.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/VFileSystem.h"
#include "settings/VFileSetting.h"
#include "settings/VornSetting.h"

using namespace Vorn;
using namespace Vorn::Core;
using namespace PackageTest;

namespace {

using Paths = std::vector<std::optional<std::string>>;

// The bytes go into a std::string because the package and file helpers take their content in that
// form. Building it from a range keeps embedded zero bytes.
std::string FixtureText(const char* name) {
    auto bytes = NrbfTest::ReadFixture(name);
    return {bytes.begin(), bytes.end()};
}

class SettingManagerTest : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        // Records cached by an earlier test would otherwise be returned here. Registrations
        // outlive the reset: the tests call Get for the built-in types straight after it.
        SettingManager::Reset();
    }
    // An app package holding the given setting file at the VornSetting path.
    void ShipVornSetting(const std::string& content) {
        WriteZip(appPackage, {{"assets/VornSetting/VornSetting", content}});
        // The package has to be opened after the zip is written. Calling this helper again in one
        // test replaces the shipped file while the manager keeps its cached record.
        FileSystem::InnerPackage::Init(appPackage);
    }
    fs::path OuterSettingFile() const { return outer / "VornSetting" / "VornSetting"; }
};

// No test registers this type, so calls for it have to stop at the registration check. The
// expected error message quotes its FULL_NAME.
struct Unregistered final : ISetting {
    static constexpr std::string_view FULL_NAME = "Tests.Unregistered";
    static std::shared_ptr<Unregistered> Deserialize(std::span<const std::uint8_t>) {
        return nullptr;
    }
    void Initialize() override {}
    std::string_view FullTypeName() const override { return FULL_NAME; }
    std::vector<std::uint8_t> Serialize() const override { return {}; }
};

// One test registers this type at run time. The counter shows how often Initialize ran, and the
// single byte 'x' from Serialize is easy to recognise in the saved file.
struct LateRegistered final : ISetting {
    static constexpr std::string_view FULL_NAME = "Tests.LateRegistered";
    static std::shared_ptr<LateRegistered> Deserialize(std::span<const std::uint8_t>) {
        return std::make_shared<LateRegistered>();
    }
    void Initialize() override { ++initialized; }
    std::string_view FullTypeName() const override { return FULL_NAME; }
    std::vector<std::uint8_t> Serialize() const override { return {'x'}; }
    int initialized = 0;
};

}  // namespace

TEST_F(SettingManagerTest, MissingFileGivesDefaultsOnce) {
    auto setting = SettingManager::Get<VornSetting>();
    EXPECT_EQ(setting->luaEncrypt, LuaEncrypt::None);
    // With no file at all the list object still exists and is empty, so callers can add to it
    // without a null check.
    ASSERT_TRUE(setting->GetSearchPaths());
    EXPECT_EQ(setting->GetSearchPaths()->Count(), 0);
    EXPECT_FALSE(setting->luaConfigPath());
    EXPECT_FALSE(setting->luaThriftPath());
    // The same pointer comes back, so the defaults were cached on the first call and not built
    // twice.
    EXPECT_EQ(SettingManager::Get<VornSetting>(), setting);
    // Falling back to defaults is not a change: the record stays unmarked and no file appears on
    // disk.
    EXPECT_FALSE(SettingManager::IsDirty(setting));
    EXPECT_FALSE(fs::exists(OuterSettingFile()));
}

TEST_F(SettingManagerTest, ReadsTheShippedFileAndTheOuterCopyWins) {
    ShipVornSetting(FixtureText("VornSetting.full.nrbf"));
    auto shipped = SettingManager::Get<VornSetting>();
    EXPECT_EQ(shipped->luaEncrypt, LuaEncrypt::Bytecode);
    EXPECT_EQ(ItemsOf(*shipped->GetSearchPaths()),
              (Paths{"Game/Lua/?.lua", "Game/Lua/UI/?.lua", "Game/Lua/中文/?.lua"}));
    EXPECT_EQ(shipped->luaConfigPath(), "Game/Config/?.lua");
    EXPECT_EQ(shipped->luaThriftPath(), "Game/Thrift/?.lua");

    // An update puts its copy in the outer package.
    SettingManager::Reset();
    // This fixture has no paths, so values left over from the shipped full file would be noticed
    // at once. The reset above is needed, as Get would otherwise return the cached record.
    std::string copy = FixtureText("VornSetting.nolist.nrbf");
    Vorn::Core::FileSystem::VFileSystem::WriteAllBytes(
        "VornSetting/VornSetting", std::vector<std::uint8_t>(copy.begin(), copy.end()));
    auto updated = SettingManager::Get<VornSetting>();
    EXPECT_EQ(updated->GetSearchPaths()->Count(), 0);
    EXPECT_FALSE(updated->luaConfigPath());
}

TEST_F(SettingManagerTest, BadFilesRaiseTheReadersErrorAndCacheNothing) {
    struct Row {
        const char* fixture;
        // EXPECT_THROW needs the exception type at compile time, so each row carries its own check
        // as a function.
        std::function<void()> expectThrow;
    };
    // A stream that ends early is a format error. A readable stream whose root is something else,
    // be it a plain list or the other setting type, is a cast error.
    const Row rows[] = {
        {"VornSetting.truncated.nrbf",
         [] { EXPECT_THROW(SettingManager::Get<VornSetting>(), FormatException); }},
        {"NotASetting.nrbf",
         [] { EXPECT_THROW(SettingManager::Get<VornSetting>(), InvalidCastException); }},
        {"VFileSetting.full.nrbf",
         [] { EXPECT_THROW(SettingManager::Get<VornSetting>(), InvalidCastException); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        WriteFile(OuterSettingFile(), FixtureText(row.fixture));
        row.expectThrow();
        // Nothing was cached: a good file is read on the next request.
        WriteFile(OuterSettingFile(), FixtureText("VornSetting.full.nrbf"));
        EXPECT_EQ(SettingManager::Get<VornSetting>()->luaEncrypt, LuaEncrypt::Bytecode);
        // Without this the good record just cached would answer the next row's Get, and its bad
        // file would not be read.
        SettingManager::Reset();
    }
}

// A changed file (a live reload) reloads a record read before; a bad one keeps it.
TEST_F(SettingManagerTest, ReloadReadsAChangedFileAgain) {
    // The result tells whether the path belongs to a registered setting, not whether a record was
    // replaced: an unknown path gives false, a known one that was never read gives true.
    EXPECT_FALSE(SettingManager::Reload("VornSetting/Nothing"));
    EXPECT_TRUE(SettingManager::Reload("VornSetting/VornSetting")) << "nothing read yet";
    ShipVornSetting(FixtureText("VornSetting.nolist.nrbf"));
    auto first = SettingManager::Get<VornSetting>();
    // The old record is marked on purpose, so that the check below can show that the reloaded one
    // does not inherit the mark.
    SettingManager::SetDirty(first);
    ShipVornSetting(FixtureText("VornSetting.full.nrbf"));
    EXPECT_TRUE(SettingManager::Reload("VornSetting/VornSetting"));
    auto reloaded = SettingManager::Get<VornSetting>();
    // Reload puts a new object in the cache and does not refill the old one, so a pointer held
    // from before keeps the old values.
    EXPECT_NE(reloaded, first);
    EXPECT_EQ(reloaded->luaEncrypt, LuaEncrypt::Bytecode);
    ASSERT_TRUE(reloaded->GetSearchPaths()) << "initialised";
    EXPECT_FALSE(SettingManager::IsDirty(reloaded));

    ShipVornSetting(FixtureText("VornSetting.truncated.nrbf"));
    EXPECT_THROW(SettingManager::Reload("VornSetting/VornSetting"), FormatException);
    // The failed reload left the cache alone: the very same object is still served.
    EXPECT_EQ(SettingManager::Get<VornSetting>(), reloaded);
}

TEST_F(SettingManagerTest, NewReplacesTheCachedRecord) {
    ShipVornSetting(FixtureText("VornSetting.full.nrbf"));
    auto first = SettingManager::Get<VornSetting>();
    // New starts from defaults even though a full file is there to be read, and what it makes
    // takes the cached record's place.
    auto fresh = SettingManager::New<VornSetting>();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->luaEncrypt, LuaEncrypt::None);
    EXPECT_EQ(fresh->GetSearchPaths()->Count(), 0);
    EXPECT_EQ(SettingManager::Get<VornSetting>(), fresh);
}

TEST_F(SettingManagerTest, AChangedListMarksTheRecordAndSaveWritesIt) {
    auto setting = SettingManager::Get<VornSetting>();
    // Nothing here calls SetDirty; the change to the list is enough to mark its record.
    setting->GetSearchPaths()->Add("Game/Lua/?.lua");
    EXPECT_TRUE(SettingManager::IsDirty(setting));
    SettingManager::Save(setting);
    // The file is decoded directly, since Get would hand back the cached object and prove nothing
    // about what was written.
    auto written =
        VornSetting::Deserialize(FileSystem::VFileSystem::ReadAllBytes("VornSetting/VornSetting"));
    EXPECT_EQ(ItemsOf(*written->GetSearchPaths()), (Paths{"Game/Lua/?.lua"}));
    // The mark stays: a second Save writes again, replacing the whole file.
    WriteFile(OuterSettingFile(), std::string(5000, 'x'));
    // A write that did not truncate would leave part of the filler behind, and the exact
    // comparison below would catch it.
    SettingManager::Save(setting);
    EXPECT_EQ(ReadFile(OuterSettingFile()), Text(setting->Serialize()));
    EXPECT_TRUE(SettingManager::IsDirty(setting));
}

TEST_F(SettingManagerTest, SaveOfACleanRecordWritesNothing) {
    auto setting = SettingManager::Get<VornSetting>();
    SettingManager::Save(setting);
    EXPECT_FALSE(fs::exists(OuterSettingFile()));
}

TEST_F(SettingManagerTest, SaveWithoutACachedRecordIsAMissingKey) {
    // The record is built directly and not through Get or New, so its type is registered but the
    // cache has no entry for it. SetDirty accepts that; Save does not.
    auto loose = std::make_shared<VFileSetting>();
    SettingManager::SetDirty(loose);
    EXPECT_THROW(SettingManager::Save(loose), KeyNotFoundException);
    // Not even the folder was created, so the failure comes before anything touches the disk.
    EXPECT_FALSE(fs::exists(outer / "VornSetting"));
}

TEST_F(SettingManagerTest, UnregisteredTypesFailEveryOperation) {
    const char* message = "Setting 'Tests.Unregistered' hasn't been registered.";
    auto record = std::make_shared<Unregistered>();
    // The first three calls name the type as a template argument, the last three pass an object.
    // Both routes have to end in the same message.
    const std::function<void()> calls[] = {
        [] { SettingManager::Get<Unregistered>(); },
        [] { SettingManager::New<Unregistered>(); },
        [] { SettingManager::GetSettingPath<Unregistered>(); },
        [&] { SettingManager::SetDirty(record); },
        [&] { SettingManager::IsDirty(record); },
        [&] { SettingManager::Save(record); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const VornException& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // This query is the exception: for an unregistered type it answers false and does not throw.
    EXPECT_FALSE(SettingManager::IsBuildWith<Unregistered>());
}

TEST_F(SettingManagerTest, RegistrationsAndBuildFlags) {
    // The registry is the process's: the test's own type leaves it again.
    struct Unregister {
        // Running in a destructor, this also happens when the test leaves early through an
        // exception. A registration left behind would make the next run of this test in the same
        // process fail as a duplicate.
        ~Unregister() { SettingManager::Unregister<LateRegistered>(); }
    } unregister;
    EXPECT_EQ(SettingManager::GetSettingPath<VornSetting>(), "VornSetting/VornSetting");
    EXPECT_EQ(SettingManager::GetSettingPath<VFileSetting>(), "VornSetting/VFileSetting");
    EXPECT_TRUE(SettingManager::IsBuildWith<VornSetting>());
    EXPECT_FALSE(SettingManager::IsBuildWith<VFileSetting>());
    // Duplicates are judged by type: a different path does not make a second registration
    // acceptable.
    EXPECT_THROW(SettingManager::Register<VornSetting>("other", true), DuplicateKeyException);
    SettingManager::Register<LateRegistered>("Late/Setting", false);
    EXPECT_THROW(SettingManager::Register<LateRegistered>("Late/Setting", false),
                 DuplicateKeyException);
    EXPECT_FALSE(SettingManager::IsBuildWith<LateRegistered>());
    auto late = SettingManager::Get<LateRegistered>();
    // There is no file at this path, so Get builds a default record and runs Initialize on it
    // exactly once.
    EXPECT_EQ(late->initialized, 1);
    // The mark is needed, because Save skips a clean record and the file checked below would not
    // exist.
    SettingManager::SetDirty(late);
    SettingManager::Save(late);
    EXPECT_EQ(ReadFile(outer / "Late" / "Setting"), "x");
}

// A caller may keep a record's list past the record: replacing the record leaves
// the list usable, and its changes mark nothing (the record it belonged to is gone).
TEST_F(SettingManagerTest, AListKeptPastItsRecordStaysSafeToChange) {
    using KeepList = std::function<std::shared_ptr<ObservableStringList>()>;
    struct Case {
        const char* name;
        KeepList keep;
        std::function<void()> replace;
    };
    // Only the list leaves the lambda; the pointer to the record is dropped here, so the test
    // itself does not keep the record alive.
    const KeepList searchPaths = [] {
        return SettingManager::Get<VornSetting>()->GetSearchPaths();
    };
    const KeepList includePaths = [] {
        return SettingManager::Get<VFileSetting>()->m_listCustomIncludeBuildPath;
    };
    const KeepList excludePaths = [] {
        return SettingManager::Get<VFileSetting>()->m_listCustomExcludeBuildPath;
    };
    const Case cases[] = {
        {"search paths, New", searchPaths, [] { SettingManager::New<VornSetting>(); }},
        {"search paths, Reset", searchPaths, [] { SettingManager::Reset(); }},
        {"include paths, New", includePaths, [] { SettingManager::New<VFileSetting>(); }},
        {"include paths, Reset", includePaths, [] { SettingManager::Reset(); }},
        {"exclude paths, New", excludePaths, [] { SettingManager::New<VFileSetting>(); }},
        {"exclude paths, Reset", excludePaths, [] { SettingManager::Reset(); }},
    };
    for (const auto& c : cases) {
        SettingManager::Reset();
        std::shared_ptr<ObservableStringList> list = c.keep();
        c.replace();
        // Add and Set raise different notifications, and both run after the record was replaced. A
        // callback that still relied on the old record would show up here.
        list->Add("Game/Lua/?.lua");
        list->Set(0, "Game/Other");
        EXPECT_EQ(ItemsOf(*list), (Paths{"Game/Other"})) << c.name;
        // Both current records are checked, since a late notification could also mark the
        // replacement or the setting of the other type.
        auto current = SettingManager::Get<VornSetting>();
        auto files = SettingManager::Get<VFileSetting>();
        EXPECT_FALSE(SettingManager::IsDirty(current)) << c.name;
        EXPECT_FALSE(SettingManager::IsDirty(files)) << c.name;
    }
}

TEST(VornSetting, AllSearchPathsAreThePatternFolders) {
    struct Row {
        const char* pattern;
        const char* folder;
    };
    // The first "/?.lua" is cut out wherever it stands and a later one stays, so
    // "Game/?.lua/x/?.lua" becomes "Game/x/?.lua". A pattern without that exact text, slash
    // included, comes back unchanged.
    const Row rows[] = {
        {"Game/Lua/?.lua", "Game/Lua"},
        {"Game/?.lua/x/?.lua", "Game/x/?.lua"},
        {"Game/Lua/?.txt", "Game/Lua/?.txt"},
        {"?.lua", "?.lua"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VornSetting::_AdjustPath(row.pattern), row.folder) << row.pattern;

    VornSettingData data;
    data.luaSearchPaths = Paths{"A/?.lua", "B/?.lua"};
    data.luaConfigPath = "C/?.lua";
    data.luaThriftPath = "";
    auto setting = VornSetting::FromData(data);
    // Search paths come first and the config path follows. The empty thrift path adds no entry, so
    // four inputs give the three folders A, B and C.
    setting->InitAllSearchPaths();
    EXPECT_EQ(*setting->GetAllSearchPaths(), (Paths{"A", "B", "C"}));
}

TEST_F(SettingManagerTest, ReplacingAPathWithOneUnderAnotherClearsIt) {
    auto setting = SettingManager::Get<VFileSetting>();
    auto& include = *setting->m_listCustomIncludeBuildPath;
    include.Add("Assets/Game");
    include.Add("Assets/Other");
    EXPECT_TRUE(SettingManager::IsDirty(setting));
    // Item 0 is "Assets/Game", which already covers this folder. The slot is set to null and not
    // removed, so the other indexes do not shift and index 1 can be set again.
    include.Set(1, "Assets/Game/UI");
    EXPECT_EQ(include[1], std::nullopt);
    // An equal path counts as covered too.
    include.Set(1, "Assets/Game");
    EXPECT_EQ(include[1], std::nullopt);
    // "Assets/GameUI" begins with the same letters but is a sibling folder, so it stays: the
    // comparison respects the folder boundary.
    include.Set(1, "Assets/GameUI");
    EXPECT_EQ(include[1], "Assets/GameUI");
    // The other list is watched on its own.
    setting->m_listCustomExcludeBuildPath->Add("Assets/Game/UI");
    EXPECT_EQ((*setting->m_listCustomExcludeBuildPath)[0], "Assets/Game/UI");
}

TEST(VFileSetting, SimplifyPathsDropsRepeatsAndNestedFolders) {
    // The first occurrence is kept and order is preserved: "Assets/Game/UI" and
    // "Assets/Editor/X/Y" fall under kept folders, the second "Assets/Game" is a repeat, and the
    // null entry passes through.
    Paths paths = {"Assets/Game", "Assets/Game/UI", "Assets/Editor",
                   "Assets/Game", std::nullopt,     "Assets/Editor/X/Y"};
    VFileSetting::_SimplifyPaths(paths);
    EXPECT_EQ(paths, (Paths{"Assets/Game", "Assets/Editor", std::nullopt}));
}
