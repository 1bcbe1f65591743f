#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr_storage;

namespace Vorn::Framework::Network {

enum class AddressFamily : int32_t { Unspecified = 0, InterNetwork = 2, InterNetworkV6 = 23 };
enum class SocketType : int32_t { Stream = 1, Dgram = 2 };
enum class ProtocolType : int32_t { Tcp = 6, Udp = 17 };

// A numeric IPv4 or IPv6 address.
class IPAddress {
public:
    IPAddress() = default;
    // Numeric forms only ("127.0.0.1", "::1", "fe80::1%2"); host names are not looked up.
    static bool TryParse(const std::string& text, IPAddress& address);
    // Every address the host name resolves to, in the resolver's order. Blocks.
    // Fails with SocketErrorException (HostNotFound, TryAgain, ...).
    static std::vector<IPAddress> Resolve(const std::string& hostName);

    AddressFamily GetAddressFamily() const { return _family; }
    std::string ToString() const;
    // Fills `out` with this address and `port`; returns the used length.
    unsigned ToSockAddr(int32_t port, sockaddr_storage& out) const;

private:
    AddressFamily _family = AddressFamily::Unspecified;
    std::array<uint8_t, 16> _bytes{};
    uint32_t _scopeId = 0;
};

// An owned socket descriptor. Close() may be called from any thread while another
// thread is blocked in Connect, PollWrite, Send or Receive on the same socket: it
// wakes that thread, whose call then fails with OperationAborted; the descriptor
// itself is released only with the object, so it is never reused under a caller.
// Every other call belongs to one thread at a time (a send thread and a receive
// thread may work at once).
class Socket {
public:
    Socket(AddressFamily family, SocketType type, ProtocolType protocol);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void SetKeepAlive(bool on);
    void SetNoDelay(bool on);
    void SetBlocking(bool on);

    // Blocks until connected, refused or closed.
    void Connect(const IPAddress& address, int32_t port);
    // Waits without a time limit until the socket can be written; false when the
    // wait ended for another reason.
    bool PollWrite();
    // Waits without a time limit until the socket can be read (bytes, the peer's
    // end, an error); false when the wait ended for another reason.
    bool PollRead();
    // Returns the bytes accepted (at least one).
    int32_t Send(const uint8_t* bytes, int32_t count);
    // Returns the bytes read, 0 when the peer has closed its side.
    int32_t Receive(uint8_t* bytes, int32_t count);
    // Shuts both directions down.
    void Shutdown();
    // Any thread, without waiting: whether a read would not block (bytes or the
    // peer's end arrived), and whether sent bytes still wait for the peer's
    // acknowledgement. False for a closed socket.
    bool HasInput() const;
    bool HasUnacknowledgedOutput() const;
    void Close();
    bool IsClosed() const { return _closed.load(); }

    AddressFamily Family() const { return _family; }
    SocketType Type() const { return _type; }

private:
    [[noreturn]] void ThrowLastError() const;
    void ThrowIfClosed() const;
    // Waits until the socket has one of `events`, fails, or is closed; false when
    // a signal ended the wait first.
    bool PollFor(short events);

    int _fd = -1;
    int _wakeFd = -1;  // readable once Close() ran
    AddressFamily _family;
    SocketType _type;
    bool _blocking = true;
    std::atomic<bool> _closed{false};
};

}  // namespace Vorn::Framework::Network
