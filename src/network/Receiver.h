#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Delegate.h"
#include "base/WalkSafeList.h"
#include "network/LoopByteBuffer.h"

namespace Vorn::Framework::Network {

template <class... T>
class Receiver;

// The decoding half of a session: the receive loop appends socket bytes and the
// decoder cuts complete frames out of them on that same thread; the typed
// receivers below queue the messages and hand them to listeners on the main thread.
//
// The queue is bounded, in messages and in the bytes of their frames' bodies. A
// decoder cuts no further frame while the queue is full: the rest stays in the
// ring buffer and the receive loop stops reading the socket (WaitForRoom), so the
// peer's sends block in TCP's own flow control. The queue may pass its byte
// limit by the one frame that was cut while it had room, so a frame larger than
// the limit still goes through. Update hands out at most MaxMessagesPerUpdate
// messages per call, so a pump always ends however fast messages arrive.
template <>
class Receiver<> {
public:
    static constexpr int32_t RECEIVE_BUFFER_CAPACITY = 4096;
    static constexpr int64_t DEFAULT_MAX_QUEUED_BYTES = 32 * 1024 * 1024;
    static constexpr int32_t DEFAULT_MAX_QUEUED_MESSAGES = 65536;
    static constexpr int32_t DEFAULT_MAX_MESSAGES_PER_UPDATE = 4096;

    Receiver();
    virtual ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Receive loop: appends the first count bytes and decodes every complete frame
    // the queue has room for.
    // A decoder failure propagates; the session takes it as the connection's end.
    void Receive(const uint8_t* buffer, int32_t count);
    // Receive loop: waits until the queue has room or the time has passed; true
    // when it has room. With room, first decodes what an earlier pass left
    // buffered when the queue was full.
    bool WaitForRoom(std::chrono::milliseconds timeout);
    // Main thread: hands the queued messages to the listeners.
    virtual void Update() = 0;
    // Main thread: as Update, handing out no more than `messages`. A session
    // passes those queued when its pump began, so an answer that arrives while
    // the pump runs (to what its callbacks sent) waits for the next frame
    // however quickly the server gave it.
    void UpdateUpTo(int32_t messages);
    // Receive loop, before the first byte of a new connection: drops the bytes and
    // the half-read frame an earlier connection left. Decoders that keep a state of
    // their own override it and call this one.
    virtual void ResetForConnection();

    // Limits, any thread; a value below 1 counts as 1.
    int64_t MaxQueuedBytes() const { return _maxQueuedBytes.load(); }
    void SetMaxQueuedBytes(int64_t value) { _maxQueuedBytes.store(value); }
    int32_t MaxQueuedMessages() const { return _maxQueuedMessages.load(); }
    void SetMaxQueuedMessages(int32_t value) { _maxQueuedMessages.store(value); }
    int32_t MaxMessagesPerUpdate() const { return _maxMessagesPerUpdate.load(); }
    void SetMaxMessagesPerUpdate(int32_t value) { _maxMessagesPerUpdate.store(value); }

    // What waits for the listeners, any thread.
    int64_t QueuedBytes() const { return _queuedBytes.load(); }
    // Whether the queue is at a limit, so the receive loop reads no more; any thread.
    bool Full() const { return !RoomFor(0, 0); }
    int32_t QueuedMessages() const { return _queuedMessages.load(); }

protected:
    // Receive loop: decodes what _receiveBuffer holds.
    virtual void OnReceive() = 0;
    // Receive loop, while the ring buffer holds nothing: decodes what it can
    // straight from the received bytes, as OnReceive would, and returns how many
    // it used; the rest is buffered. Decoders that do not return 0.
    virtual int32_t CutInPlace(const uint8_t* bytes, int32_t count) {
        (void)bytes;
        (void)count;
        return 0;
    }

    // Decoders, before cutting a frame: whether the queue, with the messages and
    // bytes this pass has cut but not yet queued, has room for one more. A refusal
    // marks the pass as held back: it left a frame in the ring buffer.
    // Inline: a decoder asks once per frame.
    bool HasRoom(int32_t pendingMessages, int64_t pendingBytes) {
        bool room = RoomFor(pendingMessages, pendingBytes);
        if (!room)
            _heldBack = true;
        return room;
    }
    // Under the queue lock: the queue gained or lost messages.
    void Queued(int32_t messages, int64_t bytes);
    void Taken(int32_t messages, int64_t bytes);
    int32_t UpdateBudget() const {
        return std::min(std::max(1, _maxMessagesPerUpdate.load()), _updateLimit);
    }

    Core::LoopByteBuffer _buffer{RECEIVE_BUFFER_CAPACITY};
    Core::IByteBufferReader& _receiveBuffer = _buffer;

private:
    bool RoomFor(int32_t pendingMessages, int64_t pendingBytes) const {
        int64_t messages = int64_t{_queuedMessages.load()} + pendingMessages;
        int64_t bytes = _queuedBytes.load() + pendingBytes;
        return messages < std::max(1, _maxQueuedMessages.load()) &&
               bytes < std::max<int64_t>(1, _maxQueuedBytes.load());
    }

