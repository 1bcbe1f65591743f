#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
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
template <>
class Receiver<> {
public:
    static constexpr int32_t RECEIVE_BUFFER_CAPACITY = 4096;

    Receiver();
    virtual ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Receive loop: appends the first count bytes and decodes every complete frame.
    // A decoder failure propagates; the session takes it as the connection's end.
    void Receive(const uint8_t* buffer, int32_t count);
    // Main thread: hands the queued messages to the listeners.
    virtual void Update() = 0;
    // Receive loop, before the first byte of a new connection: drops the bytes and
    // the half-read frame an earlier connection left. Decoders that keep a state of
    // their own override it and call this one.
    virtual void ResetForConnection();

protected:
    // Receive loop: decodes what _receiveBuffer holds.
    virtual void OnReceive() = 0;

    Core::LoopByteBuffer _buffer{RECEIVE_BUFFER_CAPACITY};
    Core::IByteBufferReader& _receiveBuffer = _buffer;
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

    // Delivers every queued message, oldest first, to every listener in the order
    // they were added. Without listeners messages stay queued. A listener's
    // exception ends the pass: that message is gone, later ones wait for the next.
    void Update() override {
        // The count is read without the lock: a pump with nothing queued costs
        // one load.
        while (!_ListAction.Empty() && _queueCount.load(std::memory_order_acquire) > 0) {
            // The queue is taken whole under one lock; what the pass does not
            // deliver goes back to its front.
            Batch batch(*this);
            if (batch.messages.empty())
                return;
            while (batch.next < batch.messages.size() && !_ListAction.Empty()) {
                const T0& message = batch.messages[batch.next++];
                _ListAction.Walk([&](const Listener& listener) { listener(message); });
            }
        }
    }

protected:
    // Receive loop: appends one message.
    void Enqueue(T0 message) {
        std::lock_guard lock(_QueueLock);
        _Queue0.push_back(std::move(message));
        _queueCount.store(_Queue0.size(), std::memory_order_release);
    }
    // Receive loop: appends messages in order under one lock and empties `messages`.
    void Enqueue(std::deque<T0>& messages) {
        if (messages.empty())
            return;
        std::lock_guard lock(_QueueLock);
        if (_Queue0.empty()) {
            _Queue0.swap(messages);
        } else {
            for (auto& message : messages)
                _Queue0.push_back(std::move(message));
            messages.clear();
        }
        _queueCount.store(_Queue0.size(), std::memory_order_release);
    }

    WalkSafeList<Listener> _ListAction;
    std::deque<T0> _Queue0;
    std::mutex _QueueLock;                    // guards _Queue0
    std::atomic<std::size_t> _queueCount{0};  // _Queue0's size, written under _QueueLock

private:
    struct Batch {
        explicit Batch(Receiver& receiver) : receiver(receiver) {
            std::lock_guard lock(receiver._QueueLock);
            messages.swap(receiver._Queue0);
            receiver._queueCount.store(0, std::memory_order_release);
        }
        ~Batch() {
            if (next == messages.size())
                return;
            std::lock_guard lock(receiver._QueueLock);
            receiver._Queue0.insert(receiver._Queue0.begin(),
                                    std::make_move_iterator(messages.begin() + next),
                                    std::make_move_iterator(messages.end()));
            receiver._queueCount.store(receiver._Queue0.size(), std::memory_order_release);
        }
        Receiver& receiver;
        std::deque<T0> messages;
        std::size_t next = 0;  // the first message not yet handed out
    };
};

// Messages of two values, stored side by side and taken together.
template <class T0, class T1>
class Receiver<T0, T1> : public Receiver<> {
public:
    using Listener = Delegate<void(const T0&, const T1&)>;

    void AddOnReceived(const Listener& listener) { _ListAction.Add(listener); }
    void RemoveOnReceived(const Listener& listener) { _ListAction.RemoveFirst(listener); }

    void Update() override {
        T0 p0;
        T1 p1;
        while (!_ListAction.Empty() && Take(p0, p1)) {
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

    void Enqueue(T0 p0, T1 p1) {
        std::lock_guard lock(_QueueLock);
        _Queue0.push_back(std::move(p0));
        _Queue1.push_back(std::move(p1));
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

    void Update() override {
        T0 p0;
        T1 p1;
        T2 p2;
        while (!_ListAction.Empty() && Take(p0, p1, p2))
            _ListAction.Walk([&](const Listener& listener) { listener(p0, p1, p2); });
    }

protected:
    void Enqueue(T0 p0, T1 p1, T2 p2) {
        std::lock_guard lock(_QueueLock);
        _Queue0.push_back(std::move(p0));
        _Queue1.push_back(std::move(p1));
        _Queue2.push_back(std::move(p2));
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
        return true;
    }
};

}  // namespace Vorn::Framework::Network
