/*
 * Wraps Linux IP addresses and sockets, turning failed system calls into SocketErrorException.
 * Text or a host name becomes an IPAddress, which ToSockAddr lays out as the native structure that
 * Connect hands to the kernel. Connect and PollFor wait on the socket together with an eventfd, so
 * Close can end the wait. The closed flag is set before any wake-up and tested again after the
 * blocking calls, which lets a woken thread report OperationAborted instead of a network error.
 */
#include "network/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "network/NetworkExceptions.h"

namespace Vorn::Framework::Network {

namespace {

// The enum values can't be cast to the native ones: InterNetworkV6 is 23, while AF_INET6 on Linux
// is 10.
int NativeFamily(AddressFamily family) {
    switch (family) {
        case AddressFamily::InterNetwork:
            return AF_INET;
        case AddressFamily::InterNetworkV6:
            return AF_INET6;
        default:
            throw SocketErrorException(SocketError::AddressFamilyNotSupported);
    }
}

SocketError ResolveError(int code) {
    switch (code) {
        case EAI_AGAIN:
            return SocketError::TryAgain;
        case EAI_FAIL:
            return SocketError::NoRecovery;
        case EAI_NODATA:
            return SocketError::NoData;
        case EAI_FAMILY:
            return SocketError::AddressFamilyNotSupported;
        // EAI_SYSTEM means the real cause is in errno, so no other library call may come between
        // getaddrinfo and this mapping.
        case EAI_SYSTEM:
            return SocketErrorFromErrno(errno);
        default:
            return SocketError::HostNotFound;
    }
}

}  // namespace

bool IPAddress::TryParse(const std::string& text, IPAddress& address) {
    // Parsing fills a local, so the caller's address is untouched when the result is false.
    IPAddress parsed;
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        parsed._family = AddressFamily::InterNetwork;
        std::memcpy(parsed._bytes.data(), &v4, 4);
        address = parsed;
        return true;
    }
    std::string host = text;
    auto percent = host.find('%');
    if (percent != std::string::npos) {
        std::string zone = host.substr(percent + 1);
        host.resize(percent);
        char* end = nullptr;
        unsigned long id = std::strtoul(zone.c_str(), &end, 10);
        // A zone that is digits to its end is taken as an index, so "fe80::1%2" gives 2; one such
        // as "eth0" stops strtoul early and is looked up as an interface name.
        parsed._scopeId = (!zone.empty() && *end == '\0') ? static_cast<uint32_t>(id)
                                                          : if_nametoindex(zone.c_str());
        // Zero means no scope, and if_nametoindex also returns it for an unknown name, so "%0" and
        // an empty zone are both refused.
        if (parsed._scopeId == 0)
            return false;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        parsed._family = AddressFamily::InterNetworkV6;
        std::memcpy(parsed._bytes.data(), &v6, 16);
        address = parsed;
        return true;
    }
    return false;
}

std::vector<IPAddress> IPAddress::Resolve(const std::string& hostName) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo would list each address once per type, giving duplicates.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int code = getaddrinfo(hostName.c_str(), nullptr, &hints, &result);
    if (code != 0)
        throw SocketErrorException(ResolveError(code));
    std::vector<IPAddress> addresses;
    for (addrinfo* it = result; it != nullptr; it = it->ai_next) {
        IPAddress address;
        if (it->ai_family == AF_INET) {
            address._family = AddressFamily::InterNetwork;
            std::memcpy(address._bytes.data(),
                        &reinterpret_cast<sockaddr_in*>(it->ai_addr)->sin_addr, 4);
        } else if (it->ai_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(it->ai_addr);
            address._family = AddressFamily::InterNetworkV6;
            std::memcpy(address._bytes.data(), &v6->sin6_addr, 16);
            address._scopeId = v6->sin6_scope_id;
        } else {
            continue;
        }
        addresses.push_back(address);
    }
    freeaddrinfo(result);
    if (addresses.empty())
        throw SocketErrorException(SocketError::HostNotFound);
    return addresses;
}

