/*
 * Builds Lua tables of protobuf field defaults, one per message type. PushDefaults tries the
 * `defaults` table, then the `built` table where it keeps its own results, and only when both miss
 * walks the descriptor, calling PushDefaultValue for the fields it keeps. The options decide how
 * 64-bit integers and enums appear.
 */
#include "script/modules/pb/PbDefaults.h"

#include <google/protobuf/descriptor.h>

#include <lua.hpp>

#include "script/modules/pb/PbState.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

void PushDefaultValue(lua_State* L, const pb::FieldDescriptor* field, const PbOptions& options) {
    // cpp_type() gives the element type of a repeated field, so without this test a list would get
    // a scalar default.
    if (field->is_repeated()) {
        lua_pushnil(L);
        return;
    }
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            lua_pushnumber(L, field->default_value_int32());
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            lua_pushnumber(L, field->default_value_uint32());
            break;
        case pb::FieldDescriptor::CPPTYPE_INT64:
            // A Lua number that is a double is exact only up to 2^53, so 64-bit values follow the
            // chosen mode.
            PushInt64(L, field->default_value_int64(), options.int64Mode);
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            PushUInt64(L, field->default_value_uint64(), options.int64Mode);
            break;
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            lua_pushnumber(L, field->default_value_double());
            break;
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            lua_pushnumber(L, field->default_value_float());
            break;
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            lua_pushboolean(L, field->default_value_bool());
            break;
        case pb::FieldDescriptor::CPPTYPE_ENUM: {
            const pb::EnumValueDescriptor* value = field->default_value_enum();
            if (options.enumAsValue)
                lua_pushnumber(L, value->number());
            else
                lua_pushstring(L, value->name().c_str());
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            const std::string& text = field->default_value_string();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            lua_pushnil(L);
            break;
    }
}

// Leaves one table on the stack. `built` must be an absolute or pseudo-index, because it is used
// again after the stack has grown.
void PushDefaults(lua_State* L, int defaults, int built, const pb::Descriptor* type,
                  const PbOptions& options) {
    const char* name = type->full_name().c_str();
    lua_getfield(L, defaults, name);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_getfield(L, built, name);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_createtable(L, 0, type->field_count());
    for (int i = 0; i < type->field_count(); ++i) {
        const pb::FieldDescriptor* field = type->field(i);
        // containing_oneof() also reports the synthetic oneof of a proto3 `optional` field, so
        // those fields get no entry either.
        if (field->is_repeated() || field->containing_oneof() ||
            field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        PushDefaultValue(L, field, options);
        lua_setfield(L, -2, field->name().c_str());
    }
    // lua_setfield pops the copy and the original stays as the result. Later calls return this
    // same table, so changes made to it persist, as do the options it was built with.
    lua_pushvalue(L, -1);
    lua_setfield(L, built, name);
}

}  // namespace Vorn::Framework::Lua::Pb
