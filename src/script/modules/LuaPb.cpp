/*
 * Exposes Protocol Buffers to Lua as the module "pb", with message types that become known only at
 * run time. Loading parses a FileDescriptorSet into the current state's schema, and the type
 * functions look descriptors up there. Encoding fills a message from a table and serializes it;
 * decoding parses bytes into a message and lets PbMessageReader turn that into a table. Input
 * errors are thrown as PbError from bodies that run inside Guard, so a helper that throws has to
 * be called there. Options, hooks and defaults belong to the state and affect later calls.
 */
#include "script/modules/LuaPb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/modules/pb/PbBuffer.h"
#include "script/modules/pb/PbBytes.h"
#include "script/modules/pb/PbConv.h"
#include "script/modules/pb/PbDefaults.h"
#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbFormat.h"
#include "script/modules/pb/PbHex.h"
#include "script/modules/pb/PbIo.h"
#include "script/modules/pb/PbMessageReader.h"
#include "script/modules/pb/PbMessageWriter.h"
#include "script/modules/pb/PbNesting.h"
#include "script/modules/pb/PbProtoc.h"
#include "script/modules/pb/PbSlice.h"
#include "script/modules/pb/PbState.h"

namespace {

namespace pb = google::protobuf;
using namespace Vorn::Framework::Lua::Pb;

// Tests the exact type, so a number is refused although Lua would convert it to a string. The
// result is a copy and does not depend on the stack slot.
std::string CheckName(lua_State* L, int index, const char* who) {
    if (lua_type(L, index) != LUA_TSTRING)
        throw PbError(std::string(who) + ": type name expected, got " + luaL_typename(L, index));
    return lua_tostring(L, index);
}

// Never returns null; an unknown name throws with the calling function's name in front. The
// descriptor belongs to the schema's pool, so the schema has to outlive its use.
const pb::Descriptor* CheckMessage(const PbSchema& schema, const std::string& name,
                                   const char* who) {
    const pb::Descriptor* descriptor = schema.FindMessage(name);
    if (!descriptor)
        throw PbError(std::string(who) + ": unknown type '" + name + "'");
    return descriptor;
}

// Shared end of pb.load and pb.loadfile. Bad data is reported to the script as false and a message
// instead of being raised, and an empty error string stands for success.
int LoadSet(lua_State* L, std::string_view bytes, const char* who) {
    pb::FileDescriptorSet set;
    std::string error;
    // ParseFromArray takes its size as an int, so a larger input has to be turned away before the
    // cast.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        !set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        error = "not a serialized FileDescriptorSet";
    else
        error = CurrentState(L).Load(set);
    if (error.empty()) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    error = std::string(who) + ": " + error;
    lua_pushlstring(L, error.data(), error.size());
    return 2;
}

// pb.load(bytes of a FileDescriptorSet) -> true | false, message
int Load(lua_State* L) {
    return Guard(L, [&] { return LoadSet(L, CheckBytes(L, 1, "pb.load"), "pb.load"); });
}

// pb.loadfile(path) -> true | false, message: a FileDescriptorSet file on the host's disk
int LoadFile(lua_State* L) {
    return Guard(L, [&] {
        if (lua_type(L, 1) != LUA_TSTRING)
            throw PbError("pb.loadfile: path expected");
        std::string path = lua_tostring(L, 1);
        std::string bytes;
        // A file that cannot be read gives false and a message, as a bad set does; only a path of
        // the wrong type throws.
        if (!ReadWholeFile(path, bytes)) {
            lua_pushboolean(L, 0);
            std::string error = "pb.loadfile: " + path + ": " + std::strerror(errno);
            lua_pushlstring(L, error.data(), error.size());
            return 2;
        }
        return LoadSet(L, bytes, "pb.loadfile");
    });
}

// pb.encode(type, table[, buffer]) -> bytes, or the buffer with the bytes appended
int Encode(lua_State* L) {
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.encode");
        if (!lua_istable(L, 2))
            throw PbError(std::string("pb.encode: table expected, got ") + luaL_typename(L, 2));
        // A null pointer can mean that no buffer was given or that the argument is something else,
        // so the next check tells the two apart.
        std::string* buffer = lua_isnoneornil(L, 3) ? nullptr : TestBuffer(L, 3);
        if (!lua_isnoneornil(L, 3) && !buffer)
            throw PbError("pb.encode: pb.buffer expected as third argument");
        // The shared pointer keeps the pool and the factory alive during the call. It is declared
        // before the message so that the message, which depends on both, is destroyed first.
        std::shared_ptr<PbSchema> schema = CurrentState(L).Schema();
        const pb::Descriptor* descriptor = CheckMessage(*schema, type, "pb.encode");
        std::unique_ptr<pb::Message> message(schema->factory->GetPrototype(descriptor)->New());
        PbMessageWriter(L).Write(2, *message);
        // Serialized into a string of its own first, so a failure leaves the caller's buffer as it
        // was.
        std::string bytes;
        if (!message->SerializeToString(&bytes))
            throw PbError("pb.encode: " + descriptor->name() + " is missing required fields");
        if (buffer) {
            buffer->append(bytes);
            // Cuts the stack back to three entries, which puts the buffer on top as the single
            // result.
            lua_settop(L, 3);
        } else {
            lua_pushlstring(L, bytes.data(), bytes.size());
        }
        return 1;
    });
}