    // Receive loop only: the last decoding pass stopped at a full queue.
    bool _heldBack = false;
    std::atomic<int64_t> _maxQueuedBytes{DEFAULT_MAX_QUEUED_BYTES};
    std::atomic<int32_t> _maxQueuedMessages{DEFAULT_MAX_QUEUED_MESSAGES};
    std::atomic<int32_t> _maxMessagesPerUpdate{DEFAULT_MAX_MESSAGES_PER_UPDATE};
    int32_t _updateLimit = std::numeric_limits<int32_t>::max();  // main thread, see UpdateUpTo
    std::atomic<int64_t> _queuedBytes{0};
    std::atomic<int32_t> _queuedMessages{0};
    std::mutex _roomLock;  // pairs with _roomChanged
    std::condition_variable _roomChanged;
};

// Messages of one value. Listeners are added and removed on the main thread only.
template <class T0>
class Receiver<T0> : public Receiver<> {
public:
    using Listener = Delegate<void(const T0&)>;

    // Appends a listener (the same one twice is called twice).
    void AddOnReceived(const Listener& listener) { _ListAction.Add(listener); }
    // Removes the first entry equal to the listener.
    void RemoveOnReceived(const Listener& listener) { _ListAction.RemoveFirst(listener); }
    // The listeners as one: the only one, or one that calls those there are now
    // in order (empty without listeners). It does not refer to the receiver.
    Listener OnReceived() const {
        std::vector<Listener> listeners = _ListAction.Snapshot();
        if (listeners.size() <= 1)
            return listeners.empty() ? Listener() : listeners.front();
        return Listener::FromCallable([listeners](const T0& message) {
            for (const auto& listener : listeners)
                listener(message);
        });
    }
    // Replaces every listener with this one (none for an empty one).
    void SetOnReceived(const Listener& listener) {
        _ListAction.Clear();
        if (listener)
            _ListAction.Add(listener);
    }

    // Delivers queued messages, oldest first and at most MaxMessagesPerUpdate of
    // them, to every listener in the order they were added. Without listeners
    // messages stay queued. A listener's exception ends the pass: that message is
    // gone, later ones wait for the next.
    void Update() override {
        int32_t budget = UpdateBudget();
        // The count is read without the lock: a pump with nothing queued costs
        // one load.
        while (budget > 0 && !_ListAction.Empty() &&
               _queueCount.load(std::memory_order_acquire) > 0) {
            // A batch is taken under one lock; what the pass does not deliver goes
            // back to the queue's front.
            Batch batch(*this, budget);
            if (batch.messages.empty())
                return;
            budget -= static_cast<int32_t>(batch.messages.size());
            while (batch.next < batch.messages.size() && !_ListAction.Empty()) {
                const T0& message = batch.messages[batch.next++];
                _ListAction.Walk([&](const Listener& listener) { listener(message); });
            }
        }
    }

protected:
    // Receive loop: appends one message whose frame carried `bytes` bytes.
    void Enqueue(T0 message, int64_t bytes) {
        std::lock_guard lock(_QueueLock);
        _Queue0.push_back(std::move(message));
        _queueBytes.push_back(bytes);
        Queued(1, bytes);
        _queueCount.store(_Queue0.size(), std::memory_order_release);
    }
    // Receive loop: appends messages (with their frames' sizes) in order under one
    // lock and empties both lists.
    void Enqueue(std::deque<T0>& messages, std::deque<int64_t>& bytes) {
        if (messages.empty())
            return;
        int64_t total = 0;
        for (int64_t b : bytes)
            total += b;
        std::lock_guard lock(_QueueLock);
        Queued(static_cast<int32_t>(messages.size()), total);
        if (_Queue0.empty()) {
            _Queue0.swap(messages);
            _queueBytes.swap(bytes);
        } else {
            for (auto& message : messages)
                _Queue0.push_back(std::move(message));
            _queueBytes.insert(_queueBytes.end(), bytes.begin(), bytes.end());
        }
        messages.clear();
        bytes.clear();
        _queueCount.store(_Queue0.size(), std::memory_order_release);
    }

