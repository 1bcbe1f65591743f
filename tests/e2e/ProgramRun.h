#pragma once

#include <filesystem>
#include <string>

// Runs the vorn program with `arguments` (a shell word list) and collects what
// it printed on stdout and stderr together, and its exit code.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun RunVorn(const std::string& arguments);

// An empty folder of this test process's own under the test's temporary folder
// (copies of the suite running at once never share one).
std::filesystem::path FreshFolder(const std::string& name);
