#pragma once

struct lua_State;

namespace Vorn::Framework::Lua::Pb {

// pb.conv: the value conversions of the wire format, for scripts reading
// wire values by hand (zig-zag, int32 sign, float and double bits).
// Opener of require('pb.conv').
int OpenConv(lua_State* L);

}  // namespace Vorn::Framework::Lua::Pb
