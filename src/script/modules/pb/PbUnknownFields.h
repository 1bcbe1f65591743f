#pragma once

struct lua_State;

namespace google::protobuf {
class UnknownFieldSet;
}

namespace Vorn::Framework::Lua::Pb {

// The fields a decode did not know, kept beside the table it made (in a
// weak-keyed registry table, so scripts never see them among the fields and
// they go when the table goes); encoding that table again writes them back.
void KeepUnknownFields(lua_State* L, int table, const google::protobuf::UnknownFieldSet& fields);
void RestoreUnknownFields(lua_State* L, int table, google::protobuf::UnknownFieldSet* fields);

}  // namespace Vorn::Framework::Lua::Pb
