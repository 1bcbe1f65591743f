#pragma once

struct lua_State;

namespace Vorn::Framework::Lua::Pb {

// protoc: compiles .proto text in memory with libprotobuf's parser. Imports
// resolve to the files pb already loaded, the files this compiler compiled
// before, protobuf's own well-known files (google/protobuf/*.proto), then the
// compiler's search paths on the host's disk. Opener of require('protoc');
// the module is itself a compiler, and protoc.new() makes more.
int OpenProtoc(lua_State* L);

}  // namespace Vorn::Framework::Lua::Pb
