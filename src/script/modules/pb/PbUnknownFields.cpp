/*
 * Carries unknown protobuf fields from a decoded Lua table to its later encoding, as serialized
 * bytes in a registry table keyed by the decoded table itself.
 */
#include "script/modules/pb/PbUnknownFields.h"

#include <google/protobuf/unknown_field_set.h>

#include <lua.hpp>

#include <string>

namespace Vorn::Framework::Lua::Pb {

namespace {

char g_unknownKey;

// Leaves the side table on the stack, creating and registering it on first use.
void PushKept(lua_State* L) {
    lua_pushlightuserdata(L, &g_unknownKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &g_unknownKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void KeepUnknownFields(lua_State* L, int table, const google::protobuf::UnknownFieldSet& fields) {
    if (fields.empty())
        return;
    // PushKept moves the top of the stack, so a relative index is fixed first: with 5 values, -1
    // becomes 5.
    table = table < 0 ? lua_gettop(L) + table + 1 : table;
    std::string bytes;
    fields.SerializeToString(&bytes);
    PushKept(L);
    lua_pushvalue(L, table);
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void RestoreUnknownFields(lua_State* L, int table, google::protobuf::UnknownFieldSet* fields) {
    table = table < 0 ? lua_gettop(L) + table + 1 : table;
    PushKept(L);
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    std::size_t size = 0;
    // A table with nothing kept gives nil, for which lua_tolstring returns null, so the fields
    // stay untouched.
    if (const char* bytes = lua_tolstring(L, -1, &size)) {
        google::protobuf::UnknownFieldSet kept;
        if (kept.ParseFromArray(bytes, static_cast<int>(size)))
            fields->MergeFrom(kept);
    }
    lua_pop(L, 2);
}

}  // namespace Vorn::Framework::Lua::Pb
