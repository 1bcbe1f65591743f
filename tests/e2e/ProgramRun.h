#pragma once

#include <string>

// Runs the vorn program with `arguments` (a shell word list) and collects what
// it printed on stdout and stderr together, and its exit code.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun RunVorn(const std::string& arguments);
