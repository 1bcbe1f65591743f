#include "script/modules/pb/PbMessageWriter.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbInteger.h"
#include "script/modules/pb/PbUnknownFields.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

namespace {

std::string ToBytes(lua_State* L, int index, const std::string& path) {
    if (lua_type(L, index) != LUA_TSTRING)
        throw PbError(path + ": string expected, got " + luaL_typename(L, index));
    std::size_t size = 0;
    const char* bytes = lua_tolstring(L, index, &size);
    return std::string(bytes, size);
}

}  // namespace

void PbMessageWriter::Write(int table, pb::Message& message) {
    _topName = message.GetDescriptor()->name();
    Fill(table, message, _topName, 0);
}

int PbMessageWriter::ToEnum(int index, const pb::FieldDescriptor* field, const std::string& path) {
    lua_State* L = _L;
    if (lua_type(L, index) == LUA_TSTRING) {
        const pb::EnumValueDescriptor* value =
            field->enum_type()->FindValueByName(lua_tostring(L, index));
        if (!value)
            throw PbError(path + ": no value '" + lua_tostring(L, index) + "' in " +
                          field->enum_type()->full_name());
        return value->number();
    }
    return static_cast<int>(ToInt64(L, index, path));
}

void PbMessageWriter::SetValue(int index, pb::Message& message, const pb::FieldDescriptor* field,
                               const std::string& path, int depth) {
    lua_State* L = _L;
    const pb::Reflection* reflection = message.GetReflection();
    bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32: {
            auto value = static_cast<std::int32_t>(ToInt64(L, index, path));
            repeated ? reflection->AddInt32(&message, field, value)
                     : reflection->SetInt32(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_INT64: {
            std::int64_t value = ToInt64(L, index, path);
            repeated ? reflection->AddInt64(&message, field, value)
                     : reflection->SetInt64(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT32: {
            auto value = static_cast<std::uint32_t>(ToUInt64(L, index, path));
            repeated ? reflection->AddUInt32(&message, field, value)
                     : reflection->SetUInt32(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT64: {
            std::uint64_t value = ToUInt64(L, index, path);
            repeated ? reflection->AddUInt64(&message, field, value)
                     : reflection->SetUInt64(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_DOUBLE: {
            double value = ToDouble(L, index, path);
            repeated ? reflection->AddDouble(&message, field, value)
                     : reflection->SetDouble(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_FLOAT: {
            auto value = static_cast<float>(ToDouble(L, index, path));
            repeated ? reflection->AddFloat(&message, field, value)
                     : reflection->SetFloat(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_BOOL: {
            if (!lua_isboolean(L, index))
                throw PbError(path + ": boolean expected, got " + luaL_typename(L, index));
            bool value = lua_toboolean(L, index) != 0;
            repeated ? reflection->AddBool(&message, field, value)
                     : reflection->SetBool(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_ENUM: {
            int value = ToEnum(index, field, path);
            repeated ? reflection->AddEnumValue(&message, field, value)
                     : reflection->SetEnumValue(&message, field, value);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            std::string value = ToBytes(L, index, path);
            repeated ? reflection->AddString(&message, field, std::move(value))
                     : reflection->SetString(&message, field, std::move(value));
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_MESSAGE: {
            if (!lua_istable(L, index))
                throw PbError(path + ": table expected, got " + luaL_typename(L, index));
            if (depth >= MAX_NESTING)
                throw PbError("pb.encode: " + _topName + ": messages nested deeper than " +
                              std::to_string(MAX_NESTING) + " levels");
            pb::Message* child = repeated ? reflection->AddMessage(&message, field)
                                          : reflection->MutableMessage(&message, field);
            Fill(index, *child, path, depth + 1);
            break;
        }
    }
}

void PbMessageWriter::Fill(int table, pb::Message& message, const std::string& path, int depth) {
    lua_State* L = _L;
    luaL_checkstack(L, 8, "message nested too deeply");
    const pb::Descriptor* descriptor = message.GetDescriptor();
    const pb::Reflection* reflection = message.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const pb::FieldDescriptor* field = descriptor->field(i);
        lua_pushstring(L, field->name().c_str());
        lua_rawget(L, table);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        std::string fieldPath = path + "." + field->name();
        int value = lua_gettop(L);
        if (const pb::OneofDescriptor* oneof = field->real_containing_oneof()) {
            if (const pb::FieldDescriptor* set =
                    reflection->GetOneofFieldDescriptor(message, oneof))
                throw PbError(fieldPath + ": oneof '" + oneof->name() + "' already has '" +
                              set->name() + "'");
        }
        if (field->is_map()) {
            if (!lua_istable(L, value))
                throw PbError(fieldPath + ": table expected, got " + luaL_typename(L, value));
            const pb::Descriptor* entry = field->message_type();
            lua_pushnil(L);
            while (lua_next(L, value)) {
                pb::Message* item = reflection->AddMessage(&message, field);
                // Both halves through the entry's own fields, so key types convert as values do.
                lua_pushvalue(L, -2);
                SetValue(lua_gettop(L), *item, entry->map_key(), fieldPath + "[key]", depth + 1);
                lua_pop(L, 1);
                SetValue(lua_gettop(L), *item, entry->map_value(), fieldPath + "[value]",
                         depth + 1);
                lua_pop(L, 1);
            }
        } else if (field->is_repeated()) {
            if (!lua_istable(L, value))
                throw PbError(fieldPath + ": table expected, got " + luaL_typename(L, value));
            std::size_t count = lua_objlen(L, value);
            for (std::size_t n = 1; n <= count; ++n) {
                lua_rawgeti(L, value, static_cast<int>(n));
                SetValue(lua_gettop(L), message, field, fieldPath + "[" + std::to_string(n) + "]",
                         depth);
                lua_pop(L, 1);
            }
        } else {
            SetValue(value, message, field, fieldPath, depth);
        }
        lua_settop(L, value - 1);
    }
    RestoreUnknownFields(L, table, reflection->MutableUnknownFields(&message));
}

}  // namespace Vorn::Framework::Lua::Pb
