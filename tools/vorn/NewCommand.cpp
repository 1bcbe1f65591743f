/*
 * Creates a new game folder from the embedded template, putting the game's name wherever the
 * template has its mark. The name is the last part of the given path, and both it and the target
 * folder are checked before anything is written.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>

#include "Command.h"
#include "EmbeddedFiles.h"

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NAME_MARK = "__NAME__";

std::string WithName(std::string_view text, const std::string& name) {
    std::string out;
    for (std::size_t at = 0;;) {
        // When no mark is left, find gives npos; the count npos - at is then cut by substr to the
        // rest of the text, which is appended before returning.
        std::size_t mark = text.find(NAME_MARK, at);
        out.append(text.substr(at, mark - at));
        if (mark == std::string_view::npos)
            return out;
        out += name;
        // The search goes on in the template after the mark, never in the inserted name, so a name
        // that contains the mark itself cannot loop.
        at = mark + NAME_MARK.size();
    }
}

int New(const std::string& folder) {
    fs::path root(folder);
    // "games/town" gives "town". A trailing slash leaves the name empty, which the pattern
    // refuses.
    std::string name = root.filename().string();
    if (!std::regex_match(name, std::regex("[A-Za-z][A-Za-z0-9_-]*"))) {
        std::cerr << "vorn new: a game's name is a letter, then letters, digits, '_' or '-', not '"
                  << name << "'\n";
        return BadUsage;
    }
    std::error_code error;
    // An existing folder is accepted when it is empty.
    if (fs::exists(root, error) && !(fs::is_directory(root) && fs::is_empty(root))) {
        std::cerr << "vorn new: " << root.string() << " exists already; choose a new folder\n";
        return Failure;
    }
    try {
        WriteFiles(GameTemplate(), root,
                   [&](std::string_view text) { return WithName(text, name); });
    } catch (const std::exception& error) {
        std::cerr << "vorn new: " << error.what() << "\n";
        return Failure;
    }
    std::cout << "wrote the game " << name << " in " << root.string() << "\n"
              << "  vorn run " << folder << "     play it\n"
              << "  vorn test " << folder << "    run its tests\n";
    return Success;
}

}  // namespace

// `vorn new NAME`: a minimal game folder that runs at once.
void SetupNewCommand(CLI::App& app, int& exitCode) {
    auto folder = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("new", "Write a new game folder that runs at once");
    command->add_option("NAME", *folder, "The folder to make; its last part is the game's name")
        ->required();
    command->callback([folder, &exitCode] { exitCode = New(*folder); });
}

}  // namespace Vorn::Tools
