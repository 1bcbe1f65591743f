#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/script/LuaByteReceiver.h"

namespace NetworkTest {

// A script receiver fed by hand, as the receive loop feeds it, keeping the
// bodies its listener got.
struct FedReceiver {
    Vorn::Framework::Network::Lua::LuaByteReceiver receiver;
    std::vector<std::string> bodies;

    void Listen() {
        receiver.Listen(Vorn::Framework::Network::Lua::LuaByteReceiver::Listener::FromCallable(
            [this](const std::string& body) { bodies.push_back(body); }));
    }
    void Feed(const std::string& bytes) {
        receiver.Receive(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size()));
    }
};

}  // namespace NetworkTest
