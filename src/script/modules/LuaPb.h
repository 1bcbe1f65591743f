#pragma once

struct lua_State;

// The protocol-buffer module "pb" over libprotobuf descriptors and dynamic
// messages, with lua-protobuf's surface (docs/script-api/modules.md): schema
// loading and reflection, encode/decode of Lua tables, options, hooks,
// defaults, states, and wire-level pack/unpack. Also puts its companions
// pb.slice, pb.buffer, pb.conv, pb.io and protoc into package.preload.
extern "C" int luaopen_pb(lua_State* L);