// pb.decode(type, data[, table]) -> table (the one given, when given)
int Decode(lua_State* L) {
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.decode");
        std::string_view bytes;
        // Missing or nil data is decoded as empty bytes, which is a valid message with no field
        // set.
        if (!lua_isnoneornil(L, 2))
            bytes = CheckBytes(L, 2, "pb.decode");
        // Stack index of the table to fill; 0 means that the caller gave none.
        int target = 0;
        if (!lua_isnoneornil(L, 3)) {
            if (!lua_istable(L, 3))
                throw PbError(std::string("pb.decode: table expected, got ") + luaL_typename(L, 3));
            target = 3;
        }
        PbState& state = CurrentState(L);
        std::shared_ptr<PbSchema> schema = state.Schema();
        const pb::Descriptor* descriptor = CheckMessage(*schema, type, "pb.decode");
        if (bytes.size() > static_cast<std::size_t>(INT_MAX))
            throw PbError("pb.decode: more than 2 GiB of data");
        std::unique_ptr<pb::Message> message(schema->factory->GetPrototype(descriptor)->New());
        // The partial form accepts a message whose required fields are missing, whereas pb.encode
        // refuses to write one.
        if (!message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
            // The nesting is examined only after a failed parse, so good data is not scanned
            // twice. It serves to tell too deep a message from malformed bytes.
            if (NestsDeeperThan(bytes, descriptor, MAX_NESTING))
                throw PbError("pb.decode: " + descriptor->name() +
                              ": messages nested deeper than " + std::to_string(MAX_NESTING) +
                              " levels");
            throw PbError("pb.decode: malformed " + descriptor->name());
        }
        // A copy, so the reader works with the options as they stand at this point.
        PbOptions options = state.options;
        PbMessageReader(L, options).Read(*message, target);
        return 1;
    });
}

// Pushes three values. For a type Item in package game they are ".game.Item", "Item" and the kind;
// the leading dot marks the name as fully qualified.
void PushTypeInfo(lua_State* L, const std::string& fullName, const std::string& name,
                  const char* kind) {
    std::string dotted = "." + fullName;
    lua_pushlstring(L, dotted.data(), dotted.size());
    lua_pushlstring(L, name.data(), name.size());
    lua_pushstring(L, kind);
}

// Pushes ".full.Name", "Name", kind of a loaded type and returns 3, or 0 when unknown.
int PushTypeOf(lua_State* L, const PbSchema& schema, const std::string& name) {
    // Messages are looked up before enums. A map field has a generated entry message behind it,
    // which is reported as "map" to set it apart from declared messages.
    if (const pb::Descriptor* message = schema.FindMessage(name)) {
        PushTypeInfo(L, message->full_name(), message->name(),
                     message->options().map_entry() ? "map" : "message");
        return 3;
    }
    if (const pb::EnumDescriptor* enumeration = schema.FindEnum(name)) {
        PushTypeInfo(L, enumeration->full_name(), enumeration->name(), "enum");
        return 3;
    }
    return 0;
}

