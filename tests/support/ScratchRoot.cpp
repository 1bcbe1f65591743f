// Linked into every test executable: before any test runs, the process gets a
// scratch folder of its own and both testing::TempDir() (TEST_TMPDIR) and
// std::filesystem::temp_directory_path() (TMPDIR) point into it, so copies of
// a suite that run at once never share a file. The folder goes at exit.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchRoot {
public:
    ScratchRoot() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorn-tests-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;  // the shared folder then, as before
        _folder = pattern;
        // Readable like the shared temporary folder was: tests that drop to
        // another user (read-only checks run as root) still reach their files.
        chmod(_folder.c_str(), 0755);
        setenv("TEST_TMPDIR", (_folder + "/").c_str(), 1);
        setenv("TMPDIR", _folder.c_str(), 1);
    }
    ~ScratchRoot() {
        if (_folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

private:
    std::string _folder;
};

const ScratchRoot scratchRoot;

}  // namespace
