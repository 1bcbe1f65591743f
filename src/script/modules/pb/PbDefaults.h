#pragma once

struct lua_State;

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
}  // namespace google::protobuf

namespace Vorn::Framework::Lua::Pb {

struct PbOptions;

// Pushes a field's default value (its declared default, else zero, false, ""
// or the enum's first value), or nil for repeated and message fields.
void PushDefaultValue(lua_State* L, const google::protobuf::FieldDescriptor* field,
                      const PbOptions& options);

// Pushes the defaults table of `type` (pb.defaults; decode copies it into
// the fields a message lacks under use_default_values): the script's own from
// the state's table at `defaults`, else the one built from the descriptor
// (kept in the table at `built`): the default of every singular scalar field
// without presence of its own (none in a oneof).
void PushDefaults(lua_State* L, int defaults, int built, const google::protobuf::Descriptor* type,
                  const PbOptions& options);

}  // namespace Vorn::Framework::Lua::Pb
