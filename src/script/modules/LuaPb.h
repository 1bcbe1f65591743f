#pragma once

struct lua_State;

// The protocol-buffer module "pb" over libprotobuf descriptors:
// pb.load(FileDescriptorSet bytes) -> true | false, error; pb.encode(type,
// table) -> bytes; pb.decode(type, bytes) -> table; pb.type(name); pb.types();
// pb.clear(). Messages are Lua tables keyed by field name; enums decode to
// their names; 64-bit integers beyond 2^53 decode to decimal strings.
extern "C" int luaopen_pb(lua_State* L);
