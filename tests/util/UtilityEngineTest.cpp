/*
 * Checks name lookup in a transform tree, null tests on destroyed objects, text files below the
 * persistent data folder, and the fixed step that follows the time scale. The scene tests hold a
 * Player for their whole body and build their trees through Child. The file tests run in a fixture
 * that points Application's static data path at a fresh folder, so the relative names given to
 * Utility land there. Raw then reads the bytes back without going through Utility, which keeps the
 * two sides of a check independent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/Exceptions.h"
#include "base/RelativePath.h"
#include "engine/Application.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "util/TimeUtil.h"
#include "util/Utility.h"

using Engine::Object;
using Engine::Player;
using Engine::SceneObject;
using Vorn::Utility;

namespace {

std::shared_ptr<SceneObject> Child(const std::shared_ptr<SceneObject>& parent,
                                   const std::string& name) {
    auto child = SceneObject::Create(name);
    child->transform()->SetParent(parent->transform());
    return child;
}

// A persistent data folder of its own for each test.
class UtilityFiles : public ::testing::Test {
protected:
    void SetUp() override {
        _folder = std::filesystem::path(::testing::TempDir()) / "utility_files" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that stopped before TearDown may have left files here, and the tests for missing
        // files need an empty start.
        std::filesystem::remove_all(_folder);
        // Also makes _folder itself. The names with "sub/.." in them need "sub" to exist.
        std::filesystem::create_directories(_folder / "sub");
        Engine::Application::SetPersistentDataPath(_folder.string());
    }
    void TearDown() override {
        // The path is static and outlives the fixture, so it must not go on naming a folder that
        // is about to be removed.
        Engine::Application::SetPersistentDataPath("");
        std::filesystem::remove_all(_folder);
    }
    // Binary mode keeps line ends and byte-order marks as they are on disk. A file that cannot be
    // opened gives an empty string, not an error.
    std::string Raw(const std::string& name) const {
        std::ifstream in(_folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path _folder;
};

}  // namespace

TEST(Utility, GetTransformInChildrenIsDepthFirstParentFirst) {
    Player player;
    auto root = SceneObject::Create("root");
    auto a = Child(root, "a");
    auto deep = Child(a, "target");
    auto shallow = Child(root, "target");
    // "a" was added before "shallow", so its subtree is searched first; a breadth-first search
    // would return "shallow" here.
    EXPECT_EQ(Utility::GetTransformInChildren(root->transform(), "target"), deep->transform());
    EXPECT_EQ(Utility::GetTransformInChildren(root->transform(), "root"), root->transform());
    EXPECT_EQ(Utility::GetTransformInChildren(root->transform(), "none"), nullptr);
    EXPECT_EQ(Utility::GetTransformInChildren(root->transform(), ""), nullptr);
    EXPECT_EQ(Utility::GetTransformInChildren(nullptr, "target"), nullptr);
}

TEST(Utility, NullChecksSeeDestroyedObjects) {
    Player player;
    auto object = SceneObject::Create("gone");
    // This pointer keeps the transform in memory past DestroyImmediate, so the check below meets a
    // destroyed object and not a plain nullptr.
    auto transform = object->transform();
    EXPECT_FALSE(Utility::IsSceneObjectNull(object));
    EXPECT_EQ(Utility::Object2String(object), "gone (GameObject)");
    Object::DestroyImmediate(object);
    EXPECT_TRUE(Utility::IsSceneObjectNull(object));
    EXPECT_TRUE(Utility::IsTransformNull(transform));
    EXPECT_TRUE(Utility::IsObjectNull(object));
    EXPECT_TRUE(Utility::IsObjectNull(nullptr));
    EXPECT_EQ(Utility::Object2String(nullptr), "");
}

TEST_F(UtilityFiles, WriteThenReadWithoutByteOrderMark) {
    Utility::FileWriteAllText("save.txt", "first, longer content");
    // Shorter on purpose: 6 bytes over 21, so a write that did not truncate would leave the old
    // tail behind.
    Utility::FileWriteAllText("save.txt", "h\xC3\xA9llo");
    EXPECT_EQ(Raw("save.txt"), "h\xC3\xA9llo") << "replaced, no byte-order mark";
    EXPECT_EQ(Utility::FileReadAllText("save.txt"), "h\xC3\xA9llo");
    // A ".." is accepted as long as the resolved name stays inside the folder.
    Utility::FileWriteAllText("sub/../sub/inner.txt", "x");
    EXPECT_EQ(Raw("sub/inner.txt"), "x");
}

TEST_F(UtilityFiles, ReadMissingIsEmptyAndMarkIsDropped) {
    EXPECT_EQ(Utility::FileReadAllText("missing.txt"), "");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the read.
    std::ofstream(_folder / "marked.txt", std::ios::binary) << "\xEF\xBB\xBFtext";
    EXPECT_EQ(Utility::FileReadAllText("marked.txt"), "text");
}

TEST_F(UtilityFiles, NamesLeavingTheFolderAreRefused) {
    // The NUL would cut the name to "inside.txt" at the system call.
    const std::string names[] = {"../outside.txt",
                                 "/etc/passwd",
                                 "sub/../../outside.txt",
                                 "",
                                 "..\\outside.txt",
                                 "C:outside.txt",
                                 std::string("inside.txt\0.bak", 15)};
    // The explicit length keeps the NUL in the last name: 10 characters, the NUL and 4 more make
    // 15. A plain literal would end at "inside.txt".
    for (const std::string& name : names) {
        SCOPED_TRACE("'" + Vorn::RelativePath::Printable(name) + "'");
        EXPECT_THROW(Utility::FileReadAllText(name), Vorn::ArgumentException);
        EXPECT_THROW(Utility::FileWriteAllText(name, "x"), Vorn::ArgumentException);
    }
    EXPECT_FALSE(std::filesystem::exists(_folder.parent_path() / "outside.txt"));
    EXPECT_FALSE(std::filesystem::exists(_folder / "inside.txt"));
    // Where a backslash is an ordinary character, that name would make a file inside the folder,
    // so this place is checked too.
    EXPECT_FALSE(std::filesystem::exists(_folder / "..\\outside.txt"));
}

TEST_F(UtilityFiles, WriteIntoMissingFolderFails) {
    EXPECT_THROW(Utility::FileWriteAllText("nofolder/file.txt", "x"), Vorn::IOException);
}

TEST(TimeUtil, SetTimeScaleScalesTheFixedStep) {
    struct Case {
        int frameRate;
        float scale;
        float expectedStep;
    };
    const Case cases[] = {
        {30, 0.5f, 1.0f / 30 * 0.5f},
        {60, 2.0f, 1.0f / 60 * 2.0f},
        {60, 0.0f, 0.02f},  // paused: the step stays
        {-1, 1.0f, 0.02f},  // no target frame rate: the step stays
    };
    for (const auto& c : cases) {
        // Set anew for each row: the second row leaves 1/60 * 2 = 0.0333, which would hide whether
        // the later rows really keep 0.02.
        Engine::Time::SetFixedDeltaTime(0.02f);
        Engine::Application::SetTargetFrameRate(c.frameRate);
        Vorn::TimeUtil::SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(Engine::Time::timeScale(), c.scale) << c.frameRate << " fps x" << c.scale;
        EXPECT_FLOAT_EQ(Engine::Time::fixedDeltaTime(), c.expectedStep)
            << c.frameRate << " fps x" << c.scale;
    }
    Engine::Application::SetTargetFrameRate(-1);
    Engine::Time::SetTimeScale(1);
    Engine::Time::SetFixedDeltaTime(0.02f);
}
