#pragma once

#include <cstdint>

#include "network/LoopByteBuffer.h"

namespace Vorn::Framework::Network {

class Session;

template <class... T>
class Sender;

// The encoding half of a session: writes whole frames into the send ring buffer,
// which the session's send loop drains. The thread that sends (the main thread)
// is the buffer's only writer.
template <>
class Sender<> {
public:
    static constexpr int32_t SEND_BUFFER_CAPACITY = 4194304;

    Sender();
    virtual ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // The session to wake after writing; it owns this sender and outlives it.
    void Init(Session* session) { _session = session; }
    // The send ring buffer as the send loop reads it.
    Core::IByteBufferReader& GetBuffer() { return _sendBuffer; }

protected:
    // Wakes the send loop once a frame is written. Not connected:
    // SessionDisconnectException (the frame stays and goes out on the next
    // connection). A failure to wake the loop disconnects and is raised again.
    void DoSend();

    Core::LoopByteBuffer _sendBuffer{SEND_BUFFER_CAPACITY};
    Session* _session = nullptr;
};

template <class T0>
class Sender<T0> : public Sender<> {
public:
    virtual void Send(T0 p0) = 0;
};

template <class T0, class T1>
class Sender<T0, T1> : public Sender<> {
public:
    virtual void Send(T0 p0, T1 p1) = 0;
};

template <class T0, class T1, class T2>
class Sender<T0, T1, T2> : public Sender<> {
public:
    virtual void Send(T0 p0, T1 p1, T2 p2) = 0;
};

}  // namespace Vorn::Framework::Network
