/*
 * Joins the framework's document and the game's documents into one protocol and builds the lookup
 * tables over them. The constructor works in two rounds: first every module name and message
 * identifier is claimed, framework first, and a second claim throws a FormatException; only then
 * are the structs and enumerations indexed by pointer. The Find methods read those tables and
 * nothing else. WithGameFiles is the path from file names to a finished protocol, with
 * FrameworkDocument supplying the parsed built-in text.
 */
#include "protocol/IdlProtocol.h"

#include <cctype>
#include <map>
#include <set>

#include "base/Exceptions.h"
#include "protocol/FrameworkIdl.h"
#include "protocol/IdlReader.h"
#include "protocol/LuaProtocolWriter.h"

namespace GameNetwork::Message {

namespace {

std::string Place(const IdlDocument& document, int line) {
    return document.file + ":" + std::to_string(line);
}

[[noreturn]] void Fail(const IdlDocument& document, int line, const std::string& message) {
    throw Vorn::FormatException(Place(document, line) + ": " + message);
}

// The first holder of a name or identifier, kept so that a clash can name both places. The pointer
// leads into _framework or _games, and the maps of owners end with the constructor.
struct Owner {
    const IdlDocument* document;
    int line;
    std::string what;
};

}  // namespace

IdlProtocol::IdlProtocol(IdlDocument framework, std::vector<IdlDocument> games)
    : _framework(std::move(framework)), _games(std::move(games)) {
    // Every record and enumeration becomes a Lua module of its own name, so
    // names are unique across all files; so are message identifiers.
    std::map<std::string, Owner> modules;
    std::map<int32_t, Owner> ids;
    auto claimName = [&](const IdlDocument& document, const std::string& name, int line,
                         const std::string& what) {
        for (const char* fixed : FIXED_MODULES) {
            if (name == fixed)
                Fail(document, line,
                     what + " " + name + " takes the name of the framework's module " + fixed);
        }
        // A record's module is required into a local of its name.
        if (LuaProtocolWriter::IsLuaKeyword(name))
            Fail(document, line, what + " " + name + ": a Lua keyword cannot name a Lua module");
        // emplace leaves an earlier claim as it is, so on a clash the iterator gives the first
        // owner for the message.
        auto [it, added] = modules.emplace(name, Owner{&document, line, what});
        if (!added) {
            Fail(document, line,
                 what + " " + name + " clashes with " + it->second.what + " " + name + " of " +
                     Place(*it->second.document, it->second.line));
        }
    };
    auto claimId = [&](const IdlDocument& document, int32_t id, int line, const std::string& what) {
        auto [it, added] = ids.emplace(id, Owner{&document, line, what});
        if (!added) {
            Fail(document, line,
                 "message identifier " + std::to_string(id) + " of " + what + " collides with " +
                     it->second.what + " of " + Place(*it->second.document, it->second.line));
        }
    };
    auto claimAll = [&](const IdlDocument& document, bool framework) {
        // From constant name to record name; the struct loop has to fill it before the constants
        // are looked at.
        std::map<std::string, std::string> recordOfConstant;
        for (const IdlStruct& s : document.structs) {
            claimName(document, s.name, s.line, "struct");
            if (s.messageId)
                recordOfConstant.emplace(s.messageIdConstant, s.name);
        }
        for (const IdlEnum& e : document.enums)
            claimName(document, e.name, e.line, "enumeration");
        for (const IdlConstant& c : document.constants) {
            // All of the framework's i32 constants are identifiers, the range
            // markers too; a game's are those named after one of its records.
            auto record = recordOfConstant.find(c.name);
            // A game constant that no record took falls through both branches: it may have any
            // type and repeat any number.
            if (c.type.kind == IdlType::Kind::I32 &&
                (framework || record != recordOfConstant.end())) {
                // A paired constant is reported with its record, as in "CS_TROOP_NAME_MODIFY
                // (CSTroopNameModifyMsg)".
                std::string what = c.name;
                if (record != recordOfConstant.end())
                    what += " (" + record->second + ")";
                claimId(document, c.value.get<int32_t>(), c.line, what);
            } else if (framework && c.type.kind != IdlType::Kind::String) {
                Fail(document, c.line, "constant " + c.name + " has an unsupported type");
            }
        }
    };
    // Because the framework claims first, a clash is reported at the game file's line and refers
    // back to the framework's.
    claimAll(_framework, true);
    for (const IdlDocument& game : _games) {
        claimAll(game, false);
        if (!game.constants.empty())
            claimName(game, ConstantsModuleOf(game), 1, "the constants module");
    }
    // Names are unique now; the index points into the documents, whose
    // vectors keep their elements where they are when the protocol moves.
    auto index = [&](const IdlDocument& document, bool game) {
        for (const IdlStruct& s : document.structs) {
            _structs.emplace(s.name, &s);
            // Framework messages are left out, which is what lets FindGameMessage answer for game
            // files alone.
            if (game && s.messageId)
                _gameMessages.emplace(s.messageId, &s);
        }
        for (const IdlEnum& e : document.enums)
            _enums.emplace(e.name, &e);
    };
    index(_framework, false);
    for (const IdlDocument& game : _games)
        index(game, true);
}

const IdlDocument& IdlProtocol::FrameworkDocument() {
    // Parsed on the first call and kept until the program ends; the language initialises a local
    // static once even when several threads arrive together.
    static const IdlDocument document =
        IdlReader::Read(FrameworkIdlText(), IdlReader::FRAMEWORK_FILE);
    return document;
}

IdlProtocol IdlProtocol::WithGameFiles(const std::vector<std::string>& paths) {
    std::vector<IdlDocument> games;
    const IdlDocument& framework = FrameworkDocument();
    // Each file is offered the framework alone as an include, so game files cannot use one
    // another's types.
    for (const std::string& path : paths)
        games.push_back(IdlReader::ReadFile(path, {&framework}));
    // The framework document is copied from the shared static, so the new protocol's pointers lead
    // into documents it owns.
    return IdlProtocol(framework, std::move(games));
}

std::string IdlProtocol::ConstantsModuleOf(const IdlDocument& document) {
    // Without a directory find_last_of returns npos, and npos + 1 is 0, so the whole name is kept.
    // In the same way rfind below keeps all of a name that lacks ".thrift".
    std::string stem = document.file.substr(document.file.find_last_of("/\\") + 1);
    stem = stem.substr(0, stem.rfind(".thrift"));
    std::string name;
    bool upper = true;
    for (char c : stem) {
        // Anything but a letter or digit is dropped and raises the next character:
        // "my-chess_game.thrift" becomes "MyChessGameConstants".
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name + "Constants";
}

const IdlStruct* IdlProtocol::FindStruct(const std::string& name) const {
    auto found = _structs.find(name);
    return found == _structs.end() ? nullptr : found->second;
}

const IdlEnum* IdlProtocol::FindEnum(const std::string& name) const {
    auto found = _enums.find(name);
    return found == _enums.end() ? nullptr : found->second;
}

const IdlStruct* IdlProtocol::FindGameMessage(int32_t messageId) const {
    auto found = _gameMessages.find(messageId);
    return found == _gameMessages.end() ? nullptr : found->second;
}

}  // namespace GameNetwork::Message
