#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "filesystem/AppPackageBuilder.h"

namespace Vorn::Tools {

namespace {

struct PackOptions {
    std::string folder;
    std::string output;
    // The framework's own scripts (LuaSocket's Lua modules), which every package carries.
    std::string frameworkScripts = VORN_FRAMEWORK_LUA_ROOT;
};

}  // namespace

// `vorn pack DIR -o APP.zip`: an app package from a folder holding assets/ and
// resources/ and the framework's own scripts (those the folder does not hold
// itself), listing every entry it wrote.
void SetupPackCommand(CLI::App& app, int& exitCode) {
    CLI::App* pack = app.add_subcommand(
        "pack", "Build an app package (ZIP) from a folder with assets/ and resources/");
    auto options = std::make_shared<PackOptions>();
    pack->add_option("DIR", options->folder, "The folder holding assets/ and resources/")
        ->required();
    pack->add_option("-o,--output", options->output, "The app package to write")->required();
    pack->add_option("--framework-scripts", options->frameworkScripts,
                     "Folder of the framework's own scripts that every package carries (laid out like DIR)")
        ->capture_default_str();
    pack->callback([options, &exitCode] {
        const std::string& output = options->output;
        try {
            auto entries = Core::FileSystem::AppPackageBuilder::Build(options->folder, output,
                                                                      {options->frameworkScripts});
            std::size_t files = 0, folders = 0;
            for (const auto& entry : entries) {
                if (entry.directory) {
                    ++folders;
                    std::cout << "folder   " << entry.name << "\n";
                } else {
                    ++files;
                    std::cout << (entry.deflated ? "deflated " : "stored   ") << entry.name << " ("
                              << entry.size << " bytes)\n";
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
