#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"

namespace PackageTest {

namespace fs = std::filesystem;

struct ZipItem {
    std::string name;  // a name ending in '/' is a folder entry
    std::string content;
    bool deflate = true;
};

// Writes an app package entry by entry, in the given order.
inline void WriteZip(const std::string& path, const std::vector<ZipItem>& items) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& item : items) {
        if (!item.name.empty() && item.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, item.name.substr(0, item.name.size() - 1).c_str(), 0),
                      0);
            continue;
        }
        // libzip reads the buffer at zip_close, so the items must outlive it: they do.
        zip_source_t* source =
            zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, 0);
        ASSERT_GE(index, 0) << item.name;
        zip_set_file_compression(archive, index, item.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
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
