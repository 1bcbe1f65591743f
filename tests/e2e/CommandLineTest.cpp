#include <gtest/gtest.h>

#include "ProgramRun.h"

TEST(CommandLine, HelpVersionAndBadUsage) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* expected;  // a piece of the output
    } cases[] = {
        {"--help", 0, "Subcommands:"},
        {"--version", 0, "vorn 0.1.0"},
        {"run --help", 0, "--frames"},
        {"", 2, "vorn: "},
        {"no-such-command", 2, "vorn: "},
        {"run --frames", 2, "vorn: "},
    };
    for (const auto& c : cases) {
        ProgramRun run = RunVorn(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.arguments << "\n" << run.output;
    }
}
