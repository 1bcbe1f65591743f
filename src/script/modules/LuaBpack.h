#pragma once

struct lua_State;

// The binary pack module "libluabpack": pack(format, ...) -> bytes and
// unpack(bytes, format[, init]) -> next index, values... with the usual
// letters (c b h H i I l L f d n z p P a A), repeat counts and the byte-order
// marks < > =.
extern "C" int luaopen_libluabpack(lua_State* L);
