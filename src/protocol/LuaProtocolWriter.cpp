#include "protocol/LuaProtocolWriter.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "base/Exceptions.h"

namespace GameNetwork::Message {

namespace {

using Kind = IdlType::Kind;

// The part of GameMessage.lua that is the same for every protocol.
constexpr const char* GAME_MESSAGE_FUNCTIONS = R"lua(local IS_RECORD = {}
local NAME_BY_ID = {}
for _, name in ipairs(GameMessage.RecordNames) do
    IS_RECORD[name] = true
end
for name, id in pairs(ID_BY_NAME) do
    NAME_BY_ID[id] = name
end

local function fail(message)
    error("GameMessage: " .. message, 0)
end

-- The record module named `name`; an error for a name the protocol does not have.
function GameMessage.Record(name)
    if not IS_RECORD[name] then
        fail("no record is named '" .. tostring(name) .. "'")
    end
    return require(name)
end

-- The message identifier of record `name`, or nil when it has none.
function GameMessage.IdOf(name)
    return ID_BY_NAME[name]
end

-- The name of the record that carries message identifier `id`, or nil.
function GameMessage.RecordNameOf(id)
    return NAME_BY_ID[id]
end

-- The body of a message: record `name`'s identifier, then `value` encoded as it.
function GameMessage.EncodeBody(name, value)
    local record = GameMessage.Record(name)
    if not record.MessageId then
        fail("'" .. name .. "' has no message identifier")
    end
    return ThriftBinary.PackI32(record.MessageId) .. record.Encode(value)
end

-- Reads a message body: returns the record's name, its table and the identifier.
-- An unknown identifier, a record that does not decode or bytes left after it
-- are errors.
function GameMessage.DecodeBody(body, limits)
    if type(body) ~= "string" or #body < 4 then
        fail("a message body needs at least the 4-byte identifier")
    end
    local id = ThriftBinary.UnpackI32(body, 1)
    local name = NAME_BY_ID[id]
    if not name then
        fail("no record carries message identifier " .. id)
    end
    local value, position = require(name).Decode(body, 5, limits)
    if position ~= #body + 1 then
        fail(name .. " is followed by " .. (#body + 1 - position) .. " more bytes")
    end
    return name, value, id
end

return GameMessage
)lua";

const std::set<std::string> LUA_KEYWORDS = {
    "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
    "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
    "repeat",   "return", "then", "true", "until",  "while"};

std::string BaseName(const std::string& file) {
    return file.substr(file.find_last_of("/\\") + 1);
}

std::string Header(const std::string& files) {
    return "-- Generated from " + files + " by Vorn's protocol generator. Do not edit.\n";
}

// A Lua string literal; other bytes than printable ASCII as three-digit
// escapes, so that a digit after one cannot join it.
std::string LuaString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03d", c);
            out += escape;
        }
    }
    return out + "\"";
}

// A table constructor's key for `name`.
std::string LuaKey(const std::string& name) {
    return LuaProtocolWriter::IsLuaKeyword(name) ? "[" + LuaString(name) + "]" : name;
}

const char* WireName(Kind kind) {
    switch (kind) {
        case Kind::Bool:
            return "BOOL";
        case Kind::Byte:
            return "BYTE";
        case Kind::I16:
            return "I16";
        case Kind::I64:
            return "I64";
        case Kind::Double:
            return "DOUBLE";
        case Kind::String:
        case Kind::Binary:
            return "STRING";
        default:
            return "I32";
    }
}

// The Lua description of a field or element type (without id and name).
std::string TypeSpec(const IdlType& t) {
    switch (t.kind) {
        case Kind::Enum:
            return "type = T.I32, enum = " + LuaString(t.name);
        case Kind::Struct:
            return "type = T.STRUCT, struct = " + t.name;
        case Kind::List:
            return "type = T.LIST, elem = { " + TypeSpec(t.args[0]) + " }";
        case Kind::Set:
            return "type = T.SET, elem = { " + TypeSpec(t.args[0]) + " }";
        case Kind::Map:
            return "type = T.MAP, key = { " + TypeSpec(t.args[0]) + " }, value = { " +
                   TypeSpec(t.args[1]) + " }";
        default:
            return std::string("type = T.") + WireName(t.kind);
    }
}

