/*
 * Implements a blocking socket server and the length-prefixed framing its handlers use. The
 * constructor binds and starts the accept thread, which gives each connection its own thread and a
 * TestConnection around the raw descriptor. Connection threads and the destructor share the
 * descriptor list under _lock, while an eventfd tells the accept thread to stop.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace NetworkTest {

// recv may deliver fewer bytes than asked, so this loops until count is used up. A close or an
// error midway returns false with the destination partly filled; a count of zero succeeds without
// touching the socket.
bool TestConnection::ReadExact(void* destination, std::size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
        ssize_t n = ::recv(_fd, out, count, 0);
        if (n <= 0)
            return false;
        out += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TestConnection::ReadFrame(std::string& body) {
    uint8_t header[4];
    if (!ReadExact(header, 4))
        return false;
    // Header bytes 00 00 01 02 give 1 * 256 + 2 = 258.
    uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                      (uint32_t{header[2]} << 8) | header[3];
    // Checked before the resize, so a bogus header can't trigger a huge allocation.
    if (length > 64 * 1024 * 1024)
        return false;
    body.resize(length);
    return ReadExact(body.data(), length);
}

void TestConnection::Write(const void* bytes, std::size_t count) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the test process.
        ssize_t n = ::send(_fd, in, count, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        in += n;
        count -= static_cast<std::size_t>(n);
    }
}

void TestConnection::WriteFrame(const std::string& body) {
    Write(Frame(body));
}

void TestConnection::Reset() {
    // With a linger time of zero, the later close sends the reset. The descriptor stays open here
    // because the connection thread closes it after the handler returns.
    linger option{1, 0};
    ::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    ::shutdown(_fd, SHUT_RD);
}

std::string BigEndian(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    out[0] = static_cast<char>(v >> 24);
    out[1] = static_cast<char>(v >> 16);
    out[2] = static_cast<char>(v >> 8);
    out[3] = static_cast<char>(v);
    return out;
}

// The prefix counts the body alone: "abc" becomes 00 00 00 03 followed by its three bytes.
std::string Frame(const std::string& body) {
    return BigEndian(static_cast<int32_t>(body.size())) + body;
}

TestServer::TestServer(Handler handler, const std::string& host, int backlog)
    : _handler(std::move(handler)) {
    bool v6 = host.find(':') != std::string::npos;
    _listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0)
        throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroed, so the port is 0 and the kernel picks a free one; getsockname reads it back below.
    sockaddr_storage address{};
    socklen_t length;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, host.c_str(), &a->sin_addr);
        length = sizeof(sockaddr_in);
    }
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(_listenFd, backlog) != 0) {
        ::close(_listenFd);
        throw std::runtime_error("bind/listen on " + host);
    }
    ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    _wakeFd = ::eventfd(0, EFD_CLOEXEC);
    // Started last, since the loop uses both descriptors at once.
    _acceptThread = std::thread(&TestServer::AcceptLoop, this);
}

TestServer::~TestServer() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(_wakeFd, &one, sizeof one);
    // Joined first, so that no connection can be added after the lists are walked.
    _acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_lock);
        for (int fd : _connectionFds)
            ::shutdown(fd, SHUT_RDWR);
        threads.swap(_connectionThreads);
    }
    // Joined without the lock, because each connection thread takes it before finishing.
    for (auto& thread : threads)
        thread.join();
    ::close(_listenFd);
    ::close(_wakeFd);
}

void TestServer::AcceptLoop() {
    for (;;) {
        // While paused, only the eventfd is polled, with a 5 ms timeout.
        pollfd fds[2] = {{_wakeFd, POLLIN, 0}, {_listenFd, POLLIN, 0}};
        int count = _paused.load() ? 1 : 2;
        if (::poll(fds, count, _paused.load() ? 5 : -1) < 0)
            continue;
        if (fds[0].revents != 0)
            return;
        if (count < 2 || fds[1].revents == 0)
            continue;
        int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        _accepted.fetch_add(1);
        std::lock_guard lock(_lock);
        _connectionFds.push_back(fd);
        _connectionThreads.emplace_back([this, fd] {
            TestConnection connection(fd);
            _handler(connection);
            {
                std::lock_guard lock(_lock);
                // The entry is cleared before the close: the system may reuse the number, and the
                // destructor would then shut down an unrelated descriptor.
                for (auto& open : _connectionFds) {
                    if (open == fd)
                        open = -1;
                }
            }
            ::close(fd);
        });
    }
}

TestServer::Handler TestServer::Echo() {
    return [](TestConnection& connection) {
        std::string body;
        while (connection.ReadFrame(body))
            connection.WriteFrame(body);
    };
}

}  // namespace NetworkTest
