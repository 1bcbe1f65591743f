/*
 * Walks a parsed message by reflection and builds nested Lua tables from it. Read puts three state
 * tables on the stack and keeps their slots in members for the calls below it. Fill sets the
 * fields of one table, PushValue converts single values and goes back through PushMessage for
 * submessages, and RunHook receives each finished table. Inner hooks therefore run before the hook
 * of the message around them.
 */
#include "script/modules/pb/PbMessageReader.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include <vector>

#include "script/modules/pb/PbDefaults.h"
#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbState.h"
#include "script/modules/pb/PbUnknownFields.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

// Keeps a reference to the options, so they must outlive the reader.
PbMessageReader::PbMessageReader(lua_State* L, const PbOptions& options)
    : _L(L), _options(options) {}

// Leaves exactly one new value on the stack. A `target` has to be an absolute index, because a
// negative one would count from the state tables pushed here.
void PbMessageReader::Read(const pb::Message& message, int target) {
    lua_State* L = _L;
    int top = lua_gettop(L);
    // The slots are stored as absolute indexes, which stay right while nested messages push more
    // values.
    PushStateTable(L, "hooks");
    _hooks = lua_gettop(L);
    PushStateTable(L, "defaults");
    _defaults = lua_gettop(L);
    PushStateTable(L, "built");
    _built = lua_gettop(L);
    if (target != 0) {
        // Works on a second reference to the caller's table. A hook's replacement then becomes the
        // result and leaves the caller's slot alone.
        lua_pushvalue(L, target);
        Fill(message, lua_gettop(L));
        RunHook(message);
    } else {
        PushMessage(message);
    }
    // Moves the result into the first of the three slots and drops the rest.
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
}

void PbMessageReader::PushMessage(const pb::Message& message) {
    lua_State* L = _L;
    // Every level keeps its slots while its children are built, so room is asked for per level.
    luaL_checkstack(L, 8, "message nested too deeply");
    lua_newtable(L);
    Fill(message, lua_gettop(L));
    RunHook(message);
}

// Expects the message's table on top of the stack and leaves it, or the hook's replacement, in the
// same place.
void PbMessageReader::RunHook(const pb::Message& message) {
    lua_State* L = _L;
    if (!_options.enableHooks)
        return;
    const std::string& name = message.GetDescriptor()->full_name();
    lua_getfield(L, _hooks, name.c_str());
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, -2);
    // Hooks are looked up as "pkg.Msg", but receive the name with a leading dot, ".pkg.Msg".
    lua_pushstring(L, ("." + name).c_str());
    // The call is protected so that a script error becomes a PbError. It then unwinds the C++
    // frames, such as the field vector in Fill, instead of jumping over them.
    if (lua_pcall(L, 2, 1, 0) != 0) {
        // Copied before the pop, after which Lua may free the text.
        std::string error =
            lua_tostring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
        lua_pop(L, 1);
        throw PbError("pb.decode: hook of " + name + ": " + error);
    }
    if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        lua_replace(L, -2);
}

void PbMessageReader::Fill(const pb::Message& message, int table) {
    lua_State* L = _L;
    const pb::Reflection* reflection = message.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    // Lists the fields that are set: empty repeated fields and fields without presence that hold
    // their default are left out.
    reflection->ListFields(message, &fields);
    for (const pb::FieldDescriptor* field : fields) {
        // Has to be tested before is_repeated, which is also true for maps.
        if (field->is_map()) {
            int count = reflection->FieldSize(message, field);
            lua_createtable(L, 0, count);
            for (int n = 0; n < count; ++n) {
                const pb::Message& entry = reflection->GetRepeatedMessage(message, field, n);
                // A map entry is a small message whose key and value are singular fields, hence
                // -1. Keys follow the options too, so 64-bit keys can become text. If a key occurs
                // twice, the later entry wins.
                PushValue(entry, field->message_type()->map_key(), -1);
                PushValue(entry, field->message_type()->map_value(), -1);
                lua_rawset(L, -3);
            }
        } else if (field->is_repeated()) {
            int count = reflection->FieldSize(message, field);
            lua_createtable(L, count, 0);
            for (int n = 0; n < count; ++n) {
                PushValue(message, field, n);
                lua_rawseti(L, -2, n + 1);
            }
        } else {
            PushValue(message, field, -1);
        }
        lua_setfield(L, table, field->name().c_str());
    }
    // Comes after the decoded fields, so those win; with a target table, values it already held
    // are kept as well.
    if (_options.useDefaultValues) {
        PushDefaults(L, _defaults, _built, message.GetDescriptor(), _options);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, table);
            bool absent = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (absent) {
                // The stack goes from key, value to key, key, value. The rawset takes the upper
                // two and leaves the key that lua_next needs to go on.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, table);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    // Done before the hook runs, as Fill returns before RunHook is called.
    KeepUnknownFields(L, table, reflection->GetUnknownFields(message));
}

// Pushes one value of `field` (item `n` of a repeated one, or the value when n < 0).
void PbMessageReader::PushValue(const pb::Message& message, const pb::FieldDescriptor* field,
                                int n) {
    lua_State* L = _L;
    const pb::Reflection* r = message.GetReflection();
    bool rep = n >= 0;
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            // A double holds every 32-bit integer exactly, so int64Mode plays no part here.
            lua_pushnumber(
                L, rep ? r->GetRepeatedInt32(message, field, n) : r->GetInt32(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_INT64:
            PushInt64(L, rep ? r->GetRepeatedInt64(message, field, n) : r->GetInt64(message, field),
                      _options.int64Mode);
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            lua_pushnumber(
                L, rep ? r->GetRepeatedUInt32(message, field, n) : r->GetUInt32(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            PushUInt64(L,
                       rep ? r->GetRepeatedUInt64(message, field, n) : r->GetUInt64(message, field),
                       _options.int64Mode);
            break;
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            lua_pushnumber(
                L, rep ? r->GetRepeatedDouble(message, field, n) : r->GetDouble(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            lua_pushnumber(
                L, rep ? r->GetRepeatedFloat(message, field, n) : r->GetFloat(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            lua_pushboolean(
                L, rep ? r->GetRepeatedBool(message, field, n) : r->GetBool(message, field));
            break;
        case pb::FieldDescriptor::CPPTYPE_ENUM: {
            // Read as a number, so a value the enum doesn't define still reaches the script, as
            // that number.
            int number =
                rep ? r->GetRepeatedEnumValue(message, field, n) : r->GetEnumValue(message, field);
            const pb::EnumValueDescriptor* value = field->enum_type()->FindValueByNumber(number);
            if (value && !_options.enumAsValue)
                lua_pushstring(L, value->name().c_str());
            else
                lua_pushnumber(L, number);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            // Reflection may return a reference to this buffer, so it must live until Lua has
            // copied the bytes.
            std::string scratch;
            const std::string& text =
                rep ? r->GetRepeatedStringReference(message, field, n, &scratch)
                    : r->GetStringReference(message, field, &scratch);
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            // Goes through PushMessage, so submessages get their own defaults, unknown fields and
            // hook.
            PushMessage(rep ? r->GetRepeatedMessage(message, field, n)
                            : r->GetMessage(message, field));
            break;
    }
}

}  // namespace Vorn::Framework::Lua::Pb
