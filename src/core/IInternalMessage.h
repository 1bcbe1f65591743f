#pragma once

#include <cstdint>

namespace Vorn {

// A message from a worker thread to the main thread.
class IInternalMessage {
public:
    virtual ~IInternalMessage() = default;
    virtual std::int32_t GetMessageId() const = 0;
};

}  // namespace Vorn
