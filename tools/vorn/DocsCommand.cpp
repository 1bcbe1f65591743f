/*
 * Adds `vorn docs`, which writes the reference pages made from the registration under a root
 * folder, or with --check compares them with the files there. Both modes walk the same list of
 * pages, and the result becomes the exit code.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "Command.h"
#include "boot/ReferenceDocs.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

namespace {

struct DocsOptions {
    std::string root = ".";
    bool check = false;
};

// A file that cannot be opened gives an empty text, so in the check a missing page simply differs
// from its expected text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The check goes through all pages and reports each stale one before it fails; writing stops at
// the first page that fails.
int Docs(const DocsOptions& options) {
    int stale = 0;
    for (const auto& page : Town::ReferenceDocs::Write()) {
        fs::path path = fs::path(options.root) / page.path;
        if (options.check) {
            if (ReadFile(path) != page.text) {
                std::cerr << "vorn docs: " << path.generic_string()
                          << " differs from the registration\n";
                ++stale;
            }
            continue;
        }
        // The error is not looked at: without the folder the file cannot be opened, and the stream
        // test below reports that.
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << page.text;
        if (!out) {
            std::cerr << "vorn docs: cannot write " << path.generic_string() << "\n";
            return Failure;
        }
        std::cout << "vorn docs: " << path.generic_string() << "\n";
    }
    return stale ? Failure : Success;
}

}  // namespace

void SetupDocsCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DocsOptions>();
    CLI::App* command = app.add_subcommand(
        "docs", "Write the script API and component references from the registration");
    command->add_option("--root", options->root, "The tree the pages go into")
        ->capture_default_str();
    command->add_flag("--check", options->check,
                      "Only compare the pages with the registration (exit 1 when they differ)");
    command->callback([options, &exitCode] { exitCode = Docs(*options); });
}

}  // namespace Vorn::Tools
