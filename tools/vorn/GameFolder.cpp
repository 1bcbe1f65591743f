/*
 * Reads and checks a game folder's description and turns the folder into an app package. Open is
 * the only way in for other code: it gives back an object only once the description, the files it
 * names and the two content folders have passed. Pack copies the content into a scratch folder,
 * where Stage converts settings and adds the protocol modules and a default setting, and then lets
 * PackFolder add the framework's scripts and build the package. Faults are thrown as exceptions
 * whose text names the file concerned.
 */
#include "GameFolder.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "EmbeddedFiles.h"
#include "ScratchFolder.h"
#include "base/Exceptions.h"
#include "filesystem/AtomicFile.h"
#include "protocol/IdlProtocol.h"
#include "protocol/LuaProtocolWriter.h"
#include "settings/SettingJson.h"
#include "settings/SettingSerializer.h"

namespace Vorn::Tools {

namespace fs = std::filesystem;

namespace {

// What a game without its own asset manager setting gets: assets from resources/.
constexpr const char* DEFAULT_ASSET_MANAGER_SETTING =
    "{\n  \"usebundleLoader\": false,\n  \"removeFileExtension\": true\n}\n";
constexpr const char* ASSET_MANAGER_SETTING = "resources/VornAssetManagerSetting.json";
// Where the script host finds the protocol's modules ("Vorn/Lua/Thrift/?.lua").
constexpr const char* PROTOCOL_MODULES_FOLDER = "assets/Vorn/Lua/Thrift";
// The host always runs the start module "RequireList".
constexpr const char* START_FILE_NAME = "RequireList.lua";

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw FileNotFoundException(path.string() + ": cannot be read.");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The JSON in `text`; a syntax error names the file and the line.
nlohmann::json ParseJson(const std::string& text, const fs::path& file) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // `byte` counts from 1 and can lie past the end when the text stops too early, hence the
        // limit. For "{\n  x" the error is at byte 5; one newline lies in those five bytes, so the
        // line is 2.
        std::size_t end = std::min<std::size_t>(error.byte, text.size());
        auto line =
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
        std::string reason = error.what();
        // nlohmann's text is "[json.exception.parse_error.101] parse error at line 3, column 5:
        // ..."
        auto colon = reason.find(": ", reason.find("parse error"));
        // Drops the library's prefix, whose position would repeat the line given here. When the
        // expected wording is not found, the whole message is kept.
        if (colon != std::string::npos)
            reason = reason.substr(colon + 2);
        throw FormatException(file.string() + ":" + std::to_string(line) + ": " + reason);
    }
}

// A missing member, one of another type and an empty string are refused alike. `what` ends the
// message, as in: needs "name", the game's name.
std::string StringMember(const nlohmann::json& json, const char* key, const fs::path& file,
                         const char* what) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) {
        throw FormatException(file.string() + ": needs \"" + key + "\", " + what + ".");
    }
    return it->get<std::string>();
}

}  // namespace

// Uses the overloads with an error code, so a path that cannot be examined gives false instead of
// an exception. The content of game.json is not looked at; that is left to Open.
bool GameFolder::Is(const fs::path& dir) {
    std::error_code error;
    return fs::is_directory(dir, error) && fs::is_regular_file(dir / DESCRIPTION, error);
}

GameFolder GameFolder::Open(const fs::path& dir) {
    GameFolder game(dir);
    fs::path file = dir / DESCRIPTION;
    if (!fs::is_directory(dir))
        throw FileNotFoundException(dir.string() + ": no such game folder.");
    if (!fs::is_regular_file(file)) {
        throw FileNotFoundException(
            file.string() +
            ": missing; a game folder describes itself there (vorn new NAME writes one).");
    }
    nlohmann::json json = ParseJson(ReadText(file), file);
    if (!json.is_object())
        throw FormatException(file.string() + ": must be a JSON object.");
    game._name = StringMember(json, "name", file, "the game's name");
    // The whole name must match and begin with a letter: "my-game2" passes, "2game" and "my game"
    // do not.
    if (!std::regex_match(game._name, std::regex("[A-Za-z][A-Za-z0-9_-]*"))) {
        throw FormatException(file.string() +
                              ": \"name\" must be letters, digits, '_' or '-', not '" + game._name +
                              "'.");
    }
    game._version = StringMember(json, "version", file, "such as \"0.1.0\"");
    std::string start =
        StringMember(json, "start", file, "the start file such as \"assets/Lua/RequireList.lua\"");
    fs::path startFile = dir / start;
    if (startFile.filename() != START_FILE_NAME) {
        throw FormatException(file.string() + ": \"start\" must name a file called " +
                              START_FILE_NAME + " (the module the host runs first), not '" + start +
                              "'.");
    }
    // rfind from position 0 can match only at the start, so this is a prefix test on the text as
    // written, with forward slashes.
    if (start.rfind("assets/", 0) != 0) {
        throw FormatException(file.string() + ": \"start\" must lie under assets/, not '" + start +
                              "'.");
    }
    if (!fs::is_regular_file(startFile)) {
        throw FileNotFoundException(file.string() + ": the start file '" + start +
                                    "' does not exist.");
    }
    if (auto protocol = json.find("protocol"); protocol != json.end()) {
        if (!protocol->is_array())
            throw FormatException(file.string() +
                                  ": \"protocol\" must be a list of .thrift files.");
        std::vector<std::string> paths;
        for (const auto& entry : *protocol) {
            // An entry that is not a string becomes an empty path and so fails the same check as a
            // bad path; dump() then shows it as it stands in the JSON.
            fs::path relative = entry.is_string() ? fs::path(entry.get<std::string>()) : fs::path();
            // Compares whole path components, so "a/../b.thrift" is refused while "a..b.thrift" is
            // allowed.
            bool inside = !relative.empty() && relative.is_relative() &&
                          std::find(relative.begin(), relative.end(), "..") == relative.end();
            if (!inside || relative.extension() != ".thrift") {
                throw FormatException(file.string() +
                                      ": \"protocol\" lists .thrift files inside the game folder, "
                                      "such as \"protocol/mygame.thrift\", not " +
                                      entry.dump() + ".");
            }
            if (!fs::is_regular_file(dir / relative)) {
                throw FileNotFoundException(file.string() + ": the protocol file '" +
                                            relative.generic_string() + "' does not exist.");
            }
            paths.push_back((dir / relative).string());
        }
        // Read now, so that a fault in a .thrift file stops run, test and pack
        // alike with its file and line.
        game._protocolFiles = paths;
        // An empty list counts as no protocol: the pointer stays null, and Stage writes no
        // modules.
        if (!paths.empty()) {
            game._protocol = std::make_shared<GameNetwork::Message::IdlProtocol>(
                GameNetwork::Message::IdlProtocol::WithGameFiles(paths));
        }
    }
    if (auto server = json.find("server"); server != json.end()) {
        if (!server->is_string())
            throw FormatException(file.string() + ": \"server\" must name a Lua file.");
        game._serverScript = dir / server->get<std::string>();
        if (!fs::is_regular_file(game._serverScript)) {
            throw FileNotFoundException(file.string() + ": the server script '" +
                                        server->get<std::string>() + "' does not exist.");
        }
    }
    for (const char* folder : {"assets", "resources"}) {
        if (!fs::is_directory(dir / folder)) {
            throw FileNotFoundException((dir / folder).string() +
                                        ": missing; a game folder holds assets/ and resources/.");
        }
    }
    return game;
}

