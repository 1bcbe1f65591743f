/*
 * Writes a list of the files in a folder, with the MD5 hash and size of each, in the format
 * MD5Manager encodes. The names are collected and sorted first, then each file is hashed and
 * measured, and the finished list is moved into place. Exceptions from any of these steps end in
 * the command's callback, which turns them into a message and the Failure exit code.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Command.h"
#include "base/Md5.h"
#include "update/MD5Manager.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

namespace {

struct Md5ListOptions {
    std::string folder;
    std::string output = "MD5Version.xml";
};

// Every regular file under the folder, by its '/'-separated path from the
// folder, in name order. Symbolic links are left out: a list must only name
// files that really live in the folder.
std::vector<std::string> ListFiles(const fs::path& folder, const fs::path& skip) {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        // The link test is needed because is_regular_file follows links and would accept a link to
        // a file.
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        std::error_code error;
        // equivalent compares the files themselves, not their spelling, so "./out.xml" and
        // "out.xml" match. If the comparison fails it returns false and the file stays in the
        // list.
        if (!skip.empty() && fs::equivalent(it->path(), skip, error))
            continue;
        names.push_back(it->path().lexically_relative(folder).generic_string());
    }
    // Directory iteration has no fixed order; sorting makes the list repeatable for the same
    // files.
    std::sort(names.begin(), names.end());
    return names;
}

int Md5List(const Md5ListOptions& options) {
    fs::path folder(options.folder);
    fs::path output(options.output);
    std::error_code error;
    // An earlier list may lie inside the folder and must not list itself. On a first run there is
    // none, and the empty path turns the check off.
    fs::path skip = fs::exists(output, error) ? output : fs::path();
    MD5FileDictionary files;
    std::int64_t bytes = 0;
    for (const std::string& name : ListFiles(folder, skip)) {
        fs::path file = folder / name;
        auto size = static_cast<std::int64_t>(fs::file_size(file));
        files.Add({name, Md5::OfFile(file.string()), size});
        bytes += size;
    }
    // Written beside the target and moved over it: a reader never sees half a list.
    fs::path temp = output;
    temp += ".part";
    {
        // The enclosing block closes the stream before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << MD5Manager::EncodeMD5Version(files);
        if (!out) {
            std::cerr << "vorn md5list: cannot write " << temp.string() << "\n";
            return Failure;
        }
    }
    fs::rename(temp, output);
    std::cout << "vorn md5list: " << files.Count() << " files, " << bytes << " bytes -> "
              << output.string() << "\n";
    return Success;
}

}  // namespace

void SetupMd5ListCommand(CLI::App& app, int& exitCode) {
    // Shared because the callback runs after this function has returned; it keeps its own
    // reference to the options.
    auto options = std::make_shared<Md5ListOptions>();
    CLI::App* command =
        app.add_subcommand("md5list", "Write the update list (MD5Version.xml) of a folder");
    command->add_option("DIR", options->folder, "Folder whose files the list names")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->add_option("-o,--output", options->output, "Where to write the list")
        ->capture_default_str();
    command->callback([options, &exitCode] {
        try {
            exitCode = Md5List(*options);
        } catch (const std::exception& e) {
            std::cerr << "vorn md5list: " << e.what() << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
