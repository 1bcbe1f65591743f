#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Small real servers on 127.0.0.1 for the transfer tests: each listens on a free
// port, serves a folder, and can be told to misbehave for one path. Started by
// the constructor, stopped (connections closed, threads joined) by Stop or the
// destructor.
namespace UpdateTest {

// How the server treats requests of one path.
struct Fault {
    std::int64_t dropAfter = -1;     // close the connection after this many body bytes
    std::int64_t announceExtra = 0;  // announce this many bytes more (or fewer) than sent
    int status = 0;                  // answer with this status and no body
    bool ignoreRange = false;        // answer ranges with the whole file
    bool noContentLength = false;    // no length; the end of the body is the connection's close
    int chunkDelayMs = 0;            // pause between 16 KiB chunks
    int stallMs = 0;                 // pause after the head, before any body byte
    std::string corruptWith;         // send these bytes instead of the file
    std::string redirectTo;          // answer 302 to this path
    std::int64_t rangeShift = 0;     // answer ranges from this many bytes later than asked
    bool endless = false;            // after the body, filler bytes until the client goes away
};

class ListeningSocket {
public:
    ListeningSocket();
    ~ListeningSocket();
    int Fd() const { return _fd; }
    int Port() const { return _port; }
    void Close();

private:
    int _fd = -1;
    int _port = 0;
};

// Sockets accepted by a server, closed together when it stops.
class ConnectionSet {
public:
    void Add(int fd);
    void Remove(int fd);
    void ShutdownAll();

private:
    std::mutex _lock;
    std::vector<int> _fds;
};

// A server on 127.0.0.1: one thread accepts, and each connection gets a
// worker thread running `serve`. Stop shuts every socket and joins every
// thread; a server whose `serve` uses its own members keeps this one as its
// last member, so it stops before they go.
class ThreadedServer {
public:
    explicit ThreadedServer(std::function<void(int fd)> serve);
    ~ThreadedServer();
    void Stop();
    int Port() const { return _socket.Port(); }
    bool stopping() const { return _stopping; }

private:
    void AcceptLoop();

    std::function<void(int)> _serve;
    ListeningSocket _socket;
    ConnectionSet _connections;
    std::atomic<bool> _stopping{false};
    std::mutex _lock;  // guards _workers
    std::vector<std::thread> _workers;
    std::thread _acceptThread;
};

struct HttpRecord {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};

class TestHttpServer {
public:
    explicit TestHttpServer(std::string root);
    ~TestHttpServer();
    void Stop();

    std::string Url(const std::string& path = "") const;
    void SetFault(const std::string& path, Fault fault);
    void ClearFaults();
    // The answer to every POST: status and body, gzip-compressed when asked.
    void SetPostAnswer(int status, std::string body, bool gzip = false);
    std::vector<HttpRecord> Requests() const;
    int RequestCount(const std::string& path) const;

private:
    void Serve(int fd);

    std::string _root;
    mutable std::mutex _lock;  // guards everything below
    std::map<std::string, Fault> _faults;
    std::vector<HttpRecord> _requests;
    int _postStatus = 200;
    std::string _postBody = "ok";
    bool _postGzip = false;
    ThreadedServer _server{[this](int fd) { Serve(fd); }};
};

class TestFtpServer {
public:
    TestFtpServer(std::string root, std::string user, std::string password);
    ~TestFtpServer();
    void Stop();

    // "ftp://127.0.0.1:port/" + path (no login inside).
    std::string Url(const std::string& path = "") const;
    void SetFault(const std::string& path, Fault fault);
    void SetRestSupported(bool supported) { _restSupported = supported; }
    std::vector<std::string> Commands() const;
    int CommandCount(const std::string& verb) const;

private:
    void Serve(int fd);

    std::string _root;
    std::string _user;
    std::string _password;
    std::atomic<bool> _restSupported{true};
    mutable std::mutex _lock;  // guards everything below
    std::map<std::string, Fault> _faults;
    std::vector<std::string> _commands;
    ThreadedServer _server{[this](int fd) { Serve(fd); }};
};

// Test helpers for files.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);

}  // namespace UpdateTest
