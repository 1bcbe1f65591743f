#pragma once

#include <string>

struct lua_State;

namespace Vorn::Framework::Lua::Pb {

// pb.io: whole-file binary reads and writes for schema and message files on
// the host's disk (paths as io.open takes them). Opener of require('pb.io').
int OpenIo(lua_State* L);

// The whole of the file at `path`; false (errno set) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace Vorn::Framework::Lua::Pb
