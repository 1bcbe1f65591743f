#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "base/Event.h"
#include "network/AutoResetEvent.h"
#include "network/ISession.h"
#include "network/LoopByteBuffer.h"
#include "network/Socket.h"

namespace Vorn::Framework::Network {

enum class SessionType : int32_t { TCP = 0, UDP = 1 };

// One client connection to a game server. Connect resolves and connects off the
// main thread; once connected a send loop and a receive loop run on pool threads.
// Everything the game sees (connection results, the end of a connection, decoded
// messages) is delivered on the main thread by Update, which NetworkManager runs
// every frame. Background failures are stored (the first one wins) and reported
// by the next Update.
// Sessions are made with Create and live as long as the program: NetworkManager
// keeps every one, and the loops keep theirs while they run.
// Threads: Connect, Disconnect, Update and the events belong to the main thread;
// IsConnected, Send and the accessors may be called from any thread.
class Session : public ISession, public std::enable_shared_from_this<Session> {
public:
    enum class State : int32_t {
        Disconnected = 0,
        ParseAddress = 1,
        Connecting = 2,
        Connected = 3
    };

    static constexpr int32_t DEFAULT_SENDBUFFER_SIZE = 1048576;
    static constexpr int32_t DEFAULT_RECVBUFFER_SIZE = 1048576;
    // How often a receive loop held back by a full queue looks at the state.
    static constexpr std::chrono::milliseconds RECEIVE_ROOM_POLL{50};
    // A connect attempt gets this long, on the monotonic wall clock: it bounds a
    // real wait, so frames stepped faster or slower than real time (a virtual
    // clock, a loaded machine) neither shorten nor stretch it.
    static constexpr float _connectTimeoutSeconds = 5.0f;

    // Makes a session of a concrete kind and registers it with NetworkManager.
    template <class T, class... Args>
    static std::shared_ptr<T> Create(Args&&... args) {
        auto session = std::make_shared<T>(ConstructionKey{}, std::forward<Args>(args)...);
        Register(session);
        return session;
    }

    ~Session() override;

    // Fired with true when a connection is made, false when an attempt fails or
    // times out.
    Event<bool> OnConnected;
    // Fired when a connection ends, with its error or null when asked for.
    Event<std::exception_ptr> OnDisconnected;

    void AddOnConnected(const ConnectedHandler& handler) override { OnConnected.Add(handler); }
    void RemoveOnConnected(const ConnectedHandler& handler) override {
        OnConnected.Remove(handler);
    }
    void AddOnDisconnected(const DisconnectedHandler& handler) override {
        OnDisconnected.Add(handler);
    }
    void RemoveOnDisconnected(const DisconnectedHandler& handler) override {
        OnDisconnected.Remove(handler);
    }

    bool IsConnected() const override { return _State.load() == State::Connected; }
    State GetState() const { return _State.load(); }

    // Starts an attempt and returns at once; onConnected is called once with its
    // result. Fails with ArgumentNullException for an empty address and
    // AlreadyConnectException unless disconnected.
    void Connect(const std::string& address, int32_t port, ConnectedHandler onConnected) override;
    // Flushes what is queued for sending (up to 200 ms), closes the connection and
    // fires OnDisconnected with no error. Fails while an attempt is under way.
    void Disconnect() override;
    // Wakes the send loop; senders call it after writing a frame.
    void Send();
    // The per-frame pump: reports the connection's changes, then hands out the
    // messages that had arrived when it began.
    void Update();
    void OnApplicationQuit();

    // Any thread: whether an exchange with the server has not settled yet: an
    // attempt still connecting, bytes the send loop has not put on the wire or
    // the server has not acknowledged, bytes (or the server's end) arrived that
    // the receive loop has not decoded yet. Answers the server has still to
    // write are the server's to report (NetworkManager::ExchangesInFlight).
    bool HasExchangeInFlight() const;

    Receiver<>* GetReceiver() override { return _receiver; }
    // Concrete sessions expose their typed sender themselves.
    Sender<>* GetSender() override { return nullptr; }

    static const char* StateName(State state);

protected:
    // Only Create can make the key, so every session is registered.
    class ConstructionKey {
        friend class Session;
        ConstructionKey() = default;
    };