// pb.type(name) -> ".full.Name", "Name", "message" | "map" | "enum"; nothing when unknown.
int Type(lua_State* L) {
    return Guard(L, [&] {
        std::string name = CheckName(L, 1, "pb.type");
        return PushTypeOf(L, *CurrentState(L).Schema(), name);
    });
}

// Walks depth first and lists a message before the types nested in it. The generated entry types
// of map fields are nested types too, so they are included.
void CollectTypes(const pb::Descriptor* message, std::vector<std::string>& names) {
    names.push_back(message->full_name());
    for (int i = 0; i < message->nested_type_count(); ++i)
        CollectTypes(message->nested_type(i), names);
    for (int i = 0; i < message->enum_type_count(); ++i)
        names.push_back(message->enum_type(i)->full_name());
}

// The closure carries its own state: upvalue 1 is the rows table, 2 the number of the last row
// returned and 3 the row width. The first call moves the counter from 0 to 1. Past the last row it
// returns nothing, which ends a for loop.
int NextRow(lua_State* L) {
    int next = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2))) + 1;
    lua_pushnumber(L, next);
    lua_replace(L, lua_upvalueindex(2));
    lua_rawgeti(L, lua_upvalueindex(1), next);
    if (lua_isnil(L, -1))
        return 0;
    int row = lua_gettop(L);
    // The width comes from the closure because the length of a row with nil holes is not reliable.
    int width = static_cast<int>(lua_tonumber(L, lua_upvalueindex(3)));
    for (int i = 1; i <= width; ++i)
        lua_rawgeti(L, row, i);
    return width;
}

// Replaces the table on top (a sequence of rows, each holding `width` values,
// some perhaps nil) by an iterator that returns one row's values per call.
void PushRowIterator(lua_State* L, int width) {
    // With the rows table already on the stack, these two pushes give the upvalue order that
    // NextRow expects: rows, counter, width.
    lua_pushnumber(L, 0);
    lua_pushnumber(L, width);
    lua_pushcclosure(L, NextRow, 3);
}

// Pops `width` values into a new row appended to the rows table below them.
void AppendRow(lua_State* L, int width) {
    lua_createtable(L, width, 0);
    // Moves the new row below its values. For width 3 the stack goes from rows, a, b, c, row to
    // rows, row, a, b, c.
    lua_insert(L, -width - 1);
    // Values are taken from the top, so the last column is stored first. Each store pops one
    // value, which is why the row's index follows n: -4 for n = 3, then -3, then -2.
    for (int n = width; n >= 1; --n)
        lua_rawseti(L, -1 - n, n);
    // Stores the row behind the last one and pops it, leaving the rows table on top again for the
    // next call. Rows themselves are never nil, so the length of this table can be trusted.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
}

// pb.types() -> iterator of (".full.Name", "Name", kind) over every loaded type.
int Types(lua_State* L) {
    return Guard(L, [&] {
        std::shared_ptr<PbSchema> schema = CurrentState(L).Schema();
        std::vector<std::string> names;
        // The pool may be null, and then the iterator simply has no rows.
        if (schema->pool) {
            // A descriptor pool has no way to list its files, so the names kept beside it are
            // walked. Each of them must be known to the pool, since the result is used without a
            // null check.
            for (const auto& fileName : schema->fileNames) {
                const pb::FileDescriptor* file = schema->pool->FindFileByName(fileName);
                for (int i = 0; i < file->message_type_count(); ++i)
                    CollectTypes(file->message_type(i), names);
                for (int i = 0; i < file->enum_type_count(); ++i)
                    names.push_back(file->enum_type(i)->full_name());
            }
        }
        lua_createtable(L, static_cast<int>(names.size()), 0);
        // All rows are built before the iterator is returned, so a loop over it sees the types as
        // they were at the time of the call, even if its body loads more.
        for (const std::string& name : names) {
            PushTypeOf(L, *schema, name);
            AppendRow(L, 3);
        }
        PushRowIterator(L, 3);
        return 1;
    });
}

const char* LabelOf(const pb::FieldDescriptor* field) {
    // Tested first because a packed field is also repeated and would otherwise lose the more exact
    // label.
    if (field->is_packed())
        return "packed";
    if (field->is_repeated())
        return "repeated";
    return field->is_required() ? "required" : "optional";
}

