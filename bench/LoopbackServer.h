#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace VornBench {

// A TCP server on 127.0.0.1 (a free port) for the network benchmarks: one
// thread takes one connection at a time and hands it to `serve`, which
// returns when the peer is gone. Destruction shuts the sockets and joins.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int fd)> serve) : _serve(std::move(serve)) {
        _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(_listenFd, 8);
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        ::shutdown(_listenFd, SHUT_RDWR);
        int fd = _connectionFd.load();
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        _thread.join();
        ::close(_listenFd);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return _port; }

private:
    void Run() {
        for (;;) {
            int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            _connectionFd = fd;
            _serve(fd);
            _connectionFd = -1;
            ::close(fd);
        }
    }

    std::function<void(int)> _serve;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<int> _connectionFd{-1};
    std::thread _thread;
};

}  // namespace VornBench
