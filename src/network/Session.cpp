#include "network/Session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "base/TypeName.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "network/NetworkExceptions.h"
#include "network/NetworkManager.h"
#include "network/Receiver.h"

namespace Vorn::Framework::Network {

namespace {

constexpr std::size_t STAGING_ALIGNMENT = 64;
// How long a disconnect waits, twice: for the send loop to flush, then for the
// loops to end.
constexpr auto DISCONNECT_WAIT = std::chrono::milliseconds(200);
// How long the send loop spins for the next frame before it sleeps: frames of
// one burst (or a request and its next) then skip a thread wake-up.
constexpr auto SEND_LOOP_SPIN = std::chrono::microseconds(200);
constexpr auto SEND_POLL_RETRY = std::chrono::milliseconds(100);

uint8_t* AllocateStaging(int32_t size) {
    auto* p = static_cast<uint8_t*>(
        std::aligned_alloc(STAGING_ALIGNMENT, static_cast<std::size_t>(size)));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void Session::FreeBytes::operator()(uint8_t* p) const {
    std::free(p);
}

Session::Session(ConstructionKey)
    : _innerSendBuffer(AllocateStaging(DEFAULT_SENDBUFFER_SIZE)),
      _innerRecvBuffer(AllocateStaging(DEFAULT_RECVBUFFER_SIZE)) {}

Session::~Session() {
    // Only reached once no loop holds the session; what is left open is closed.
    if (m_Socket)
        m_Socket->Close();
}

void Session::Register(const std::shared_ptr<Session>& session) {
    NetworkManager::RegisterSession(session);
}

const char* Session::StateName(State state) {
    switch (state) {
        case State::Disconnected:
            return "Disconnected";
        case State::ParseAddress:
            return "ParseAddress";
        case State::Connecting:
            return "Connecting";
        case State::Connected:
            return "Connected";
    }
    return "Unknown";
}

void Session::Log(const std::string& message) const {
    Engine::Debug::Log("[Network] " + Vorn::ShortTypeName(typeid(*this)) + " " + message);
}

void Session::LogWarning(const std::string& message) const {
    Engine::Debug::LogWarning("[Network] " + Vorn::ShortTypeName(typeid(*this)) + " " + message);
}

// ---- pending error ----

void Session::SetInnerException(std::exception_ptr error, uint64_t attempt) {
    std::lock_guard lock(_innerExceptionLock);
    if (!IsCurrent(attempt) || _InnerException)
        return;
    _InnerException = std::move(error);
    _hasInnerException.store(true);
}

bool Session::HasInnerException() {
    return _hasInnerException.load();
}

std::exception_ptr Session::TakeInnerException() {
    std::lock_guard lock(_innerExceptionLock);
    _hasInnerException.store(false);
    return std::exchange(_InnerException, nullptr);
}

// ---- connect ----

void Session::Connect(const std::string& address, int32_t port, ConnectedHandler onConnected) {
    if (address.empty())
        throw ArgumentNullException("address");
    if (_State.load() != State::Disconnected)
        throw AlreadyConnectException();
    uint64_t attempt;
    {
        std::lock_guard lock(_innerExceptionLock);
        _InnerException = nullptr;
        _hasInnerException.store(false);
        attempt = _attempt.fetch_add(1) + 1;
        // An earlier attempt's result that nobody reported is not this one's.
        _NeedFireOnConnected.store(0);
    }
    _OnConnectedCallBack = std::move(onConnected);
    _port = port;
    _connectFrame = Engine::Time::frameCount();
    _State.store(State::ParseAddress);

    IPAddress ipAddress;
    if (IPAddress::TryParse(address, ipAddress)) {
        ConnectStart(ipAddress, port, attempt);
        return;
    }
    try {
        ThreadPool::Shared().QueueUserWorkItem([self = shared_from_this(), address, port, attempt] {
            try {
                std::vector<IPAddress> addresses = IPAddress::Resolve(address);
                self->ConnectStart(addresses.front(), port, attempt);
            } catch (...) {
                self->SetInnerException(std::current_exception(), attempt);
            }
        });
    } catch (...) {
        SetInnerException(std::current_exception(), attempt);
    }
}

void Session::ConnectStart(const IPAddress& ipAddress, int32_t port, uint64_t attempt) {
    try {
        std::shared_ptr<Socket> socket;
        {
            std::lock_guard lock(_transitionLock);
            if (!IsCurrent(attempt) || _State.load() != State::ParseAddress)
                return;
            _connectStartTime = std::chrono::steady_clock::now();
            _State.store(State::Connecting);
            if (!m_Socket) {
                m_Socket = CreateSocket(ipAddress.GetAddressFamily());
                if (m_Socket->Type() == SocketType::Stream) {
                    m_Socket->SetKeepAlive(true);
                    m_Socket->SetBlocking(true);
                    m_Socket->SetNoDelay(true);
                }
            }
            socket = m_Socket;
        }
        ThreadPool::Shared().QueueUserWorkItem(
            [self = shared_from_this(), socket, ipAddress, port, attempt] {
                self->ConnectComplete(socket, ipAddress, port, attempt);
            });
    } catch (...) {
        SetInnerException(std::current_exception(), attempt);
    }
}

void Session::ConnectComplete(const std::shared_ptr<Socket>& socket, const IPAddress& ipAddress,
                              int32_t port, uint64_t attempt) {
    try {
        socket->Connect(ipAddress, port);
    } catch (...) {
        // The time-out closed the socket under the pending connect: already reported.
        if (socket->IsClosed())
            return;
        SetInnerException(std::current_exception(), attempt);
        return;
    }
    std::lock_guard lock(_transitionLock);
    if (!IsCurrent(attempt) || _State.load() != State::Connecting || socket->IsClosed())
        return;
    _NeedFireOnConnected.store(attempt);
    _State.store(State::Connected);
    {
        // Counted from here, not from when a pool thread picks them up: a
        // disconnect right after the connect must still wait for the flush.
        std::lock_guard loops(_loopStateLock);
        _runningLoops += 2;
        ++_sendLoops;
        _sendLoopIdle = false;
    }
    auto self = shared_from_this();
    try {
        ThreadPool::Shared().QueueUserWorkItem(
            [self, socket, attempt] { self->SendLoop(socket, attempt); });
    } catch (...) {
        self->SendLoopEnded();
        self->ReceiveLoopEnded();
        SetInnerException(std::current_exception(), attempt);
        return;
    }
    try {
        ThreadPool::Shared().QueueUserWorkItem(
            [self, socket, attempt] { self->ReceiveLoop(socket, attempt); });
    } catch (...) {
        self->ReceiveLoopEnded();
        SetInnerException(std::current_exception(), attempt);
    }
}

bool Session::TakeConnectedReport() {
    uint64_t reported = _NeedFireOnConnected.exchange(0);
    return reported != 0 && IsCurrent(reported);
}

void Session::FireConnectComplete(bool status) {
    OnConnected.Invoke(status);
    if (_OnConnectedCallBack) {
        // Dropped before the call: the callback may start the next attempt.
        ConnectedHandler callback = std::move(_OnConnectedCallBack);
        _OnConnectedCallBack = nullptr;
        callback(status);
    }
}

// ---- per-frame pump ----

void Session::Update() {
    int32_t arrived = _receiver != nullptr ? _receiver->QueuedMessages() : 0;
    // An attempt begun in this frame is heard of from the next frame on, however
    // quickly it ended: the frame that reports it never hangs on when the
    // connecting thread got its turn.
    if (Engine::Time::frameCount() != _connectFrame)
        ReportConnection();
    if (_receiver != nullptr)
        _receiver->UpdateUpTo(arrived);
}

void Session::ReportConnection() {
    State state = _State.load();
    // A connection made and lost between two frames is reported in that order:
    // the game must not hear of the connection after hearing of its end.
    if (state == State::Connected && TakeConnectedReport()) {
        FireConnectComplete(true);
        state = _State.load();
    }
    if (state == State::Connected && HasInnerException()) {
        InnerDisconnect();
        std::exception_ptr error = TakeInnerException();
        if (error)
            Engine::Debug::LogException(error);
        OnDisconnected.Invoke(error);
    } else if ((state == State::Connecting || state == State::ParseAddress) &&
               HasInnerException()) {
        bool failed = false;
        {
            std::lock_guard lock(_transitionLock);
            // A connect that completed since the state was read is reported as
            // a connection below, and the error then as its end.
            State now = _State.load();
            if (now == State::Connecting || now == State::ParseAddress) {
                _State.store(State::Disconnected);
                // A socket whose connect failed is not used again: its state is
                // undefined after the failure, and the next address may be of
                // another family.
                if (m_Socket)
                    m_Socket->Close();
                m_Socket.reset();
                failed = true;
            }
        }
        if (failed) {
            if (std::exception_ptr error = TakeInnerException())
                Engine::Debug::LogException(error);
            FireConnectComplete(false);
        }
    } else if (state == State::Connecting) {
        bool timedOut = false;
        {
            std::lock_guard lock(_transitionLock);
            if (_State.load() == State::Connecting) {
                std::chrono::duration<float> pending =
                    std::chrono::steady_clock::now() - _connectStartTime;
                if (pending.count() > _connectTimeoutSeconds) {
                    _State.store(State::Disconnected);
                    if (m_Socket)
                        m_Socket->Close();
                    m_Socket.reset();
                    timedOut = true;
                }
            }
        }
        if (timedOut)
            FireConnectComplete(false);
    }
    if (_NeedFireOnConnected.load() != 0 && TakeConnectedReport())
        FireConnectComplete(true);
}

bool Session::HasExchangeInFlight() const {
    State state = _State.load();
    // A stored failure is settled: the next pump reports it.
    if (state == State::Disconnected || _hasInnerException.load())
        return false;
    if (state != State::Connected)
        return true;
    // Read before the socket: a loop that takes bytes off the socket has set it already.
    if (_receiving.load())
        return true;
    {
        std::lock_guard lock(_loopStateLock);
        if (!SendLoopFlushed())
            return true;
    }
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard lock(_transitionLock);
        socket = m_Socket;
    }
    if (!socket)
        return false;
    // Bytes waiting behind a full queue wait for the game, which takes a fixed
    // number of messages a frame; they are not in flight.
    bool held = _receiver != nullptr && _receiver->Full();
    return socket->HasUnacknowledgedOutput() || (!held && socket->HasInput());
}

void Session::OnApplicationQuit() {
    if (IsConnected())
        Disconnect();
}

// ---- disconnect ----

void Session::Disconnect() {
    if (_State.load() == State::Disconnected) {
        LogWarning("Session already disconnected");
        return;
    }
    // A connection made since the last pump is reported before its end, so its
    // attempt gets its one result and the game hears the two in order.
    if (_State.load() == State::Connected && TakeConnectedReport()) {
        FireConnectComplete(true);
        if (_State.load() == State::Disconnected)
            return;  // a listener disconnected it already
    }
    InnerDisconnect();
    OnDisconnected.Invoke(nullptr);
}

bool Session::SendLoopFlushed() const {
    return _sendLoops == 0 ||
           (_sendLoopIdle && (_SendBuffer == nullptr || _SendBuffer->Count() == 0));
}

void Session::InnerDisconnect() {
    State state = _State.load();
    if (state == State::Disconnected) {
        LogWarning(std::string("Session.Disconnect _State: ") + StateName(state));
        return;
    }
    if (state == State::ParseAddress || state == State::Connecting) {
        throw SystemException(std::string("Session try Disconnect state: ") + StateName(state));
    }
    try {
        BeforeDisconnect();
        Send();
    } catch (...) {
    }
    {
        // The send loop gets its chance to put what is queued on the wire.
        std::unique_lock lock(_loopStateLock);
        _loopStateChanged.wait_for(lock, DISCONNECT_WAIT, [this] { return SendLoopFlushed(); });
    }
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard lock(_transitionLock);
        _State.store(State::Disconnected);
        socket = std::move(m_Socket);
    }
    if (socket) {
        try {
            socket->Shutdown();
        } catch (const std::exception& e) {
            Engine::Debug::LogException(e);
        }
        socket->Close();
    }
    Send();
    std::unique_lock lock(_loopStateLock);
    _loopStateChanged.wait_for(lock, DISCONNECT_WAIT, [this] { return _runningLoops == 0; });
}

void Session::Send() {
    _sendMsgHandle.Set();
}

// ---- loops ----

void Session::SendLoop(std::shared_ptr<Socket> socket, uint64_t attempt) {
    std::lock_guard loopLock(_sendLoopLock);
    try {
        while (_State.load() == State::Connected && IsCurrent(attempt)) {
            if (!socket->PollWrite()) {
                std::this_thread::sleep_for(SEND_POLL_RETRY);
                continue;
            }
            int32_t n = _SendBuffer != nullptr ? _SendBuffer->Count() : 0;
            bool sent = n > 0;
            while (n > 0) {
                int32_t chunk = std::min(n, DEFAULT_SENDBUFFER_SIZE);
                _SendBuffer->ReadBytes(_innerSendBuffer.get(), 0, chunk);
                for (int32_t offset = 0; offset < chunk;) {
                    offset += socket->Send(_innerSendBuffer.get() + offset, chunk - offset);
                }
                n = _SendBuffer->Count();  // frames written meanwhile
            }
            {
                std::lock_guard lock(_loopStateLock);
                _sendLoopIdle = true;
            }
            if (sent)
                NetworkManager::NoteExchangeProgress();
            _loopStateChanged.notify_all();
            _sendMsgHandle.WaitOne(SEND_LOOP_SPIN);
            std::lock_guard lock(_loopStateLock);
            _sendLoopIdle = false;
        }
    } catch (...) {
        SetInnerException(std::current_exception(), attempt);
    }
    SendLoopEnded();
}

void Session::SendLoopEnded() {
    {
        std::lock_guard lock(_loopStateLock);
        --_runningLoops;
        // The idle flag belongs to the loop of the newest connection.
        if (--_sendLoops == 0)
            _sendLoopIdle = true;
    }
    _loopStateChanged.notify_all();
}

void Session::ReceiveLoopEnded() {
    {
        std::lock_guard lock(_loopStateLock);
        --_runningLoops;
    }
    _loopStateChanged.notify_all();
}

void Session::ReceiveLoop(std::shared_ptr<Socket> socket, uint64_t attempt) {
    std::lock_guard loopLock(_receiveLoopLock);
    try {
        if (_receiver != nullptr)
            _receiver->ResetForConnection();
        while (_State.load() == State::Connected && IsCurrent(attempt)) {
            // While the receiver's queue is full the socket is not read: the
            // server's sends then wait in TCP's flow control. The wait is short so
            // that a disconnect is seen.
            if (_receiver != nullptr && !_receiver->WaitForRoom(RECEIVE_ROOM_POLL))
                continue;
            if (!socket->PollRead())
                continue;
            // From before the bytes leave the socket until they are decoded.
            _receiving.store(true);
            int32_t n = socket->Receive(_innerRecvBuffer.get(), DEFAULT_RECVBUFFER_SIZE);
            // An empty read ends a stream; a datagram socket may carry empty datagrams.
            if (n == 0 && socket->Type() == SocketType::Stream) {
                throw SessionException("The server closed the connection");
            }
            if (n > 0 && _receiver != nullptr)
                _receiver->Receive(_innerRecvBuffer.get(), n);
            _receiving.store(false);
            NetworkManager::NoteExchangeProgress();
        }
    } catch (...) {
        // After a disconnect asked for by the game the failure is only the close.
        if (_State.load() == State::Connected)
            SetInnerException(std::current_exception(), attempt);
        // After the failure is stored: it settles the session.
        _receiving.store(false);
        NetworkManager::NoteExchangeProgress();
    }
    ReceiveLoopEnded();
}

}  // namespace Vorn::Framework::Network
