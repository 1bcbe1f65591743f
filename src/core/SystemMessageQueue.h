#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "core/IInternalMessage.h"
#include "core/Singleton.h"

namespace Vorn {

// The locked first-in first-out queue worker threads fill and the main thread
// drains. Any thread.
class SystemMessageQueue : public Singleton<SystemMessageQueue> {
public:
    void Offer(std::shared_ptr<IInternalMessage> internalMessage);
    // The oldest message, or null when the queue is empty.
    std::shared_ptr<IInternalMessage> Poll();
    std::int32_t GetCount() const;

private:
    mutable std::mutex _lock;  // guards _messageQueue, held for one queue operation
    std::deque<std::shared_ptr<IInternalMessage>> _messageQueue;
};

}  // namespace Vorn
