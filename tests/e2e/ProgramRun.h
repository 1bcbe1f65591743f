#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Runs the vorn program with `arguments` (a shell word list) and collects what
// it printed on stdout and stderr together, its exit code and the peak resident
// size of the program (not of the shell that starts it).
struct ProgramRun {
    int exitCode = -1;
    std::string output;
    long peakResidentKiB = 0;
};

// `environment` (shell assignments) is set for the program only.
ProgramRun RunVorn(const std::string& arguments, const std::string& environment = "");

// A package folder under the test folder whose start file RequireList.lua is
// `requireList`, packed with vorn pack into <folder>/app.zip.
// `resources`: more files of resources/ (name, content).
std::filesystem::path PackScripts(
    const char* name, const std::string& requireList,
    const std::vector<std::pair<std::string, std::string>>& resources = {});

// An empty folder for one test under the test process's own temporary folder.
std::filesystem::path FreshFolder(const std::string& name);
