#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetworkTest {

// One accepted connection, as the server's handler sees it.
class TestConnection {
public:
    explicit TestConnection(int fd) : _fd(fd) {}

    // False when the peer closed first.
    bool ReadExact(void* destination, std::size_t count);
    // One script frame (4-byte big-endian length, body); false at end of stream.
    bool ReadFrame(std::string& body);
    void Write(const void* bytes, std::size_t count);
    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteFrame(const std::string& body);
    // Closes with a reset instead of an orderly end.
    void Reset();
    int Fd() const { return _fd; }

private:
    int _fd;
};

// The bytes of one script frame.
std::string Frame(const std::string& body);
std::string BigEndian(int32_t value);

// A TCP server on a loopback address and a free port, run by a test: every
// accepted connection runs `handler` on a thread of its own, and the connection
// is closed when the handler returns. Stopping (the destructor) shuts down the
// connections still open and joins every thread.
class TestServer {
public:
    using Handler = std::function<void(TestConnection&)>;

    explicit TestServer(Handler handler, const std::string& host = "127.0.0.1", int backlog = 16);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return _port; }
    int Accepted() const { return _accepted.load(); }
    // Stops accepting new connections (they wait in the backlog) without closing.
    void PauseAccepting() { _paused.store(true); }

    // A server that echoes every frame back until the client closes.
    static Handler Echo();

private:
    void AcceptLoop();

    Handler _handler;
    int _listenFd = -1;
    int _wakeFd = -1;
    int _port = 0;
    std::atomic<int> _accepted{0};
    std::atomic<bool> _paused{false};
    std::thread _acceptThread;
    std::mutex _lock;  // guards the two lists below
    std::vector<int> _connectionFds;
    std::vector<std::thread> _connectionThreads;
};

}  // namespace NetworkTest
