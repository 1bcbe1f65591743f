#pragma once

#include <string>

// Runs the vorn program with `arguments` (a shell word list) and collects what
// it printed on stdout and stderr together, its exit code and the peak resident
// size of the program (not of the shell that starts it).
struct ProgramRun {
    int exitCode = -1;
    std::string output;
    long peakResidentKiB = 0;
};

ProgramRun RunVorn(const std::string& arguments);
