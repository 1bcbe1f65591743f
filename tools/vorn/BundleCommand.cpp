/*
 * Adds the bundle subcommand, which either builds asset bundles from a folder or prints the
 * contents of one bundle file. The setup function registers the options and a callback; parsing
 * fills the shared options first, and the callback then picks the mode, does the work and stores
 * an exit code. Results go to stdout, while errors and warnings go to stderr, so the output can be
 * piped.
 */
#include <iostream>
#include <memory>
#include <string>

#include "Command.h"
#include "asset/BundleBuilder.h"
#include "engine/content/AssetBundleWriter.h"

namespace Vorn::Tools {

namespace {

struct BundleOptions {
    std::string source;
    std::string output;
    std::string list;
};

void PrintReport(const Framework::Asset::BundleBuilder::Report& report, const std::string& output) {
    for (const auto& bundle : report.bundles) {
        std::cout << "bundle " << bundle.name << ": " << bundle.assets.size() << " assets";
        if (!bundle.dependencies.empty()) {
            std::cout << ", depends on";
            for (const auto& dependency : bundle.dependencies)
                std::cout << " " << dependency;
        }
        if (!bundle.atlases.empty()) {
            std::cout << ", atlases";
            for (const auto& atlas : bundle.atlases)
                std::cout << " " << atlas;
        }
        std::cout << "\n";
    }
    // Warnings do not change the exit code: a build that reports them still ends in Success.
    for (const auto& warning : report.warnings)
        std::cerr << "vorn bundle: warning: " << warning << "\n";
    std::cout << "wrote " << output << ": " << report.bundles.size()
              << " bundles and the main bundle " << report.mainBundle << "\n";
}

}  // namespace

// `vorn bundle SRC_DIR -o OUT_DIR`: the bundles named by SRC_DIR/bundles.json,
// the main bundle with the manifest and the two maps, laid out as the store
// "Bundles/Android/" is. `vorn bundle --list FILE`: one bundle's contents.
void SetupBundleCommand(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand(
        "bundle",
        "Build asset bundles with their manifest and maps from a folder, or list a bundle");
    // The options are bound by reference and the callback runs after this function has returned,
    // so the callback's copy of the shared pointer keeps the strings alive. exitCode is captured
    // by reference and must outlive parsing too.
    auto options = std::make_shared<BundleOptions>();
    command->add_option("SRC_DIR", options->source, "The content folder holding bundles.json");
    command->add_option("-o,--output", options->output,
                        "The folder to write (the Bundles/Android store)");
    command->add_option("--list", options->list, "Print the contents of one bundle file instead");
    command->callback([options, &exitCode] {
        // None of the options is marked as required, because the two modes need different ones;
        // the callback checks the combination itself. An empty --list value counts as not given.
        if (!options->list.empty()) {
            if (!options->source.empty() || !options->output.empty()) {
                std::cerr << "vorn bundle: --list takes no SRC_DIR and no --output\n";
                exitCode = BadUsage;
                return;
            }
            try {
                auto listing = Engine::ListAssetBundle(options->list);
                std::cout << "bundle " << listing.name << "\n";
                for (const auto& entry : listing.entries) {
                    std::cout << "  " << entry.path << "  (" << entry.kind;
                    // An entry missing from the archive is listed without a size and does not make
                    // the command fail.
                    if (entry.present) {
                        std::cout << ", " << entry.size << " bytes)\n";
                    } else {
                        std::cout << ", missing from the archive)\n";
                    }
                }
                exitCode = Success;
            } catch (const std::exception& e) {
                std::cerr << "vorn bundle: " << e.what() << "\n";
                exitCode = Failure;
            }
            return;
        }
        if (options->source.empty() || options->output.empty()) {
            std::cerr << "vorn bundle: give SRC_DIR and --output, or --list FILE (see vorn bundle "
                         "--help)\n";
            exitCode = BadUsage;
            return;
        }
        try {
            auto report = Framework::Asset::BundleBuilder::Build(options->source, options->output);
            PrintReport(report, options->output);
            exitCode = Success;
        } catch (const std::exception& e) {
            std::cerr << "vorn bundle: " << e.what() << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
