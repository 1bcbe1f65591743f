#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "GameFolder.h"
#include "filesystem/AppPackageBuilder.h"

namespace Vorn::Tools {

namespace {

struct PackOptions {
    std::string folder;
    std::string output;
    bool quiet = false;
};

}  // namespace

// `vorn pack DIR -o APP.zip`: an app package from a game folder (with its
// game.json: the whole package) or from a folder holding assets/ and
// resources/ as they go into the package; either way with the framework's own
// scripts that the folder does not hold itself. Lists every entry it wrote.
void SetupPackCommand(CLI::App& app, int& exitCode) {
    CLI::App* pack = app.add_subcommand(
        "pack",
        "Build an app package (ZIP) from a game folder, or a folder with assets/ and resources/");
    auto options = std::make_shared<PackOptions>();
    pack->add_option("DIR", options->folder,
                     "The game folder (with game.json), or a folder holding assets/ and resources/")
        ->required();
    pack->add_option("-o,--output", options->output, "The app package to write")->required();
    pack->add_flag("-q,--quiet", options->quiet, "Print only the summary, not every entry");
    pack->callback([options, &exitCode] {
        const std::string& output = options->output;
        try {
            auto entries = GameFolder::Is(options->folder)
                               ? GameFolder::Open(options->folder).Pack(output)
                               : GameFolder::PackFolder(options->folder, output);
            std::size_t files = 0, folders = 0;
            for (const auto& entry : entries) {
                if (entry.directory) {
                    ++folders;
                    if (!options->quiet)
                        std::cout << "folder   " << entry.name << "\n";
                } else {
                    ++files;
                    if (!options->quiet) {
                        std::cout << (entry.deflated ? "deflated " : "stored   ") << entry.name
                                  << " (" << entry.size << " bytes)\n";
                    }
                }
            }
            std::cout << "wrote " << output << ": " << files << " files, " << folders
                      << " folders\n";
            exitCode = Success;
        } catch (const std::exception& e) {
            std::cerr << "vorn pack: " << e.what() << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
