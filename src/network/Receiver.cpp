#include "network/Receiver.h"

namespace Vorn::Framework::Network {

Receiver<>::Receiver() = default;
Receiver<>::~Receiver() = default;

void Receiver<>::Receive(const uint8_t* buffer, int32_t count) {
    // Only this thread writes, so an empty ring buffer stays empty meanwhile:
    // frames that arrive whole need not pass through it.
    if (count > 0 && _buffer.Count() == 0) {
        int32_t used = CutInPlace(buffer, count);
        buffer += used;
        count -= used;
    }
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
