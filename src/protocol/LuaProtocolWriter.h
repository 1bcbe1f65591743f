#pragma once

#include <string>
#include <utility>
#include <vector>

#include "protocol/IdlProtocol.h"

// Writes the Lua modules of a protocol for the game scripts, which the script
// host finds as "Vorn/Lua/Thrift/<Module>.lua": one per record (its
// description, Encode, Decode, New), one per enumeration (value name ->
// number), ClientMessageIdConstants, ChannelCodeConstants, one constants
// module per game file, and GameMessage (identifier <-> record, message
// bodies). The binary-protocol runtime ThriftBinary.lua is not among them: it
// is the framework's own. The build writes the framework's modules with it;
// `vorn pack` writes a game's. Any thread.
namespace GameNetwork::Message {

struct LuaModule {
    std::string fileName;  // "<Module>.lua"
    std::string text;
};

class LuaProtocolWriter {
public:
    // Every module of `protocol`: with game files, the modules that list the
    // whole protocol (GameMessage, ClientMessageIdConstants) cover them too.
    static std::vector<LuaModule> Write(const IdlProtocol& protocol);
    static bool IsLuaKeyword(const std::string& name);
};

}  // namespace GameNetwork::Message
