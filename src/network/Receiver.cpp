#include "network/Receiver.h"

namespace Vorn::Framework::Network {

Receiver<>::Receiver() = default;
Receiver<>::~Receiver() = default;

void Receiver<>::Receive(const uint8_t* buffer, int32_t count) {
    _buffer.WriteBytes(buffer, 0, count);
    OnReceive();
}

bool Receiver<>::WaitForRoom(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(_roomLock);
        if (!_roomChanged.wait_for(lock, timeout, [this] { return RoomFor(0, 0); }))
            return false;
    }
    // Frames a full queue left in the ring buffer are cut before more is read
    // (an empty body may be due with no byte left to read). Whether that pass
    // was held back decides, not the queue as it is afterwards: the main thread
    // may empty it meanwhile, and a read would then block with whole frames
    // still uncut.
    _heldBack = false;
    OnReceive();
    return !_heldBack;
}

void Receiver<>::UpdateUpTo(int32_t messages) {
    if (messages <= 0)
        return;
    // Lifted again however the pass ends (a listener may throw).
    struct LimitScope {
        int32_t& limit;
        ~LimitScope() { limit = std::numeric_limits<int32_t>::max(); }
    } scope{_updateLimit};
    _updateLimit = messages;
    Update();
}

void Receiver<>::ResetForConnection() {
    _buffer.Reset();
}

bool Receiver<>::HasRoom(int32_t pendingMessages, int64_t pendingBytes) {
    bool room = RoomFor(pendingMessages, pendingBytes);
    if (!room)
        _heldBack = true;
    return room;
}

bool Receiver<>::RoomFor(int32_t pendingMessages, int64_t pendingBytes) const {
    int64_t messages = int64_t{_queuedMessages.load()} + pendingMessages;
    int64_t bytes = _queuedBytes.load() + pendingBytes;
    return messages < std::max(1, _maxQueuedMessages.load()) &&
           bytes < std::max<int64_t>(1, _maxQueuedBytes.load());
}

void Receiver<>::Queued(int32_t messages, int64_t bytes) {
    _queuedMessages.fetch_add(messages);
    _queuedBytes.fetch_add(bytes);
}

void Receiver<>::Taken(int32_t messages, int64_t bytes) {
    if (messages == 0)
        return;
    {
        // Under the lock, so a receive loop between its check and its wait sees it.
        std::lock_guard lock(_roomLock);
        _queuedMessages.fetch_sub(messages);
        _queuedBytes.fetch_sub(bytes);
    }
    _roomChanged.notify_all();
}

}  // namespace Vorn::Framework::Network
