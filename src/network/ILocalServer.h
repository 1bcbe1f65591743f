#pragma once

#include <cstdint>

namespace Vorn::Framework::Network {

// A server in this process that the game talks to over loopback (the
// development server of `vorn run`). It tells NetworkManager what it still has
// to do, so a run on the virtual clock can wait for its answers before the
// next frame. Both calls from any thread.
class ILocalServer {
public:
    virtual ~ILocalServer() = default;
    // Whether it has work taken up or waiting: a connection to accept, bytes to
    // read, answers being made or due on its clock.
    virtual bool HasExchangeInFlight() const = 0;
    // Grows each time it takes up work or sets it down.
    virtual uint64_t ExchangeProgress() const = 0;
};

}  // namespace Vorn::Framework::Network
