/*
 * Gives the package tests a small app archive and a data folder on disk, along with helpers to
 * write and read files. SetUp writes the archive first, then points the application's paths at it,
 * and only then initialises the inner and outer packages. Those paths and packages are shared by
 * the process, so each test sets them up again.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/content/ZipWriter.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"

namespace PackageTest {

namespace fs = std::filesystem;

struct ZipItem {
    std::string name;  // a name ending in '/' is a folder entry
    std::string content;
    // False stores the bytes uncompressed. Folder entries ignore it.
    bool deflate = true;
};

// Writes an app package entry by entry, in the given order.
inline void WriteZip(const std::string& path, const std::vector<ZipItem>& items) {
    Engine::ZipWriter zip(path);
    for (const auto& item : items) {
        // The test for an empty name comes first because back() on an empty string is undefined.
        if (!item.name.empty() && item.name.back() == '/') {
            zip.AddDirectory(item.name);
        } else {
            zip.Add(item.name, std::string_view(item.content), item.deflate);
        }
    }
    // A ZIP keeps its directory at the end of the file, so the archive has to be closed before a
    // package opens it.
    zip.Close();
}

// Binary mode keeps line ends as they are. A missing file also gives an empty string, so an empty
// result does not prove that the file exists.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content can be read right
    // after.
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A fresh folder per test with an app package and a persistent data folder,
// both packages initialised over them.
class PackageFixture : public testing::Test {
protected:
    void SetUp() override {
        // Suite and test name together make the folder, so tests do not share files.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(testing::TempDir()) / "vorn-fs" /
              (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        appPackage = (dir / "app.zip").string();
        WriteZip(appPackage, Items());
        Engine::Application::SetDataPath(appPackage);
        Engine::Application::SetPersistentDataPath((dir / "data").string());
        Vorn::Core::FileSystem::InnerPackage::Init();
        Vorn::Core::FileSystem::OuterPackage::Init();
        outer = dir / "data" / "OuterPackage";
    }

    // A derived fixture can override this to pack other files. It is called from SetUp, not from a
    // constructor, where the override would not be reached.
    virtual std::vector<ZipItem> Items() {
        return {
            {"assets/", ""},
            {"assets/both.txt", "inner both"},
            {"assets/inner.txt", "inner text\r\nline two\n", true},
            {"assets/stored.bin", "stored bytes", false},
            {"assets/dir/", ""},
            {"assets/dir/sub/file.txt", "deep file"},
            {"assets/nodir/file.txt", "no folder entry"},
            {"resources/elsewhere.txt", "not inner"},
        };
    }

    fs::path dir;
    fs::path outer;
    std::string appPackage;
};

}  // namespace PackageTest