// Pushes name, number, type, default, label, oneof of a message field.
void PushField(lua_State* L, const pb::FieldDescriptor* field, const PbOptions& options) {
    // Six stack values have to come out of this function on every path: pb.field returns six and
    // pb.fields stores rows of width six.
    lua_pushstring(L, field->name().c_str());
    lua_pushnumber(L, field->number());
    // Message and enum fields give the dotted name of their type; the rest give the plain protobuf
    // type name, such as "int32".
    if (field->message_type())
        lua_pushstring(L, ("." + field->message_type()->full_name()).c_str());
    else if (field->enum_type())
        lua_pushstring(L, ("." + field->enum_type()->full_name()).c_str());
    else
        lua_pushstring(L, field->type_name());
    PushDefaultValue(L, field, options);
    lua_pushstring(L, LabelOf(field));
    // Leaves out the oneof that protobuf generates for a proto3 optional field. A field outside a
    // real oneof gets nil so that the sixth place is still filled.
    if (const pb::OneofDescriptor* oneof = field->real_containing_oneof())
        lua_pushstring(L, oneof->name().c_str());
    else
        lua_pushnil(L);
}

void PushEnumValue(lua_State* L, const pb::EnumValueDescriptor* value) {
    lua_pushstring(L, value->name().c_str());
    lua_pushnumber(L, value->number());
}

// pb.field(type, name | number) -> name, number, type, default, label, oneof of a
// message's field; name, number of an enum's value; nothing when unknown.
int Field(lua_State* L) {
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.field");
        PbState& state = CurrentState(L);
        std::shared_ptr<PbSchema> schema = state.Schema();
        // Goes by the actual type of the argument, so the string "1" is looked up as a name and
        // not as a field number.
        bool byNumber = lua_type(L, 2) == LUA_TNUMBER;
        if (!byNumber && lua_type(L, 2) != LUA_TSTRING)
            throw PbError("pb.field: field name or number expected");
        if (const pb::Descriptor* message = schema->FindMessage(type)) {
            const pb::FieldDescriptor* field =
                byNumber ? message->FindFieldByNumber(static_cast<int>(lua_tonumber(L, 2)))
                         : message->FindFieldByName(lua_tostring(L, 2));
            if (!field)
                return 0;
            PushField(L, field, state.options);
            return 6;
        }
        if (const pb::EnumDescriptor* enumeration = schema->FindEnum(type)) {
            const pb::EnumValueDescriptor* value =
                byNumber ? enumeration->FindValueByNumber(static_cast<int>(lua_tonumber(L, 2)))
                         : enumeration->FindValueByName(lua_tostring(L, 2));
            if (!value)
                return 0;
            PushEnumValue(L, value);
            return 2;
        }
        // An unknown type gives nothing here, just like an unknown field, whereas pb.fields throws
        // for it.
        return 0;
    });
}

// pb.fields(type) -> iterator of pb.field's values over a message's fields or an
// enum's values, in declaration order.
int Fields(lua_State* L) {
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.fields");
        PbState& state = CurrentState(L);
        std::shared_ptr<PbSchema> schema = state.Schema();
        // The rows table has to lie directly under the values that each round pushes, because
        // AppendRow looks for it there.
        lua_newtable(L);
        if (const pb::Descriptor* message = schema->FindMessage(type)) {
            for (int i = 0; i < message->field_count(); ++i) {
                PushField(L, message->field(i), state.options);
                AppendRow(L, 6);
            }
            PushRowIterator(L, 6);
            return 1;
        }
        if (const pb::EnumDescriptor* enumeration = schema->FindEnum(type)) {
            for (int i = 0; i < enumeration->value_count(); ++i) {
                PushEnumValue(L, enumeration->value(i));
                AppendRow(L, 2);
            }
            PushRowIterator(L, 2);
            return 1;
        }
        throw PbError("pb.fields: unknown type '" + type + "'");
    });
}