void CollectStructs(const IdlType& t, std::set<std::string>& out) {
    if (t.kind == Kind::Struct)
        out.insert(t.name);
    for (const IdlType& arg : t.args)
        CollectStructs(arg, out);
}

// A value of `type` (as IdlDocument keeps it) as a Lua expression.
std::string LuaValue(const IdlProtocol& protocol, const IdlType& type,
                     const nlohmann::json& value) {
    switch (type.kind) {
        case Kind::Bool:
            return value.get<bool>() ? "true" : "false";
        case Kind::Byte:
        case Kind::I16:
        case Kind::I32:
        case Kind::I64: {
            auto number = value.get<int64_t>();
            // Beyond 2^53 a Lua number is not exact: LuaJIT's int64_t literal.
            bool exact = number >= -(int64_t(1) << 53) && number <= (int64_t(1) << 53);
            return std::to_string(number) + (exact ? "" : "LL");
        }
        case Kind::Double: {
            std::ostringstream out;
            out.precision(17);
            out << value.get<double>();
            return out.str();
        }
        case Kind::String:
        case Kind::Binary:
            return LuaString(value.get<std::string>());
        case Kind::Enum: {
            const IdlEnum* e = protocol.FindEnum(type.name);
            for (const auto& [name, number] : e->members) {
                if (name == value.get<std::string>())
                    return std::to_string(number);
            }
            throw Vorn::FormatException("no value " + value.dump() + " in " + type.name);
        }
        case Kind::List:
        case Kind::Set:
        case Kind::Map: {
            if (value.empty())
                return "{}";
            std::string out = "{ ";
            bool first = true;
            for (const auto& item : value) {
                out += first ? "" : ", ";
                first = false;
                if (type.kind == Kind::Map)
                    out += "[" + LuaValue(protocol, type.args[0], item[0]) +
                           "] = " + LuaValue(protocol, type.args[1], item[1]);
                else
                    out += LuaValue(protocol, type.args[0], item);
            }
            return out + " }";
        }
        case Kind::Struct:
            break;
    }
    throw Vorn::FormatException("a " + type.name + " value cannot be written in Lua");
}

std::string RecordModule(const IdlProtocol& protocol, const IdlDocument& document,
                         const IdlStruct& r) {
    std::string out = Header(BaseName(document.file));
    out += "-- Thrift struct \"" + r.name + "\".\n";
    out += "local ThriftBinary = require(\"ThriftBinary\")\nlocal T = ThriftBinary.Type\n";
    std::set<std::string> deps;
    for (const IdlField& f : r.fields)
        CollectStructs(f.type, deps);
    for (const std::string& dep : deps)
        out += "local " + dep + " = require(" + LuaString(dep) + ")\n";
    out += "\nreturn ThriftBinary.Record(" + LuaString(r.name) + ", " +
           (r.messageId ? std::to_string(r.messageId) : "nil") + ", {\n";
    for (const IdlField& f : r.fields) {
        out += "    { id = " + std::to_string(f.id) + ", name = " + LuaString(f.name) + ", " +
               TypeSpec(f.type);
        if (f.required)
            out += ", required = true";
        if (f.defaultValue)
            out += ", default = " + LuaValue(protocol, f.type, *f.defaultValue);
        out += " },\n";
    }
    return out + "})\n";
}

std::string EnumModule(const IdlDocument& document, const IdlEnum& e) {
    std::string out = Header(BaseName(document.file));
    out += "-- Enumeration \"" + e.name + "\" (i32 on the wire): value name -> number.\nreturn {\n";
    for (const auto& [name, number] : e.members)
        out += "    " + LuaKey(name) + " = " + std::to_string(number) + ",\n";
    return out + "}\n";
}

