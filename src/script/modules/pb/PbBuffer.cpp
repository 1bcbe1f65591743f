#include "script/modules/pb/PbBuffer.h"

#include "script/modules/pb/PbBytes.h"
#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbFormat.h"
#include "script/modules/pb/PbHex.h"
#include "script/modules/pb/PbUserdataModule.h"

namespace Vorn::Framework::Lua::Pb {

namespace {

const char* const BUFFER_TYPE = "pb.Buffer";

std::string& Check(lua_State* L, int index) {
    return *static_cast<std::string*>(luaL_checkudata(L, index, BUFFER_TYPE));
}

// Appends the bytes of every argument from `first` on.
void AppendAll(lua_State* L, std::string& buffer, int first) {
    std::string added;
    for (int i = first; i <= lua_gettop(L); ++i)
        added.append(CheckBytes(L, i, "pb.buffer"));
    buffer.append(added);
}

// buffer.new(...) -> a buffer holding the bytes of the arguments
int New(lua_State* L) {
    return Guard(L, [&] {
        auto* buffer = new (lua_newuserdata(L, sizeof(std::string))) std::string();
        luaL_getmetatable(L, BUFFER_TYPE);
        lua_setmetatable(L, -2);
        lua_insert(L, 1);
        AppendAll(L, *buffer, 2);
        lua_settop(L, 1);
        return 1;
    });
}

// buffer:delete(): frees the bytes; the buffer reads as empty.
int Delete(lua_State* L) {
    Check(L, 1) = std::string();
    return 0;
}

// buffer:reset(...) -> buffer, holding the bytes of the arguments only
int Reset(lua_State* L) {
    std::string& buffer = Check(L, 1);
    return Guard(L, [&] {
        std::string fresh;
        for (int i = 2; i <= lua_gettop(L); ++i)
            fresh.append(CheckBytes(L, i, "buffer:reset"));
        buffer = std::move(fresh);
        lua_settop(L, 1);
        return 1;
    });
}

// buffer:pack(format, ...) -> buffer, with the values appended
int Pack(lua_State* L) {
    std::string& buffer = Check(L, 1);
    std::size_t size = 0;
    const char* format = luaL_checklstring(L, 2, &size);
    return Guard(L, [&] {
        std::string added;
        PackFormat(L, added, std::string_view(format, size), 3, "buffer:pack");
        buffer.append(added);
        lua_settop(L, 1);
        return 1;
    });
}

// buffer:result([i[, j]]) -> the bytes (or part of them) as a string
int Result(lua_State* L) {
    std::string& buffer = Check(L, 1);
    return Guard(L, [&] {
        std::string_view bytes = SubBytes(L, buffer, 2, 3);
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// buffer:tohex([i[, j]]) -> the bytes as hex digits
int ToHexFunction(lua_State* L) {
    std::string& buffer = Check(L, 1);
    return Guard(L, [&] {
        std::string text = ToHex(SubBytes(L, buffer, 2, 3));
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

int Length(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(Check(L, 1).size()));
    return 1;
}

int ToString(lua_State* L) {
    lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
    return 1;
}

int Collect(lua_State* L) {
    using std::string;
    Check(L, 1).~string();
    return 0;
}

const luaL_Reg FUNCTIONS[] = {
    {"new", New},       {"delete", Delete},       {"reset", Reset},   {"pack", Pack},
    {"result", Result}, {"tohex", ToHexFunction}, {nullptr, nullptr},
};

}  // namespace

int OpenBuffer(lua_State* L) {
    return OpenUserdataModule(L, BUFFER_TYPE, Length, ToString, Collect, FUNCTIONS);
}

std::string* TestBuffer(lua_State* L, int index) {
    return static_cast<std::string*>(luaL_testudata(L, index, BUFFER_TYPE));
}

}  // namespace Vorn::Framework::Lua::Pb
