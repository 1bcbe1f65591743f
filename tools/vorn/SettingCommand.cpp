/*
 * Adds the `setting` command, whose two actions convert between binary setting files and JSON. The
 * show action reads a file, deserializes it and prints JSON; write goes the other way and stores
 * the result through AtomicFile. Both bind their arguments to one shared SettingOptions, and each
 * callback turns exceptions into a line on stderr and a Failure exit code.
 */
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "base/Exceptions.h"
#include "filesystem/AtomicFile.h"
#include "settings/SettingJson.h"
#include "settings/SettingSerializer.h"

namespace Vorn::Tools {

namespace {

struct SettingOptions {
    std::string showFile;
    std::string type;
    std::string jsonFile;
    std::string outFile;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw IOException("cannot read '" + path + "'");
    // The iterator pair picks the vector's range constructor, which converts each char to a byte.
    // An empty file gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// `vorn setting show FILE` prints a setting file as JSON; `vorn setting write`
// makes one from such JSON.
void SetupSettingCommand(CLI::App& app, int& exitCode) {
    // Both callbacks hold a copy of this pointer, so the option targets outlive this function.
    // They refer to exitCode itself, which the caller must keep alive until parsing ends.
    auto options = std::make_shared<SettingOptions>();
    CLI::App* setting = app.add_subcommand("setting", "Read and write setting files (MS-NRBF)");
    setting->require_subcommand(1);

    CLI::App* show = setting->add_subcommand("show", "Print a setting file as JSON");
    show->add_option("FILE", options->showFile, "The setting file")->required();
    show->callback([options, &exitCode] {
        const std::string& showFile = options->showFile;
        try {
            auto record = Core::SettingSerializer::Read(ReadBytes(showFile));
            std::cout << Core::SettingJson::ToJson(record) << "\n";
            exitCode = Success;
        } catch (const std::exception& e) {
            std::cerr << "vorn setting show: " << showFile << ": " << e.what() << "\n";
            exitCode = Failure;
        }
    });

    CLI::App* write =
        setting->add_subcommand("write", "Write a setting file from JSON (what show prints)");
    // A name outside this set is refused during parsing, before the callback runs.
    write
        ->add_option("--type", options->type,
                     "The record: VornSetting or VFileSetting (default: the JSON's \"type\")")
        ->check(CLI::IsMember({"VornSetting", "VFileSetting"}));
    write->add_option("--json", options->jsonFile, "The JSON input file")->required();
    write->add_option("OUT", options->outFile, "The setting file to write")->required();
    write->callback([options, &exitCode] {
        const std::string& type = options->type;
        const std::string& jsonFile = options->jsonFile;
        const std::string& outFile = options->outFile;
        try {
            auto bytes = ReadBytes(jsonFile);
            std::string text(bytes.begin(), bytes.end());
            // Without --type a nullopt is passed, not an empty name. The string_view points into
            // the shared options, which stay alive throughout the call.
            auto record = Core::SettingJson::FromJson(
                text, type.empty() ? std::nullopt : std::optional<std::string_view>(type));
            // The whole content is built in memory before the output is touched, so JSON that
            // fails to convert leaves an existing OUT file as it was.
            auto content = Core::SettingSerializer::Write(record);
            Core::FileSystem::AtomicFile::WriteAllBytes(outFile, content);
            std::cout << "wrote " << outFile << " (" << Core::SettingSerializer::RecordName(record)
                      << ", " << content.size() << " bytes)\n";
            exitCode = Success;
        } catch (const std::exception& e) {
            std::cerr << "vorn setting write: " << e.what() << "\n";
            exitCode = Failure;
        }
    });
}

}  // namespace Vorn::Tools