// pb.enum(type, name | number) -> the number of a name or the name of a number; nil when none.
int Enum(lua_State* L) {
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.enum");
        const pb::EnumDescriptor* enumeration = CurrentState(L).Schema()->FindEnum(type);
        if (!enumeration)
            throw PbError("pb.enum: unknown enum '" + type + "'");
        const pb::EnumValueDescriptor* value = nullptr;
        // The type of the argument sets the direction: a number is turned into a name, a string
        // into a number. Another type is an error, while a value that is not found gives nil.
        if (lua_type(L, 2) == LUA_TNUMBER)
            value = enumeration->FindValueByNumber(static_cast<int>(lua_tonumber(L, 2)));
        else if (lua_type(L, 2) == LUA_TSTRING)
            value = enumeration->FindValueByName(lua_tostring(L, 2));
        else
            throw PbError("pb.enum: name or number expected");
        if (!value)
            lua_pushnil(L);
        else if (lua_type(L, 2) == LUA_TNUMBER)
            lua_pushstring(L, value->name().c_str());
        else
            lua_pushnumber(L, value->number());
        return 1;
    });
}

// pb.defaults(type[, table | nil]) -> the type's defaults table before the
// call; a table replaces the built one, nil brings it back.
int Defaults(lua_State* L) {
    // Counting the arguments tells pb.defaults(type), which only reads, from pb.defaults(type,
    // nil), which removes the table that was set.
    bool replace = lua_gettop(L) >= 2;
    if (replace && !lua_isnil(L, 2))
        luaL_checktype(L, 2, LUA_TTABLE);
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.defaults");
        PbState& state = CurrentState(L);
        const pb::Descriptor* descriptor = CheckMessage(*state.Schema(), type, "pb.defaults");
        PushStateTable(L, "defaults");
        // An absolute index, which stays right as more values are pushed; the "built" table pushed
        // next then lies at defaults + 1.
        int defaults = lua_gettop(L);
        PushStateTable(L, "built");
        // Has to run before the new table is stored, as its result is the table in force before
        // the call.
        PushDefaults(L, defaults, defaults + 1, descriptor, state.options);
        if (replace) {
            lua_pushvalue(L, 2);
            // Pops the new value, so the earlier table is on top again as the result. Storing nil
            // deletes the entry.
            lua_setfield(L, defaults, descriptor->full_name().c_str());
        }
        return 1;
    });
}

