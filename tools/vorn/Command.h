#pragma once

#include <CLI/CLI.hpp>

namespace Vorn::Tools {

// Exit codes of every subcommand.
enum ExitCode : int { Success = 0, Failure = 1, BadUsage = 2 };

// Adds one subcommand to `app`. The subcommand's callback stores its exit code
// into `exitCode`; failures it reports print one line to stderr.
using CommandSetup = void (*)(CLI::App& app, int& exitCode);

struct CommandEntry {
    const char* name;
    CommandSetup setup;
};

}  // namespace Vorn::Tools
