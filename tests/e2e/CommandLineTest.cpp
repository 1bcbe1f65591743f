/*
 * Checks the command line from outside: exit codes and messages for help, version and bad usage,
 * the data folder named in the help, an installed copy, and the check of the reference pages. The
 * first two tests walk tables of cases through RunVorn and look for a piece of the output. The
 * install test goes through std::system instead, since it has to start the copy it has just
 * installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
        {"no-such-command", 2, "vorn: unknown subcommand 'no-such-command' (see vorn --help)"},
        {"run --frames", 2, "(see vorn run --help)"},
        {"run --frames -5", 2, "vorn run: "},
        {"run --server nohost", 2, "--server needs HOST:PORT, not 'nohost'. (see vorn run --help)"},
        {"run --server host:99999", 2, "--server has no valid port"},
        {"run --drag List,1", 2, "--drag needs"},
        {"run --pinch Map,0", 2, "the factor must be above 0"},
        {"run --click @3", 2, "--click needs an object name"},
        {"pack", 2, "(see vorn pack --help)"},
        {"devserver --port 70000", 2, "(see vorn devserver --help)"},
    };
    for (const auto& c : cases) {
        ProgramRun run = RunVorn(c.arguments);
        // The arguments go into each message, since all rows share these two checks and a failure
        // would not otherwise name its row.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.arguments << "\n"
                                                                  << run.output;
    }
}

// The help names the data folder a run would use, as this user's environment
// resolves it, for both commands that play a game.
TEST(CommandLine, TheHelpShowsTheResolvedDataFolder) {
    struct Case {
        const char* environment;
        const char* expected;
    } cases[] = {
        {"XDG_DATA_HOME=/srv/data HOME=/home/ada",
         "(default: /srv/data/vorn/NAME, NAME being the package's name: /srv/data/vorn/town for "
         "the sample)"},
        {"XDG_DATA_HOME= HOME=/home/ada", "/home/ada/.local/share/vorn/town for the sample"},
    };
    // With XDG_DATA_HOME set, HOME plays no part in the path. With it empty, the path is built
    // from HOME plus .local/share, so the second case gives /home/ada/.local/share/vorn/town.
    for (const auto& c : cases) {
        for (const char* command : {"run --help", "play --help"}) {
            ProgramRun run = RunVorn(command, c.environment);
            EXPECT_EQ(run.exitCode, 0) << c.environment << " " << command << "\n" << run.output;
            EXPECT_NE(run.output.find(c.expected), std::string::npos)
                << c.environment << " " << command << "\n"
                << run.output;
        }
    }
}

// An installed program finds what it ships (the sample, the server's accounts)
// beside itself, with no build folder compiled in.
TEST(CommandLine, AnInstalledProgramPlaysTheSample) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // prefix.
    std::filesystem::path prefix =
        std::filesystem::path(testing::TempDir()) / ("vorn-install-" + std::to_string(getpid()));
    std::filesystem::remove_all(prefix);
    std::string install = std::string("'") + VORN_CMAKE + "' --install '" + VORN_BUILD_DIR +
                          "' --prefix '" + prefix.string() + "' > /dev/null";
    // A failed install stops the test here, as the checks below would only fail for want of files.
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    std::string program = (prefix / "bin" / "vorn").string();
    ASSERT_TRUE(std::filesystem::exists(prefix / "share" / "vorn" / "town.zip"));
    // No package is named, so the installed copy has to find the sample by itself. The 30 frames
    // bound the run, and the data folder inside the prefix is removed with it.
    std::string run = "'" + program + "' run --virtual-clock --quiet --frames 30 --data-dir '" +
                      (prefix / "data").string() + "'";
    EXPECT_EQ(std::system(run.c_str()), 0) << run;
    std::filesystem::remove_all(prefix);
}

// The checked-in references pass the program's own check, and a tree without
// them fails it with the page named.
TEST(CommandLine, DocsCheckComparesTheTreeWithTheRegistration) {
    ProgramRun ok = RunVorn(std::string("docs --check --root ") + VORN_SOURCE_DIR);
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    ProgramRun stale = RunVorn(std::string("docs --check --root ") + VORN_BINARY_DIR);
    // Exit code 1 means the pages differ; 2 would mean a malformed command.
    EXPECT_EQ(stale.exitCode, 1) << stale.output;
    EXPECT_NE(stale.output.find("docs/components.md differs from the registration"),
              std::string::npos)
        << stale.output;
}