// pb.hook(type[, function | nil]) -> the type's decode hook before the call, or nil
int Hook(lua_State* L) {
    // As in pb.defaults, an explicit nil removes the hook while a missing argument only asks for
    // it.
    bool replace = lua_gettop(L) >= 2;
    if (replace && !lua_isnil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    return Guard(L, [&] {
        std::string type = CheckName(L, 1, "pb.hook");
        const pb::Descriptor* descriptor = CheckMessage(*CurrentState(L).Schema(), type, "pb.hook");
        PushStateTable(L, "hooks");
        int hooks = lua_gettop(L);
        // The old hook is fetched first and stays on the stack as the result, since the store
        // below pops only the new one. The key is the descriptor's full name, not the spelling the
        // caller used.
        lua_getfield(L, hooks, descriptor->full_name().c_str());
        if (replace) {
            lua_pushvalue(L, 2);
            lua_setfield(L, hooks, descriptor->full_name().c_str());
        }
        return 1;
    });
}

// Ties an option name to a function that sets one field of PbOptions. The pointer is a plain one,
// so the lambdas in the table cannot capture anything.
struct Option {
    const char* name;
    void (*apply)(PbOptions&);
};

const Option OPTIONS[] = {
    {"enum_as_name", [](PbOptions& o) { o.enumAsValue = false; }},
    {"enum_as_value", [](PbOptions& o) { o.enumAsValue = true; }},
    {"int64_as_number", [](PbOptions& o) { o.int64Mode = Int64Mode::Number; }},
    {"int64_as_string", [](PbOptions& o) { o.int64Mode = Int64Mode::String; }},
    {"use_default_values", [](PbOptions& o) { o.useDefaultValues = true; }},
    {"no_default_values", [](PbOptions& o) { o.useDefaultValues = false; }},
    {"enable_hooks", [](PbOptions& o) { o.enableHooks = true; }},
    {"disable_hooks", [](PbOptions& o) { o.enableHooks = false; }},
};

// pb.option(name): sets one of the state's decode options.
int OptionFunction(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    for (const Option& option : OPTIONS) {
        if (std::strcmp(option.name, name) == 0) {
            option.apply(CurrentState(L).options);
            // Defaults tables are built according to the options, so those already built no longer
            // match after a change.
            ForgetBuiltDefaults(L);
            return 0;
        }
    }
    return luaL_error(L, "pb.option: unknown option '%s'", name);
}

// pb.pack(format, ...) -> bytes
int Pack(lua_State* L) {
    std::size_t size = 0;
    // The pointer stays valid while the format string is on the stack as argument 1. The values to
    // pack begin at index 2.
    const char* format = luaL_checklstring(L, 1, &size);
    return Guard(L, [&] {
        std::string bytes;
        PackFormat(L, bytes, std::string_view(format, size), 2, "pb.pack");
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// pb.unpack(data, format, ...) -> the values read from the start of data
int Unpack(lua_State* L) {
    std::size_t size = 0;
    const char* format = luaL_checklstring(L, 2, &size);
    return Guard(L, [&] {
        // Data is argument 1 and the format argument 2, so further arguments for the format begin
        // at index 3. What UnpackFormat returns is passed on as the number of results.
        std::string_view bytes = CheckBytes(L, 1, "pb.unpack");
        std::size_t pos = 0;
        return UnpackFormat(L, bytes, 0, pos, std::string_view(format, size), 3,
                            CurrentState(L).options.int64Mode, "pb.unpack");
    });
}

// pb.tohex(data[, i[, j]]) -> "08 96 01"
int ToHexFunction(lua_State* L) {
    return Guard(L, [&] {
        // The 2 and 3 are the stack positions of the optional range arguments, not byte offsets.
        std::string text = ToHex(SubBytes(L, CheckBytes(L, 1, "pb.tohex"), 2, 3));
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

// pb.fromhex(text) -> bytes
int FromHexFunction(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    return Guard(L, [&] {
        std::string bytes = FromHex(std::string_view(text, size));
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// pb.result(data[, i[, j]]) -> the bytes of a string, slice or buffer (or part of them)
int Result(lua_State* L) {
    return Guard(L, [&] {
        // The view points into the caller's value; pushing it makes a Lua string with its own
        // copy, so later changes to a buffer do not show in the result.
        std::string_view bytes = SubBytes(L, CheckBytes(L, 1, "pb.result"), 2, 3);
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// pb.typefmt(type name | letter) -> the format letter of a field type, or the
// type name of a letter; nil when none.
int TypeFmt(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const char* result = TypeFormat(std::string_view(name, size));
    if (result)
        lua_pushstring(L, result);
    else
        lua_pushnil(L);
    return 1;
}

// pb.clear(): forgets every loaded file, hook and defaults table of the state.
int Clear(lua_State* L) {
    // An argument is refused instead of ignored, so a call meant to remove one type does not wipe
    // them all.
    if (!lua_isnoneornil(L, 1))
        return luaL_error(L,
                          "pb.clear: types cannot be removed one by one; pb.clear() forgets all");
    ClearCurrentState(L);
    return 0;
}

const luaL_Reg FUNCTIONS[] = {
    {"load", Load},
    {"loadfile", LoadFile},
    {"encode", Encode},
    {"decode", Decode},
    {"type", Type},
    {"types", Types},
    {"field", Field},
    {"fields", Fields},
    {"enum", Enum},
    {"defaults", Defaults},
    {"hook", Hook},
    {"option", OptionFunction},
    {"state", StateFunction},
    {"pack", Pack},
    {"unpack", Unpack},
    {"tohex", ToHexFunction},
    {"fromhex", FromHexFunction},
    {"result", Result},
    {"typefmt", TypeFmt},
    {"clear", Clear},
    {nullptr, nullptr},
};

// Companions that scripts require by name; opened on first require.
const luaL_Reg COMPANIONS[] = {
    {"pb.slice", OpenSlice}, {"pb.buffer", OpenBuffer}, {"pb.conv", OpenConv},
    {"pb.io", OpenIo},       {"protoc", OpenProtoc},    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
    CurrentState(L);
    lua_getglobal(L, "package");
    // require looks in package.preload before it searches for files, so placing the openers here
    // makes the companions available without running them now.
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* companion = COMPANIONS; companion->name; ++companion) {
        lua_pushcfunction(L, companion->func);
        lua_setfield(L, -2, companion->name);
    }
    // Drops both package tables, so that the module table registered next is the one result.
    lua_pop(L, 2);
    luaL_register(L, "pb", FUNCTIONS);
    return 1;
}
