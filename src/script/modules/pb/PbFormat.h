#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "script/modules/pb/PbInteger.h"

namespace Vorn::Framework::Lua::Pb {

// The format letters of pb.pack, pb.unpack, buffer:pack and slice:unpack:
//   v varint   d fixed32   q fixed64   s length-delimited bytes   c raw bytes
//   b bool     f float     F double
//   i int32    j sint32    u uint32    x fixed32    y sfixed32    e enum
//   I int64    J sint64    U uint64    X fixed64    Y sfixed64
// Packing only: ( opens a length-delimited part that ) closes.
// Unpacking only: @ gives the position, * moves to an absolute one and
// + by a relative one (both taken from the arguments), c takes its count
// from the arguments.

// Appends the values at stack slots `first`.. to `out` as `format` says.
// Returns the slot after the last value taken.
int PackFormat(lua_State* L, std::string& out, std::string_view format, int first, const char* who);

// Reads values as `format` says from `data`, starting at offset `pos`
// (advanced), never before `lower`; arguments are taken from slot `argument`
// on. Pushes the values and returns their count.
int UnpackFormat(lua_State* L, std::string_view data, std::size_t lower, std::size_t& pos,
                 std::string_view format, int argument, Int64Mode mode, const char* who);

// pb.typefmt: the letter of a field type name ("int32" -> "i"), or the type
// name of a letter ("i" -> "int32"); nullptr when there is none.
const char* TypeFormat(std::string_view name);

}  // namespace Vorn::Framework::Lua::Pb
