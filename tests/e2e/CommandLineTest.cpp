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
        {"docs --help", 0, "--check"},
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

// The checked-in references pass the program's own check, and a tree without
// them fails it with the page named.
TEST(CommandLine, DocsCheckComparesTheTreeWithTheRegistration) {
    ProgramRun ok = RunVorn(std::string("docs --check --root ") + VORN_SOURCE_DIR);
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    ProgramRun stale = RunVorn(std::string("docs --check --root ") + VORN_BINARY_DIR);
    EXPECT_EQ(stale.exitCode, 1) << stale.output;
    EXPECT_NE(stale.output.find("docs/components.md differs from the registration"),
              std::string::npos)
        << stale.output;
}
