#include <iostream>

#include "Command.h"

namespace Vorn::Tools {

void SetupRunCommand(CLI::App& app, int& exitCode) {
    CLI::App* run = app.add_subcommand("run", "Boot a game headless and play it");
    run->callback([&exitCode] {
        std::cout << "vorn run: no game yet\n";
        exitCode = Success;
    });
}

}  // namespace Vorn::Tools
