#pragma once

#include <string_view>

namespace google::protobuf {
class Descriptor;
}

namespace Vorn::Framework::Lua::Pb {

// Whether the wire bytes of a `type` message hold messages (or groups) nested
// deeper than `limit` levels below the top one. Used to tell a too-deep
// message from a malformed one once a parse has failed; reads no deeper than
// limit + 1 levels.
bool NestsDeeperThan(std::string_view bytes, const google::protobuf::Descriptor* type, int limit);

}  // namespace Vorn::Framework::Lua::Pb
