#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A database file path of the running test's own, removed (with its WAL and
// shared-memory files) before and after the test.
class TempDatabase {
public:
    TempDatabase() {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        _path = testing::TempDir() + "vorn_" + name + ".db";
        Remove();
    }
    ~TempDatabase() { Remove(); }
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    const std::string& Path() const { return _path; }

private:
    void Remove() const {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(_path + suffix, ignored);
    }

    std::string _path;
};
