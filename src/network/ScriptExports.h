#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn::Framework::Network {

// Registers the sessions, senders and receivers the scripts talk to their server with.
void OpenNetworkScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn::Framework::Network
