// Writes the framework protocol's Lua modules at build time, with the same
// generator `vorn pack` uses for a game's own .thrift files:
//
//   vorn_protogen IDL RUNTIME OUT STAMP
//
// reads IDL (protocol/game.thrift) and writes OUT/Vorn/Lua/Thrift/<Module>.lua
// beside a copy of RUNTIME (ThriftBinary.lua). Lua files in the folder that
// this run did not write are removed, so a record dropped from the IDL does
// not linger; unchanged files are left alone. STAMP is touched at the end for
// the build's dependency tracking.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "protocol/IdlReader.h"
#include "protocol/LuaProtocolWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteIfChanged(const fs::path& path, const std::string& text) {
    if (fs::exists(path) && ReadAll(path) == text)
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: vorn_protogen IDL RUNTIME OUT STAMP\n";
        return 2;
    }
    try {
        using namespace GameNetwork::Message;
        IdlProtocol protocol(IdlReader::ReadFile(argv[1]), {});
        std::vector<LuaModule> modules = LuaProtocolWriter::Write(protocol);
        modules.push_back({"ThriftBinary.lua", ReadAll(argv[2])});

        fs::path folder = fs::path(argv[3]) / "Vorn" / "Lua" / "Thrift";
        fs::create_directories(folder);
        std::set<std::string> written;
        for (const LuaModule& module : modules)
            written.insert(module.fileName);
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".lua" &&
                !written.count(entry.path().filename().string()))
                fs::remove(entry.path());
        }
        for (const LuaModule& module : modules)
            WriteIfChanged(folder / module.fileName, module.text);
        std::ofstream(argv[4]) << modules.size() << " modules\n";
    } catch (const std::exception& e) {
        std::cerr << "vorn_protogen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