// Looks only at tests/ itself, not its subfolders; without that folder the list is empty. The
// suffix "_test.lua" has 9 characters, so the size test leaves out a file named by the suffix
// alone. The sort is needed because a directory iterator promises no order.
std::vector<fs::path> GameFolder::TestFiles() const {
    std::vector<fs::path> files;
    fs::path tests = _root / "tests";
    if (!fs::is_directory(tests))
        return files;
    for (const auto& entry : fs::directory_iterator(tests)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 9 && name.ends_with("_test.lua"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Fills `stage` with what the package is to hold. `stage` must exist already, since the copy makes
// assets/ and resources/ in it but not the folders above them. The copy comes first because the
// later steps convert, replace or add to what it brought.
void GameFolder::Stage(const fs::path& stage) const {
    // Links are copied as links, so the packer judges where they lead.
    for (const char* folder : {"assets", "resources"}) {
        fs::copy(_root / folder, stage / folder,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    fs::path settings = stage / "assets" / "VornSetting";
    if (fs::is_directory(settings)) {
        for (const auto& entry : fs::directory_iterator(settings)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json")
                continue;
            // Errors name the file in the game's folder, which the user can edit, not its copy in
            // the scratch folder.
            fs::path source = _root / "assets" / "VornSetting" / entry.path().filename();
            std::string text = ReadText(entry.path());
            // Called only for its exception: it reports a syntax error with its line before the
            // conversion below reads the same text.
            ParseJson(text, source);
            Core::SettingData record;
            try {
                record = Core::SettingJson::FromJson(text);
            } catch (const std::exception& error) {
                throw FormatException(source.string() + ": " + error.what());
            }
            auto bytes = Core::SettingSerializer::Write(record);
            // The stored setting loses its extension: "Audio.json" becomes "Audio". The JSON copy
            // is removed afterwards so that the package holds only the converted form.
            Core::FileSystem::AtomicFile::WriteAllBytes((settings / entry.path().stem()).string(),
                                                        bytes);
            fs::remove(entry.path());
        }
    }
    if (_protocol) {
        // The game's records join the framework's in the folder the script
        // host searches; its GameMessage and identifier modules, which list
        // the whole protocol, take the place of the framework's.
        fs::path folder = stage / PROTOCOL_MODULES_FOLDER;
        fs::create_directories(folder);
        for (const auto& module : GameNetwork::Message::LuaProtocolWriter::Write(*_protocol)) {
            // Opening truncates, so a module of the same name copied from the game's assets is
            // replaced by the generated one.
            std::ofstream out(folder / module.fileName, std::ios::binary);
            out << module.text;
            if (!out)
                throw IOException((folder / module.fileName).string() + ": cannot be written.");
        }
    }
    // Tested after the copy, so a setting file the game brings itself is kept.
    if (!fs::exists(stage / ASSET_MANAGER_SETTING)) {
        std::ofstream(stage / ASSET_MANAGER_SETTING) << DEFAULT_ASSET_MANAGER_SETTING;
    }
}

// The scratch folder has to stay in scope until PackFolder returns, because the package is built
// from the files in it.
std::vector<Core::FileSystem::PackedEntry> GameFolder::Pack(const fs::path& output) const {
    ScratchFolder stage("vorn-pack");
    Stage(stage.Path());
    return PackFolder(stage.Path(), output);
}

// Also usable on a folder that did not come from Stage; no settings are converted here. After
// Stage, the generated protocol modules already lie in `folder`, so they win over the framework's
// modules of the same names.
std::vector<Core::FileSystem::PackedEntry> GameFolder::PackFolder(const fs::path& folder,
                                                                  const fs::path& output) {
    // A game's own file of the same name as one of the framework's is kept.
    ScratchFolder framework("vorn-framework");
    WriteFiles(FrameworkScripts(), framework.Path());
    return Core::FileSystem::AppPackageBuilder::Build(folder.string(), output.string(),
                                                      {framework.Path().string()});
}

}  // namespace Vorn::Tools
