#pragma once

#include <string>
#include <string_view>

namespace Vorn::Framework::Lua::Pb {

// pb.tohex: two upper-case digits per byte, separated by spaces ("08 96 01").
std::string ToHex(std::string_view bytes);
// pb.fromhex: pairs of hex digits, either case, spaces and line breaks ignored;
// throws PbError on any other character or an odd digit.
std::string FromHex(std::string_view text);

}  // namespace Vorn::Framework::Lua::Pb
