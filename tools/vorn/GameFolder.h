#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filesystem/AppPackageBuilder.h"

namespace GameNetwork::Message {
class IdlProtocol;
}

namespace Vorn::Tools {

// A game's source folder, as `vorn new` writes it and `vorn run`, `vorn test`
// and `vorn pack` take it: "game.json" (name, version, start file, protocol
// files, the development server's script) beside assets/ and resources/, and
// the game's Lua tests in tests/.
// Packing it makes the whole app package: setting files from their JSON, the
// framework's script modules, a default asset manager setting when the game
// has none. Any thread; one pack per output file.
class GameFolder {
public:
    static constexpr const char* DESCRIPTION = "game.json";

    // Whether `dir` is a folder with a game.json.
    static bool Is(const std::filesystem::path& dir);
    // Reads and checks the description; a fault is a FormatException (or
    // FileNotFoundException) of one line that names the file and what to do.
    static GameFolder Open(const std::filesystem::path& dir);

    const std::filesystem::path& Root() const { return _root; }
    const std::string& Name() const { return _name; }
    const std::string& Version() const { return _version; }
    // The development server's script of the game ("server" in game.json); empty: none.
    const std::filesystem::path& ServerScript() const { return _serverScript; }
    // The game's protocol (the framework's with the game's own .thrift files);
    // null when the game brings none.
    const GameNetwork::Message::IdlProtocol* Protocol() const { return _protocol.get(); }
    // The game's own .thrift files ("protocol" in game.json), as paths.
    const std::vector<std::string>& ProtocolFiles() const { return _protocolFiles; }
    // The test files, tests/*_test.lua, in name order.
    std::vector<std::filesystem::path> TestFiles() const;
    // Where `vorn test` keeps the stored pictures of the game's tests.
    std::filesystem::path PicturesFolder() const { return _root / "tests" / "pictures"; }

    // Writes the app package to `output`; returns what was packed.
    std::vector<Core::FileSystem::PackedEntry> Pack(const std::filesystem::path& output) const;
    // The app package of a folder laid out as the package is (assets/,
    // resources/), with the framework's scripts it does not hold itself.
    static std::vector<Core::FileSystem::PackedEntry> PackFolder(
        const std::filesystem::path& folder, const std::filesystem::path& output);

private:
    explicit GameFolder(std::filesystem::path root) : _root(std::move(root)) {}
    void Stage(const std::filesystem::path& stage) const;

    std::filesystem::path _root;
    std::string _name;
    std::string _version;
    std::filesystem::path _serverScript;
    // The framework's protocol with the game's own .thrift files; null when
    // the game brings none.
    std::shared_ptr<const GameNetwork::Message::IdlProtocol> _protocol;
    std::vector<std::string> _protocolFiles;
};

}  // namespace Vorn::Tools