    explicit Session(ConstructionKey key);

    virtual std::shared_ptr<Socket> CreateSocket(AddressFamily addressFamily) = 0;
    // Run first by a disconnect of a connected session.
    virtual void BeforeDisconnect() {}

    void SetReceiver(Receiver<>* receiver) { _receiver = receiver; }
    void SetSendBuffer(Core::IByteBufferReader* reader) { _SendBuffer = reader; }

    // One "[Network] <class> <message>" line.
    void Log(const std::string& message) const;
    void LogWarning(const std::string& message) const;

private:
    static void Register(const std::shared_ptr<Session>& session);

    void ConnectStart(const IPAddress& ipAddress, int32_t port, uint64_t attempt);
    void ConnectComplete(const std::shared_ptr<Socket>& socket, const IPAddress& ipAddress,
                         int32_t port, uint64_t attempt);
    void FireConnectComplete(bool status);
    // The pump's first half: a connection made, failed, timed out or ended.
    void ReportConnection();
    // Takes the pending "connected" report; true when it belongs to the current
    // attempt (a report of an earlier attempt is dropped).
    bool TakeConnectedReport();
    void InnerDisconnect();
    void CloseSocket();
    void SendLoop(std::shared_ptr<Socket> socket, uint64_t attempt);
    void ReceiveLoop(std::shared_ptr<Socket> socket, uint64_t attempt);
    void SendLoopEnded();
    void ReceiveLoopEnded();
    bool SendLoopFlushed() const;

    // The first error of the current attempt wins; errors of earlier attempts
    // are dropped.
    void SetInnerException(std::exception_ptr error, uint64_t attempt);
    bool HasInnerException();
    std::exception_ptr TakeInnerException();
    bool IsCurrent(uint64_t attempt) const { return _attempt.load() == attempt; }

    std::atomic<State> _State{State::Disconnected};
    // The attempt whose connection the next pump reports, 0 for none.
    std::atomic<uint64_t> _NeedFireOnConnected{0};
    // Counts Connect calls; background work carries the count of its attempt.
    std::atomic<uint64_t> _attempt{0};

    std::mutex _innerExceptionLock;  // guards _InnerException
    std::exception_ptr _InnerException;
    std::atomic<bool> _hasInnerException{false};  // mirrors _InnerException for the pump's check

    // Serialises the moves out of Connecting (completion, time-out, failure) and
    // guards m_Socket.
    mutable std::mutex _transitionLock;
    std::shared_ptr<Socket> m_Socket;

    Receiver<>* _receiver = nullptr;
    Core::IByteBufferReader* _SendBuffer = nullptr;

    struct FreeBytes {
        void operator()(uint8_t* p) const;
    };
    // Staging areas of the loops, cache-line aligned for the block copies.
    std::unique_ptr<uint8_t[], FreeBytes> _innerSendBuffer;
    std::unique_ptr<uint8_t[], FreeBytes> _innerRecvBuffer;

    ConnectedHandler _OnConnectedCallBack;  // main thread
    int32_t _port = 0;
    int32_t _connectFrame = -1;  // the frame of the last Connect; main thread
    // When the current attempt entered Connecting; under _transitionLock.
    std::chrono::steady_clock::time_point _connectStartTime;
    AutoResetEvent _sendMsgHandle;

    // One send loop and one receive loop at a time: a loop of a new connection
    // waits for the previous connection's to leave the staging areas and buffers.
    std::mutex _sendLoopLock;
    std::mutex _receiveLoopLock;

    // Set by the receive loop from the moment bytes can be read until they are
    // decoded, so a reader of HasExchangeInFlight never sees them nowhere.
    std::atomic<bool> _receiving{false};

    mutable std::mutex _loopStateLock;  // guards the three fields below
    std::condition_variable _loopStateChanged;
    int _runningLoops = 0;      // queued or running, both kinds
    int _sendLoops = 0;         // send loops queued or running
    bool _sendLoopIdle = true;  // the newest send loop has drained the buffer and waits
};

}  // namespace Vorn::Framework::Network
