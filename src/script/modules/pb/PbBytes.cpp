/*
 * Turns Lua arguments into byte views and positions for the pb modules. CheckBytes is the throwing
 * form of TestBytes, and SubBytes reads both of its bounds through OptInteger. Bad arguments leave
 * as PbError exceptions.
 */
#include "script/modules/pb/PbBytes.h"

#include <string>

#include "script/modules/pb/PbBuffer.h"
#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbSlice.h"

namespace Vorn::Framework::Lua::Pb {

std::optional<std::string_view> TestBytes(lua_State* L, int index) {
    // Tests the exact type because lua_isstring also accepts numbers, which lua_tolstring would
    // then turn into strings in place.
    if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, index, &size);
        return std::string_view(bytes, size);
    }
    if (const std::string* buffer = TestBuffer(L, index))
        return std::string_view(*buffer);
    return TestSlice(L, index);
}

std::string_view CheckBytes(lua_State* L, int index, const char* who) {
    std::optional<std::string_view> bytes = TestBytes(L, index);
    if (!bytes)
        throw PbError(std::string(who) + ": string, pb.slice or pb.buffer expected, got " +
                      luaL_typename(L, index));
    return *bytes;
}

long OptInteger(lua_State* L, int index, long fallback, const char* who) {
    if (lua_isnoneornil(L, index))
        return fallback;
    if (lua_type(L, index) != LUA_TNUMBER)
        throw PbError(std::string(who) + ": number expected, got " + luaL_typename(L, index));
    // The cast drops the fraction, so 2.9 becomes 2.
    return static_cast<long>(lua_tonumber(L, index));
}

std::string_view SubBytes(lua_State* L, std::string_view data, int iIndex, int jIndex) {
    auto size = static_cast<long>(data.size());
    long i = OptInteger(L, iIndex, 1, "position");
    long j = OptInteger(L, jIndex, -1, "position");
    // With 5 bytes, positions -3 and -1 become 3 and 5, which ends as substr(2, 3).
    if (i < 0)
        i += size + 1;
    if (j < 0)
        j += size + 1;
    if (i < 1)
        i = 1;
    if (j > size)
        j = size;
    // Also covers empty data and a start past the end, so substr never gets an offset beyond the
    // size.
    if (i > j)
        return {};
    return data.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

}  // namespace Vorn::Framework::Lua::Pb
