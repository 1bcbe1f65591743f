#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binding/ScriptFileService.h"

struct lua_State;

namespace Vorn::Framework::Lua {

// The binding's script-file service over the virtual file system: finds a
// module along the search patterns (outer package first, then inner) and reads
// it. The host makes one and hands it to its state. Main thread only.
class LuaLoader : public Vorn::Script::Binding::ScriptFileService {
public:
    // The content of the file found for `fileName`, or absent.
    std::optional<std::vector<char>> ReadFile(const std::string& fileName) const override;
    std::optional<std::string> FindFile(const std::string& fileName) const override {
        return _FindFile(fileName);
    }

    // The virtual path for `fileName`: "" for an empty name, a rooted name as it
    // is (with ".lua"), else the first pattern whose file exists; absent for none.
    std::optional<std::string> _FindFile(const std::string& fileName) const;

    // The loader placed in package.loaders: require(name) looks for the module
    // through the state's file service and returns the compiled chunk, or the
    // not-found text for require's message.
    static int Loader(lua_State* L);
    // loadfile(name) and dofile(name) over the file service: `name` is found
    // as the service finds any script (a module path or a rooted path), never
    // on the host's disk. loadfile answers nil and the not-found text for a
    // missing file, as Lua's does for an unreadable one.
    static int LoadFile(lua_State* L);
    static int DoFile(lua_State* L);

protected:
    bool FileExists(const std::string& path) const override;
    std::optional<std::vector<char>> ReadPath(const std::string& path) const override;
};

}  // namespace Vorn::Framework::Lua