std::string IPAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (_family == AddressFamily::InterNetwork) {
        inet_ntop(AF_INET, _bytes.data(), text, sizeof text);
    } else if (_family == AddressFamily::InterNetworkV6) {
        inet_ntop(AF_INET6, _bytes.data(), text, sizeof text);
        // The scope is written as a number even if it was parsed from an interface name; TryParse
        // accepts that form again.
        if (_scopeId != 0)
            return std::string(text) + "%" + std::to_string(_scopeId);
    }
    return text;
}

unsigned IPAddress::ToSockAddr(int32_t port, sockaddr_storage& out) const {
    std::memset(&out, 0, sizeof out);
    // Checked before the narrowing to 16 bits, which would turn 65536 into port 0.
    if (port < 0 || port > 65535)
        throw SocketErrorException(SocketError::InvalidArgument);
    if (_family == AddressFamily::InterNetwork) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&v4->sin_addr, _bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    if (_family == AddressFamily::InterNetworkV6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&v6->sin6_addr, _bytes.data(), 16);
        v6->sin6_scope_id = _scopeId;
        return sizeof(sockaddr_in6);
    }
    throw SocketErrorException(SocketError::AddressFamilyNotSupported);
}

Socket::Socket(AddressFamily family, SocketType type, ProtocolType protocol)
    : _family(family), _type(type) {
    int nativeType = (type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
    int nativeProtocol = protocol == ProtocolType::Tcp ? IPPROTO_TCP : IPPROTO_UDP;
    // A family without a native counterpart throws here, before any descriptor exists.
    _fd = ::socket(NativeFamily(family), nativeType, nativeProtocol);
    if (_fd < 0)
        ThrowLastError();
    _wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_wakeFd < 0) {
        // The destructor doesn't run when a constructor throws, so the socket is closed by hand;
        // errno is saved first because close may overwrite it.
        int error = errno;
        ::close(_fd);
        throw SocketErrorException(SocketErrorFromErrno(error));
    }
}

Socket::~Socket() {
    ::close(_fd);
    ::close(_wakeFd);
}

void Socket::ThrowLastError() const {
    throw SocketErrorException(SocketErrorFromErrno(errno));
}

void Socket::ThrowIfClosed() const {
    if (_closed.load())
        throw SocketErrorException(SocketError::OperationAborted);
}

void Socket::SetKeepAlive(bool on) {
    int value = on ? 1 : 0;
    if (::setsockopt(_fd, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value) != 0)
        ThrowLastError();
}

// This is a TCP-level option, so the call throws on a datagram socket.
void Socket::SetNoDelay(bool on) {
    int value = on ? 1 : 0;
    if (::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0)
        ThrowLastError();
}

void Socket::SetBlocking(bool on) {
    int flags = ::fcntl(_fd, F_GETFL);
    if (flags < 0)
        ThrowLastError();
    flags = on ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(_fd, F_SETFL, flags) != 0)
        ThrowLastError();
    // Updated only once the kernel has accepted the change, since Connect relies on it to restore
    // the mode.
    _blocking = on;
}