std::string ConstantsModule(const std::string& files, const std::string& what,
                            const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = Header(files) + "-- " + what + ".\nreturn {\n";
    for (const auto& [name, value] : pairs)
        out += "    " + LuaKey(name) + " = " + value + ",\n";
    return out + "}\n";
}

std::string GameMessageModule(const std::string& files,
                              const std::vector<const IdlStruct*>& records) {
    std::string out = Header(files);
    out +=
        "-- The records of the game protocol by name and by message identifier, and\n"
        "-- message bodies: the 4-byte big-endian identifier followed by the record\n"
        "-- in the Thrift binary protocol. Record modules load on first use.\n"
        "local ThriftBinary = require(\"ThriftBinary\")\n\n"
        "local GameMessage = {}\n\n"
        "-- Every record name of the protocol, in the order of the IDL.\n"
        "GameMessage.RecordNames = {\n";
    for (const IdlStruct* r : records)
        out += "    " + LuaString(r->name) + ",\n";
    out +=
        "}\n\n-- Record name -> message identifier, for the records that have one.\n"
        "local ID_BY_NAME = {\n";
    for (const IdlStruct* r : records) {
        if (r->messageId)
            out += "    " + LuaKey(r->name) + " = " + std::to_string(r->messageId) + ",\n";
    }
    out += "}\n\n";
    out += GAME_MESSAGE_FUNCTIONS;
    return out;
}

}  // namespace

bool LuaProtocolWriter::IsLuaKeyword(const std::string& name) {
    return LUA_KEYWORDS.count(name) != 0;
}

std::vector<LuaModule> LuaProtocolWriter::Write(const IdlProtocol& protocol) {
    const IdlDocument& framework = protocol.Framework();
    std::string files = BaseName(framework.file);
    for (const IdlDocument& game : protocol.Games())
        files += ", " + BaseName(game.file);

    std::vector<const IdlStruct*> records;
    std::vector<std::pair<std::string, std::string>> ids, channelCodes;
    for (const IdlStruct& s : framework.structs)
        records.push_back(&s);
    for (const IdlConstant& c : framework.constants) {
        if (c.type.kind == Kind::I32)
            ids.emplace_back(c.name, std::to_string(c.value.get<int32_t>()));
        else
            channelCodes.emplace_back(c.name, LuaString(c.value.get<std::string>()));
    }
    for (const IdlDocument& game : protocol.Games()) {
        for (const IdlStruct& s : game.structs) {
            records.push_back(&s);
            if (s.messageId)
                ids.emplace_back(s.messageIdConstant, std::to_string(s.messageId));
        }
    }

    std::vector<LuaModule> modules;
    modules.push_back({"GameMessage.lua", GameMessageModule(files, records)});
    modules.push_back(
        {"ClientMessageIdConstants.lua",
         ConstantsModule(files, "Message identifiers; each pairs with the record named after it",
                         ids)});
    modules.push_back(
        {"ChannelCodeConstants.lua",
         ConstantsModule(BaseName(framework.file),
                         "Login channel codes, carried in CSLoginMsg.channelCode", channelCodes)});
    auto documentModules = [&](const IdlDocument& document) {
        for (const IdlStruct& s : document.structs)
            modules.push_back({s.name + ".lua", RecordModule(protocol, document, s)});
        for (const IdlEnum& e : document.enums)
            modules.push_back({e.name + ".lua", EnumModule(document, e)});
    };
    documentModules(framework);
    for (const IdlDocument& game : protocol.Games()) {
        documentModules(game);
        if (game.constants.empty())
            continue;
        std::vector<std::pair<std::string, std::string>> values;
        for (const IdlConstant& c : game.constants)
            values.emplace_back(c.name, LuaValue(protocol, c.type, c.value));
        modules.push_back({IdlProtocol::ConstantsModuleOf(game) + ".lua",
                           ConstantsModule(BaseName(game.file),
                                           "The constants of " + BaseName(game.file), values)});
    }
    return modules;
}

}  // namespace GameNetwork::Message