    WalkSafeList<Listener> _ListAction;
    std::deque<T0> _Queue0;
    std::mutex _QueueLock;                    // guards _Queue0 and _queueBytes
    std::atomic<std::size_t> _queueCount{0};  // _Queue0's size, written under _QueueLock

private:
    struct Batch {
        Batch(Receiver& receiver, int32_t most) : receiver(receiver) {
            std::lock_guard lock(receiver._QueueLock);
            auto& queue = receiver._Queue0;
            std::size_t count = std::min(queue.size(), static_cast<std::size_t>(most));
            if (count == queue.size()) {
                messages.swap(queue);
                sizes.swap(receiver._queueBytes);
            } else {
                messages.assign(std::make_move_iterator(queue.begin()),
                                std::make_move_iterator(queue.begin() + count));
                queue.erase(queue.begin(), queue.begin() + count);
                sizes.assign(receiver._queueBytes.begin(), receiver._queueBytes.begin() + count);
                receiver._queueBytes.erase(receiver._queueBytes.begin(),
                                           receiver._queueBytes.begin() + count);
            }
            receiver._queueCount.store(queue.size(), std::memory_order_release);
        }
        ~Batch() {
            std::lock_guard lock(receiver._QueueLock);
            int64_t delivered = 0;
            for (std::size_t i = 0; i < next; ++i)
                delivered += sizes[i];
            receiver.Taken(static_cast<int32_t>(next), delivered);
            if (next == messages.size())
                return;
            receiver._Queue0.insert(receiver._Queue0.begin(),
                                    std::make_move_iterator(messages.begin() + next),
                                    std::make_move_iterator(messages.end()));
            receiver._queueBytes.insert(receiver._queueBytes.begin(), sizes.begin() + next,
                                        sizes.end());
            receiver._queueCount.store(receiver._Queue0.size(), std::memory_order_release);
        }
        Receiver& receiver;
        std::deque<T0> messages;
        std::deque<int64_t> sizes;
        std::size_t next = 0;  // the first message not yet handed out
    };

    std::deque<int64_t> _queueBytes;  // the frame size of each queued message
};

// Messages of two values, stored side by side and taken together.
template <class T0, class T1>
class Receiver<T0, T1> : public Receiver<> {
public:
    using Listener = Delegate<void(const T0&, const T1&)>;

    void AddOnReceived(const Listener& listener) { _ListAction.Add(listener); }
    void RemoveOnReceived(const Listener& listener) { _ListAction.RemoveFirst(listener); }

    // As Receiver<T0>::Update, at most MaxMessagesPerUpdate messages a call.
    void Update() override {
        T0 p0;
        T1 p1;
        for (int32_t budget = UpdateBudget(); budget > 0 && !_ListAction.Empty() && Take(p0, p1);
             --budget) {
            _ListAction.Walk([&](const Listener& listener) {
                listener(p0, p1);
                DoDispach(p0, p1);
            });
        }
    }

protected:
    // Called after each listener call with the same values.
    virtual void DoDispach(const T0& p0, const T1& p1) {
        (void)p0;
        (void)p1;
    }

    // Counts toward the message limit only.
    void Enqueue(T0 p0, T1 p1) {
        std::lock_guard lock(_QueueLock);
        _Queue0.push_back(std::move(p0));
        _Queue1.push_back(std::move(p1));
        Queued(1, 0);
    }

    WalkSafeList<Listener> _ListAction;
    std::deque<T0> _Queue0;
    std::deque<T1> _Queue1;
    std::mutex _QueueLock;  // guards both queues

private:
    bool Take(T0& p0, T1& p1) {
        std::lock_guard lock(_QueueLock);
        if (_Queue0.empty())
            return false;
        p0 = std::move(_Queue0.front());
        p1 = std::move(_Queue1.front());
        _Queue0.pop_front();
        _Queue1.pop_front();
        Taken(1, 0);
        return true;
    }
};

// Messages of three values, stored side by side and taken together.
template <class T0, class T1, class T2>
class Receiver<T0, T1, T2> : public Receiver<> {
public:
    using Listener = Delegate<void(const T0&, const T1&, const T2&)>;

    void AddOnReceived(const Listener& listener) { _ListAction.Add(listener); }
    void RemoveOnReceived(const Listener& listener) { _ListAction.RemoveFirst(listener); }

    // As Receiver<T0>::Update, at most MaxMessagesPerUpdate messages a call.
    void Update() override {
        T0 p0;
        T1 p1;
        T2 p2;
        for (int32_t budget = UpdateBudget();
             budget > 0 && !_ListAction.Empty() && Take(p0, p1, p2); --budget)
            _ListAction.Walk([&](const Listener& listener) { listener(p0, p1, p2); });
    }

protected:
    // Counts toward the message limit only.
    void Enqueue(T0 p0, T1 p1, T2 p2) {
        std::lock_guard lock(_QueueLock);
        _Queue0.push_back(std::move(p0));
        _Queue1.push_back(std::move(p1));
        _Queue2.push_back(std::move(p2));
        Queued(1, 0);
    }

    WalkSafeList<Listener> _ListAction;
    std::deque<T0> _Queue0;
    std::deque<T1> _Queue1;
    std::deque<T2> _Queue2;
    std::mutex _QueueLock;  // guards the three queues

private:
    bool Take(T0& p0, T1& p1, T2& p2) {
        std::lock_guard lock(_QueueLock);
        if (_Queue0.empty())
            return false;
        p0 = std::move(_Queue0.front());
        p1 = std::move(_Queue1.front());
        p2 = std::move(_Queue2.front());
        _Queue0.pop_front();
        _Queue1.pop_front();
        _Queue2.pop_front();
        Taken(1, 0);
        return true;
    }
};

}  // namespace Vorn::Framework::Network