void Socket::Connect(const IPAddress& address, int32_t port) {
    ThrowIfClosed();
    if (address.GetAddressFamily() != _family)
        throw SocketErrorException(SocketError::AddressFamilyNotSupported);
    sockaddr_storage target{};
    auto length = static_cast<socklen_t>(address.ToSockAddr(port, target));
    // The connect runs non-blocking so that Close() can end the wait.
    int flags = ::fcntl(_fd, F_GETFL);
    if (flags < 0 || ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK) != 0)
        ThrowLastError();
    int result = ::connect(_fd, reinterpret_cast<const sockaddr*>(&target), length);
    int error = result == 0 ? 0 : errno;
    // A connect interrupted by a signal carries on in the kernel, so it is waited for like one in
    // progress rather than started again.
    if (error == EINPROGRESS || error == EINTR) {
        pollfd fds[2] = {{_fd, POLLOUT, 0}, {_wakeFd, POLLIN, 0}};
        for (;;) {
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                ThrowLastError();
            break;
        }
        // Close makes the descriptors ready too, so readiness alone doesn't mean that the connect
        // finished.
        ThrowIfClosed();
        socklen_t size = sizeof error;
        // Writability only says the attempt is over; SO_ERROR replaces EINPROGRESS with its
        // outcome, 0 for success.
        if (::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            ThrowLastError();
    }
    // The mode is restored before a connect error is thrown, so a refused attempt leaves a
    // blocking socket blocking.
    if (_blocking && ::fcntl(_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowLastError();
    ThrowIfClosed();
    if (error != 0)
        throw SocketErrorException(SocketErrorFromErrno(error));
}

bool Socket::PollWrite() {
    return PollFor(POLLOUT);
}

bool Socket::PollRead() {
    return PollFor(POLLIN);
}

bool Socket::PollFor(short events) {
    ThrowIfClosed();
    pollfd fds[2] = {{_fd, events, 0}, {_wakeFd, POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
        if (errno == EINTR)
            return false;
        ThrowLastError();
    }
    ThrowIfClosed();
    // poll reports POLLERR and POLLHUP unasked; counting them as ready lets the next send or
    // receive surface the error.
    return (fds[0].revents & (events | POLLERR | POLLHUP)) != 0;
}

int32_t Socket::Send(const uint8_t* bytes, int32_t count) {
    for (;;) {
        ThrowIfClosed();
        // MSG_NOSIGNAL makes a broken connection fail with EPIPE instead of raising SIGPIPE, which
        // by default ends the process. Fewer bytes than count may be accepted, and the caller
        // sends the rest.
        ssize_t sent = ::send(_fd, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<int32_t>(sent);
        if (errno == EINTR)
            continue;
        ThrowIfClosed();
        ThrowLastError();
    }
}

int32_t Socket::Receive(uint8_t* bytes, int32_t count) {
    for (;;) {
        ThrowIfClosed();
        ssize_t received = ::recv(_fd, bytes, static_cast<std::size_t>(count), 0);
        if (received >= 0) {
            // A close from another thread shows up here as an end of stream.
            if (received == 0)
                ThrowIfClosed();
            return static_cast<int32_t>(received);
        }
        if (errno == EINTR)
            continue;
        ThrowIfClosed();
        ThrowLastError();
    }
}

// The closed flag stays unset, so a blocked Receive sees an end of stream, not OperationAborted.
void Socket::Shutdown() {
    if (::shutdown(_fd, SHUT_RDWR) != 0)
        ThrowLastError();
}

bool Socket::HasInput() const {
    if (_closed.load())
        return false;
    pollfd fds[1] = {{_fd, POLLIN, 0}};
    // The zero timeout makes poll return at once; a failed poll counts as no input.
    return ::poll(fds, 1, 0) > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

bool Socket::HasUnacknowledgedOutput() const {
    if (_closed.load() || _type != SocketType::Stream)
        return false;
    int unacknowledged = 0;
    // SIOCOUTQ gives the bytes still in the send queue; a failed query counts as none.
    return ::ioctl(_fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0;
}

void Socket::Close() {
    // The exchange lets only the first caller go on, and sets the flag before the wake-up so that
    // a woken thread finds it.
    if (_closed.exchange(true))
        return;
    // Wakes a thread blocked in recv or send on this socket; the wake descriptor
    // ends a pending connect or write poll.
    ::shutdown(_fd, SHUT_RDWR);
    // Raises the eventfd's counter from 0 to 1. Nothing reads it back, so the descriptor stays
    // readable and a poll that starts late also returns at once.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(_wakeFd, &one, sizeof one);
}

}  // namespace Vorn::Framework::Network
