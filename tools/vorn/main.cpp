/*
 * Runs the command-line program: registers the subcommands from one table on a CLI11 app, parses
 * the arguments and turns the outcome into an exit code. Each setup function gets the app and a
 * reference to the same exitCode, which main returns when parsing ends without an exception.
 */
#include <cstdio>
#include <exception>
#include <iostream>

#include "Command.h"

namespace Vorn::Tools {
// A new subcommand needs both a declaration here and an entry in COMMANDS; without the entry it is
// never registered.
void SetupNewCommand(CLI::App& app, int& exitCode);
void SetupRunCommand(CLI::App& app, int& exitCode);
void SetupPlayCommand(CLI::App& app, int& exitCode);
void SetupTestCommand(CLI::App& app, int& exitCode);
void SetupPackCommand(CLI::App& app, int& exitCode);
void SetupBundleCommand(CLI::App& app, int& exitCode);
void SetupSettingCommand(CLI::App& app, int& exitCode);
void SetupProtoCommand(CLI::App& app, int& exitCode);
void SetupTerrainCommand(CLI::App& app, int& exitCode);
void SetupMd5ListCommand(CLI::App& app, int& exitCode);
void SetupUpdateCommand(CLI::App& app, int& exitCode);
void SetupDevServerCommand(CLI::App& app, int& exitCode);
void SetupDocsCommand(CLI::App& app, int& exitCode);
}  // namespace Vorn::Tools

namespace {

using namespace Vorn::Tools;

// Every subcommand of the program, in the order --help lists them.
const CommandEntry COMMANDS[] = {
    {"new", SetupNewCommand},         {"run", SetupRunCommand},
    {"play", SetupPlayCommand},       {"test", SetupTestCommand},
    {"pack", SetupPackCommand},       {"bundle", SetupBundleCommand},
    {"setting", SetupSettingCommand}, {"proto", SetupProtoCommand},
    {"terrain", SetupTerrainCommand}, {"md5list", SetupMd5ListCommand},
    {"update", SetupUpdateCommand},   {"devserver", SetupDevServerCommand},
    {"docs", SetupDocsCommand},
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vorn: the client framework's command-line program", "vorn"};
    app.set_version_flag("--version", std::string("vorn ") + VORN_VERSION);
    // Running the program with no subcommand is therefore a ParseError, handled below.
    app.require_subcommand(1);
    int exitCode = Success;
    for (const CommandEntry& command : COMMANDS)
        command.setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must come before that one. exit prints the requested text and returns the code
        // for it.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Point at the help of the subcommand that was being read.
        std::string command = "vorn";
        // Follows the subcommands parsed so far down to the innermost: a bad option after `vorn
        // devserver` gives "vorn devserver".
        for (CLI::App* sub = &app; sub;) {
            auto parsed = sub->get_subcommands();
            sub = parsed.empty() ? nullptr : parsed.front();
            if (sub)
                command += " " + sub->get_name();
        }
        // For `vorn foo` no subcommand was parsed and the first argument is not an option, so the
        // word itself is named; `vorn --foo` takes the other branch.
        if (command == "vorn" && argc > 1 && argv[1][0] != '-') {
            std::cerr << "vorn: unknown subcommand '" << argv[1] << "' (see vorn --help)\n";
        } else {
            std::cerr << command << ": " << e.what() << " (see " << command << " --help)\n";
        }
        return BadUsage;
    } catch (const std::exception& e) {
        // ParseError is also a std::exception, so this handler has to stay last.
        std::cerr << "vorn: " << e.what() << "\n";
        return Failure;
    }
    return exitCode;
}
