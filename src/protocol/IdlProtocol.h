#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/IdlDocument.h"

// The protocol a game speaks: the framework's own game.thrift and the game's
// .thrift files beside it. Built once, it guarantees that no record or
// enumeration name and no message identifier of a game file clashes with the
// framework's or another file's (a FormatException naming both places).
// Read-only after construction; any thread.
namespace GameNetwork::Message {

class IdlProtocol {
public:
    // Names of the Lua modules the generator writes besides the records and
    // enumerations.
    static constexpr const char* FIXED_MODULES[] = {"ThriftBinary", "ClientMessageIdConstants",
                                                    "ChannelCodeConstants", "GameMessage"};

    IdlProtocol(IdlDocument framework, std::vector<IdlDocument> games);
    // Its lookups point into the documents: moved, never copied.
    IdlProtocol(IdlProtocol&&) = default;
    IdlProtocol(const IdlProtocol&) = delete;
    IdlProtocol& operator=(const IdlProtocol&) = delete;

    // The framework's protocol as built into the program.
    static const IdlDocument& FrameworkDocument();
    // The framework's protocol with the game's files at `paths`.
    static IdlProtocol WithGameFiles(const std::vector<std::string>& paths);

    const IdlDocument& Framework() const { return _framework; }
    const std::vector<IdlDocument>& Games() const { return _games; }
    // The Lua module of a game file's constants: "chess.thrift" -> "ChessConstants".
    static std::string ConstantsModuleOf(const IdlDocument& document);

    // A struct or enumeration of any of the files; nullptr when none is named so.
    const IdlStruct* FindStruct(const std::string& name) const;
    const IdlEnum* FindEnum(const std::string& name) const;
    // The struct of one of the game's files that carries `messageId`; nullptr for none.
    const IdlStruct* FindGameMessage(int32_t messageId) const;

private:
    IdlDocument _framework;
    std::vector<IdlDocument> _games;
    std::unordered_map<std::string, const IdlStruct*> _structs;
    std::unordered_map<std::string, const IdlEnum*> _enums;
    std::unordered_map<int32_t, const IdlStruct*> _gameMessages;
};

}  // namespace GameNetwork::Message
