/*
 * Gives scripts raw byte access to disk files and the standard streams. Each script function runs
 * inside Guard, so a wrong argument becomes a script error, while a file that can't be opened
 * comes back as nil and a message. ReadWholeFile does the disk reading for Read and can be called
 * from C++ as well.
 */
#include "script/modules/pb/PbIo.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/DiskChanges.h"
#include "script/modules/pb/PbBytes.h"
#include "script/modules/pb/PbError.h"

namespace Vorn::Framework::Lua::Pb {

namespace {

// Returns 2, so a body that returns this result hands both nil and the message to the script.
int Failure(lua_State* L, const std::string& path) {
    lua_pushnil(L);
    std::string text = path + ": " + std::strerror(errno);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}

// io.read([path]) -> the file's bytes (standard input without a path) | nil, message
int Read(lua_State* L) {
    return Guard(L, [&] {
        std::string bytes;
        // An explicit nil counts as no path. Standard input is read to its end, so the call waits
        // until the input closes.
        if (lua_isnoneornil(L, 1)) {
            bytes.assign(std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>());
        } else {
            if (lua_type(L, 1) != LUA_TSTRING)
                throw PbError("pb.io.read: path expected");
            std::string path = lua_tostring(L, 1);
            if (!ReadWholeFile(path, bytes))
                return Failure(L, path);
        }
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// io.write(...) -> true: the arguments' bytes on standard output
int Write(lua_State* L) {
    return Guard(L, [&] {
        for (int i = 1; i <= lua_gettop(L); ++i) {
            std::string_view bytes = CheckBytes(L, i, "pb.io.write");
            std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::cout.flush();
        lua_pushboolean(L, 1);
        return 1;
    });
}

// io.dump(path, ...) -> true | nil, message: the arguments' bytes as the whole file
int Dump(lua_State* L) {
    return Guard(L, [&] {
        if (lua_type(L, 1) != LUA_TSTRING)
            throw PbError("pb.io.dump: path expected");
        std::string path = lua_tostring(L, 1);
        // The arguments are checked and gathered before the file is opened, because opening
        // truncates it; a bad argument leaves the old content in place.
        std::string bytes;
        for (int i = 2; i <= lua_gettop(L); ++i)
            bytes.append(CheckBytes(L, i, "pb.io.dump"));
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return Failure(L, path);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing writes out what is still buffered, so a late failure shows in the stream state
        // tested below.
        file.close();
        // Called before the result is checked, since the file on disk was already truncated even
        // if the write failed.
        DiskChanges::Note();
        if (!file)
            return Failure(L, path);
        lua_pushboolean(L, 1);
        return 1;
    });
}

const luaL_Reg FUNCTIONS[] = {
    {"read", Read},
    {"write", Write},
    {"dump", Dump},
    {nullptr, nullptr},
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // Binary mode keeps line ends as they are on platforms that would translate them.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

int OpenIo(lua_State* L) {
    lua_newtable(L);
    // With a null name, luaL_register fills the table on top of the stack instead of creating a
    // global one.
    luaL_register(L, nullptr, FUNCTIONS);
    return 1;
}

}  // namespace Vorn::Framework::Lua::Pb
