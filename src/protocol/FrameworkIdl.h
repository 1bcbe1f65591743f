#pragma once

#include <string_view>

// The text of protocol/game.thrift, built into the program so that a game's
// own .thrift files can be read and generated without a build tree.
namespace GameNetwork::Message {

std::string_view FrameworkIdlText();

}  // namespace GameNetwork::Message
