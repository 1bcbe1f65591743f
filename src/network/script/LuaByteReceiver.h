#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "network/BodyArena.h"
#include "network/Receiver.h"

namespace Vorn::Framework::Network::Lua {

// Cuts script frames (a 4-byte big-endian body length, then the body) out of the
// received bytes and queues each body as a byte string for the script listeners.
// The length comes from the server and is checked before anything is allocated
// for the body: a negative one or one above MaxBodyLength ends the connection.
// Decoding runs on the receive loop; Listen and Update on the main thread.
//
// Bodies are cut straight out of the received bytes (what waits in the ring
// buffer, where it lies) into an arena and queued a pass at a time; the main
// thread takes the whole queue at once, so a body costs no allocation of its
// own on either side. This queue stands in for Receiver<T0>'s, with the same
// bounds and rules. A listener made from a script function gets each body
// pushed as a script string and is called with the traceback handler that one
// Update pushed for all of its calls.
class LuaByteReceiver : public Receiver<std::string> {
public:
    static constexpr int32_t MSG_BODYLENGTH_LENGTH = 4;
    static constexpr int32_t MSG_ID_LENGTH = 4;
    static constexpr int32_t DEFAULT_MAX_BODY_LENGTH = 16 * 1024 * 1024;

    enum class ReceiveReadState : int32_t { Begin = 0, BodyLength = 1, Body = 2, End = 3 };

    LuaByteReceiver() = default;

    // Adds a listener of the bodies.
    void Listen(const Listener& onReceived) { AddOnReceived(onReceived); }

    int32_t MaxBodyLength() const { return _maxBodyLength.load(); }
    void SetMaxBodyLength(int32_t value) { _maxBodyLength.store(value); }

    void ResetForConnection() override;

    // As Receiver<T0>::Update.
    void Update() override;

protected:
    void OnReceive() override;
    int32_t CutInPlace(const uint8_t* bytes, int32_t count) override;

private:
    struct Pass;

    // Cuts the frames that lie whole in `count` bytes at `data` and returns how
    // many bytes they took (a refused length's included, marked in the pass).
    int32_t CutWhole(Pass& pass, const uint8_t* data, int32_t count);
    // Receive loop, at the end of a pass: queues what it cut under one lock.
    void EnqueueDecoded();

    ReceiveReadState _state = ReceiveReadState::End;
    int32_t _msgBodyLength = 0;
    std::atomic<int32_t> _maxBodyLength{DEFAULT_MAX_BODY_LENGTH};
    BodyArena _decoded;                          // the current pass's bodies, receive loop only
    BodyArena _incoming;                         // queued for the main thread, under _incomingLock
    std::atomic<std::size_t> _incomingCount{0};  // _incoming's count, written under the lock
    std::mutex _incomingLock;
    BodyArena _taken;                 // main thread: bodies taken from the queue, oldest first
    std::size_t _nextTaken = 0;       // the first of _taken not yet handed out
    int _updateDepth = 0;             // main thread: Update calls running (a listener may pump)
    std::vector<BodyArena> _retired;  // main thread: taken arenas an outer Update still reads
};

}  // namespace Vorn::Framework::Network::Lua
