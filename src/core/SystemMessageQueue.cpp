/*
 * Passes messages between threads in arrival order: Offer appends at the back and Poll takes from
 * the front, both under one mutex.
 */
#include "core/SystemMessageQueue.h"

namespace Vorn {

void SystemMessageQueue::Offer(std::shared_ptr<IInternalMessage> internalMessage) {
    std::lock_guard lock(_lock);
    _messageQueue.push_back(std::move(internalMessage));
}

std::shared_ptr<IInternalMessage> SystemMessageQueue::Poll() {
    std::lock_guard lock(_lock);
    if (_messageQueue.empty())
        return nullptr;
    auto message = std::move(_messageQueue.front());
    _messageQueue.pop_front();
    return message;
}

std::int32_t SystemMessageQueue::GetCount() const {
    // The result is a snapshot; another thread may change the count once the lock is released.
    std::lock_guard lock(_lock);
    return static_cast<std::int32_t>(_messageQueue.size());
}

}  // namespace Vorn
