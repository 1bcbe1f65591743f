/*
 * Runs HTTP and FTP test servers whose answers come from a folder on disk, bent per path by a
 * Fault. ThreadedServer accepts on a ListeningSocket and hands each connection to a worker thread,
 * which runs the owner's Serve and reads requests through ReadLine. Serve logs the request and
 * copies its Fault under the owner's lock, then sends without holding it, so a test can change
 * faults or read the log during a transfer. Stop has to wake the accept thread before joining it,
 * and shut the connections before joining the workers.
 */
#include "TestServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace UpdateTest {

namespace {

// Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a vanished peer into a
// false return; without it SIGPIPE would end the whole test process.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

// Reads one CRLF-terminated line (without the CRLF); false when the peer closed.
bool ReadLine(int fd, std::string& pending, std::string& line) {
    // Bytes received past the line stay in `pending` for the next call, so one connection must
    // keep passing the same string. After "USER a\r\nPA" arrives, line is "USER a" and pending is
    // "PA".
    for (;;) {
        std::size_t end = pending.find("\r\n");
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 2);
            return true;
        }
        char buffer[4096];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A path below `root` for a request path, or empty when it would leave it.
std::string Resolve(const std::string& root, const std::string& path) {
    // Normalizing first exposes a climb hidden in the middle: "a/../../x" becomes "../x" and is
    // refused, while "a/../b" becomes "b" and is allowed. relative_path drops the leading slash,
    // which would otherwise make the path replace `root` when joined.
    fs::path relative = fs::path(path).relative_path().lexically_normal();
    if (!relative.empty() && *relative.begin() == "..")
        return {};
    return (fs::path(root) / relative).string();
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign; a "%" nearer the end is copied as
        // it stands. "a%20b" becomes "a b".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Gzip(const std::string& text) {
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip wrapper
    // instead of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // compressBound covers the zlib wrapper; the extra 64 bytes leave room for the longer gzip
    // header and trailer, so the single Z_FINISH call below can complete.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to the bytes written. total_out is
    // read before deflateEnd releases the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Waits for one connection on a passive data socket.
int AcceptWithin(int listenFd, int timeoutMs) {
    // Polling first bounds the wait: a client that asks for a transfer but never connects costs
    // the timeout, not a worker blocked in accept. Timeout and error both give -1.
    pollfd poller{listenFd, POLLIN, 0};
    if (::poll(&poller, 1, timeoutMs) <= 0)
        return -1;
    return ::accept(listenFd, nullptr, nullptr);
}

}  // namespace

ListeningSocket::ListeningSocket() {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so servers in parallel tests do not collide;
    // getsockname below reads back the choice.
    address.sin_port = 0;
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_fd, 64) != 0) {
        throw std::runtime_error("test server cannot listen");
    }
    // The socket is already listening here, so a client told the port may connect before anyone
    // calls accept; the connection waits in the backlog.
    socklen_t length = sizeof address;
    ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
}

ListeningSocket::~ListeningSocket() {
    Close();
}

// May be called repeatedly: _fd becomes -1, so the destructor does nothing after an earlier Close.
// _port is kept, so an owner's Url still gives the same address after Stop.
void ListeningSocket::Close() {
    if (_fd >= 0) {
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
    }
    _fd = -1;
}

void ConnectionSet::Add(int fd) {
    std::lock_guard lock(_lock);
    _fds.push_back(fd);
}

void ConnectionSet::Remove(int fd) {
    std::lock_guard lock(_lock);
    std::erase(_fds, fd);
}

// Shuts the sockets down without closing them, because the worker serving each one still owns the
// descriptor. A blocked recv or send returns, the worker's Serve ends, and the worker then closes
// it.
void ConnectionSet::ShutdownAll() {
    std::lock_guard lock(_lock);
    for (int fd : _fds)
        ::shutdown(fd, SHUT_RDWR);
}

ThreadedServer::ThreadedServer(std::function<void(int fd)> serve) : _serve(std::move(serve)) {
    // Started in the body, once the other members exist. Connections can reach `serve` from this
    // moment, before the constructor returns, so whatever it uses must already be built.
    _acceptThread = std::thread([this] { AcceptLoop(); });
}

ThreadedServer::~ThreadedServer() {
    Stop();
}

void ThreadedServer::Stop() {
    // The exchange lets just the first caller do the work, so an explicit Stop followed by the
    // destructor joins nothing twice. It also sets the flag that AcceptLoop and the Serve loops
    // check.
    if (_stopping.exchange(true))
        return;
    ::shutdown(_socket.Fd(), SHUT_RDWR);
    // The listening socket is shut down before this join to wake a blocked accept, but closed
    // after it, so the accept thread cannot use a descriptor number that has been given to another
    // socket.
    _acceptThread.join();
    _socket.Close();
    // With the accept thread gone no connection can be added any more, so this reaches every
    // worker still running.
    _connections.ShutdownAll();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(_lock);
        // Takes the threads out under the lock and joins them outside it.
        workers.swap(_workers);
    }
    for (auto& worker : workers)
        worker.join();
}

void ThreadedServer::AcceptLoop() {
    for (;;) {
        int fd = ::accept(_socket.Fd(), nullptr, nullptr);
        // Stop's shutdown of the listening socket makes accept fail, which ends the loop.
        if (fd < 0)
            return;
        // A connection may be accepted just as Stop begins; it is closed here without getting a
        // worker.
        if (_stopping) {
            ::close(fd);
            return;
        }
        // Registered before its worker exists. Otherwise a quick worker could call Remove first,
        // leaving a stale descriptor in the set.
        _connections.Add(fd);
        std::lock_guard lock(_lock);
        _workers.emplace_back([this, fd] {
            _serve(fd);
            // Removed from the set before the close: once closed, the number can be reused, and
            // ShutdownAll would then hit an unrelated socket.
            _connections.Remove(fd);
            ::close(fd);
        });
    }
}

// ---- HTTP ----

TestHttpServer::TestHttpServer(std::string root) : _root(std::move(root)) {}

TestHttpServer::~TestHttpServer() {
    Stop();
}

void TestHttpServer::Stop() {
    _server.Stop();
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_server.Port()) + "/" + path;
}

void TestHttpServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(_lock);
    // Keys carry the leading slash of a request path, so callers pass "dir/a.bin" without one. A
    // later call for the same path replaces the earlier fault.
    _faults["/" + path] = fault;
}

void TestHttpServer::ClearFaults() {
    std::lock_guard lock(_lock);
    _faults.clear();
}

void TestHttpServer::SetPostAnswer(int status, std::string body, bool gzip) {
    std::lock_guard lock(_lock);
    _postStatus = status;
    _postBody = std::move(body);
    _postGzip = gzip;
}

std::vector<HttpRecord> TestHttpServer::Requests() const {
    std::lock_guard lock(_lock);
    // Returns a copy, since workers may append to the log as soon as the lock is released.
    return _requests;
}

int TestHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(_lock);
    // Compares with the path as the client sent it: percent escapes are not decoded and a query
    // string counts as part of it.
    return static_cast<int>(
        std::count_if(_requests.begin(), _requests.end(),
                      [&](const HttpRecord& r) { return r.path == "/" + path; }));
}

// Answers one request per connection; the worker closes the socket on return. The order of checks
// decides which fault wins: POST is answered first and ignores faults, then redirectTo, then
// status, and only then is the file looked up.
void TestHttpServer::Serve(int fd) {
    std::string pending, line;
    HttpRecord record;
    // A client that connects and leaves without a full line is not logged, so it does not affect
    // the request counts.
    if (!ReadLine(fd, pending, line))
        return;
    std::istringstream requestLine(line);
    requestLine >> record.method >> record.path;
    while (ReadLine(fd, pending, line) && !line.empty()) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // Names are lowered so that the lookups below work for any spelling. A repeated header
        // keeps its last value.
        record.headers[Lower(line.substr(0, colon))] = value;
    }
    if (auto it = record.headers.find("content-length"); it != record.headers.end()) {
        std::size_t length = std::stoul(it->second);
        // `pending` may already hold the start of the body, read together with the headers, so
        // only the rest is received. If the client closes early, the body is what arrived.
        while (pending.size() < length) {
            char buffer[65536];
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        record.body = pending.substr(0, length);
    }
    Fault fault;
    int postStatus;
    std::string postBody;
    bool postGzip;
    {
        std::lock_guard lock(_lock);
        // Logged before any answer goes out, so a client that has its answer is sure to find its
        // request in Requests().
        _requests.push_back(record);
        // Matched against the undecoded path. The fault is copied, so a later SetFault or
        // ClearFaults affects later requests and not this one.
        if (auto it = _faults.find(record.path); it != _faults.end())
            fault = it->second;
        postStatus = _postStatus;
        postBody = _postBody;
        postGzip = _postGzip;
    }
    if (record.method == "POST") {
        // Compressed first, because Content-Length must count the bytes on the wire.
        std::string body = postGzip ? Gzip(postBody) : postBody;
        std::string head = "HTTP/1.1 " + std::to_string(postStatus) +
                           " Answer\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                           (postGzip ? "Content-Encoding: gzip\r\n" : "") +
                           "Connection: close\r\n\r\n";
        SendText(fd, head + body);
        return;
    }
    if (!fault.redirectTo.empty()) {
        SendText(fd, "HTTP/1.1 302 Found\r\nLocation: /" + fault.redirectTo +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (fault.status != 0) {
        SendText(fd, "HTTP/1.1 " + std::to_string(fault.status) +
                         " Failure\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string file = Resolve(_root, PercentDecode(record.path.substr(0, record.path.find('?'))));
    if (file.empty() || !fs::is_regular_file(file)) {
        SendText(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // corruptWith stands in for the file's bytes, and the lengths and ranges below are computed
    // from it. The file itself must still exist, or the 404 above is sent.
    std::string content = fault.corruptWith.empty() ? ReadFile(file) : fault.corruptWith;
    std::string status = "200 OK";
    std::string extra;
    std::size_t start = 0;
    auto range = record.headers.find("range");
    if (range != record.headers.end() && !fault.ignoreRange &&
        range->second.starts_with("bytes=")) {
        // stoul stops at the dash, so "bytes=100-" gives 100. With a rangeShift of 7 the start is
        // 107, and the Content-Range below names 107 as well, so the client can see the mismatch
        // in the head.
        start = std::stoul(range->second.substr(6)) + static_cast<std::size_t>(fault.rangeShift);
        // A client that already holds the whole file and asks to resume at its end gets 416, as
        // there is no byte left to send.
        if (start >= content.size()) {
            SendText(fd,
                     "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: "
                     "close\r\n\r\n");
            return;
        }
        status = "206 Partial Content";
        // The last position is inclusive: for 1000 bytes from 107 this reads "bytes 107-999/1000".
        extra = "Content-Range: bytes " + std::to_string(start) + "-" +
                std::to_string(content.size() - 1) + "/" + std::to_string(content.size()) + "\r\n";
    }
    std::string body = content.substr(start);
    std::string head = "HTTP/1.1 " + status + "\r\n" + extra;
    // A 500-byte body with announceExtra 10 is announced as 510, so the client waits for bytes
    // that never come.
    if (!fault.noContentLength) {
        head += "Content-Length: " +
                std::to_string(static_cast<std::int64_t>(body.size()) + fault.announceExtra) +
                "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!SendText(fd, head))
        return;
    // Sleeps in 20 ms steps so that Stop is noticed soon, even during a long stall. A stallMs of
    // 50 takes three steps.
    for (int waited = 0; waited < fault.stallMs && !_server.stopping(); waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The head has already announced the full length, so a smaller limit shows up as a body that
    // breaks off. A dropAfter of 0 sends the head alone; -1 means no limit.
    std::size_t limit =
        fault.dropAfter >= 0 ? std::min<std::size_t>(body.size(), fault.dropAfter) : body.size();
    for (std::size_t sent = 0; sent < limit && !_server.stopping();) {
        // With a delay the pieces are 16 KiB, which makes the transfer slow and even; otherwise up
        // to 1 MiB goes at once.
        std::size_t chunk =
            std::min<std::size_t>(fault.chunkDelayMs > 0 ? 16384 : 1 << 20, limit - sent);
        if (!SendAll(fd, body.data() + sent, chunk))
            return;
        sent += chunk;
        if (fault.chunkDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.chunkDelayMs));
    }
    if (fault.endless) {
        const std::string filler(65536, 'x');
        // Ends when a send fails, either because the client closed or because Stop shut the
        // socket.
        while (!_server.stopping() && SendAll(fd, filler.data(), filler.size())) {
        }
        return;
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket closes.
    char drain[256];
    // Ends when the client closes its side, or when ShutdownAll shuts the socket, so an idle
    // client cannot hold up Stop.
    while (::recv(fd, drain, sizeof drain, 0) > 0) {
    }
}

// ---- FTP ----

TestFtpServer::TestFtpServer(std::string root, std::string user, std::string password)
    : _root(std::move(root)), _user(std::move(user)), _password(std::move(password)) {}

TestFtpServer::~TestFtpServer() {
    Stop();
}

void TestFtpServer::Stop() {
    _server.Stop();
}

std::string TestFtpServer::Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(_server.Port()) + "/" + path;
}

void TestFtpServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(_lock);
    _faults["/" + path] = fault;
}

std::vector<std::string> TestFtpServer::Commands() const {
    std::lock_guard lock(_lock);
    return _commands;
}

int TestFtpServer::CommandCount(const std::string& verb) const {
    std::lock_guard lock(_lock);
    // Counts log entries that begin with `verb`. The log holds verbs in upper case, so "RETR"
    // counts "RETR /a.bin" whatever case the client used.
    return static_cast<int>(
        std::count_if(_commands.begin(), _commands.end(),
                      [&](const std::string& c) { return c.rfind(verb, 0) == 0; }));
}

void TestFtpServer::Serve(int fd) {
    // The session's state is kept in locals, so clients connected at the same time do not share a
    // login, a working folder, a restart offset or a data socket.
    std::string pending, line, userName, cwd = "/";
    bool loggedIn = false;
    std::int64_t restOffset = 0;
    std::unique_ptr<ListeningSocket> passive;
    auto reply = [fd](const std::string& text) { return SendText(fd, text + "\r\n"); };
    // The virtual path ("/a/b") of an argument relative to the working folder.
    auto virtualOf = [&cwd](const std::string& argument) {
        std::string joined =
            argument.starts_with("/") ? argument : cwd + (cwd.ends_with("/") ? "" : "/") + argument;
        // With cwd "/a", the argument "b/../c" gives "/a/c". A path climbing above the root keeps
        // its "..", and Resolve then refuses it.
        return "/" + fs::path(joined).relative_path().lexically_normal().generic_string();
    };
    // Uses up the listener from the last EPSV or PASV, so each transfer needs its own. Resetting
    // it closes the listening socket; the accepted connection is separate and stays open.
    auto openData = [&]() -> int {
        if (!passive)
            return -1;
        int data = AcceptWithin(passive->Fd(), 5000);
        passive.reset();
        return data;
    };
    reply("220 test server ready");
    while (!_server.stopping() && ReadLine(fd, pending, line)) {
        std::string verb = line.substr(0, line.find(' '));
        std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
        std::transform(verb.begin(), verb.end(), verb.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        {
            std::lock_guard lock(_lock);
            // The password is masked, so it does not appear in what Commands() returns. Refused
            // commands are logged too.
            _commands.push_back(verb == "PASS" ? "PASS ***"
                                               : verb + (argument.empty() ? "" : " " + argument));
        }
        if (verb == "USER") {
            userName = argument;
            reply("331 password please");
            continue;
        }
        if (verb == "PASS") {
            loggedIn = userName == _user && argument == _password;
            reply(loggedIn ? "230 logged in" : "530 login incorrect");
            continue;
        }
        if (verb == "QUIT") {
            reply("221 bye");
            return;
        }
        // USER, PASS and QUIT are handled above; whatever follows needs a login.
        if (!loggedIn) {
            reply("530 not logged in");
            continue;
        }
        // Empty when the argument leads out of the root; the file commands below test for that
        // before touching the disk.
        std::string target = Resolve(_root, virtualOf(argument));
        if (verb == "PWD") {
            reply("257 \"" + cwd + "\"");
        } else if (verb == "CWD") {
            std::string next = virtualOf(argument);
            std::string real = Resolve(_root, next);
            if (!real.empty() && fs::is_directory(real)) {
                cwd = next;
                reply("250 ok");
            } else {
                reply("550 no such folder");
            }
        } else if (verb == "TYPE") {
            reply("200 type set");
        } else if (verb == "EPSV") {
            passive = std::make_unique<ListeningSocket>();
            reply("229 Entering Extended Passive Mode (|||" + std::to_string(passive->Port()) +
                  "|)");
        } else if (verb == "PASV") {
            passive = std::make_unique<ListeningSocket>();
            int port = passive->Port();
            // The port is sent as two bytes: 40000 becomes 156,64, since 156 * 256 + 64 = 40000.
            reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                  std::to_string(port % 256) + ")");
        } else if (verb == "SIZE") {
            if (!target.empty() && fs::is_regular_file(target)) {
                reply("213 " + std::to_string(fs::file_size(target)));
            } else {
                reply("550 no such file");
            }
        } else if (verb == "REST") {
            if (_restSupported) {
                // Only remembered here. The next RETR that finds its file uses the offset and sets
                // it back to 0.
                restOffset = std::stoll(argument);
                reply("350 restarting");
            } else {
                reply("502 no restarts");
            }
        } else if (verb == "RETR") {
            Fault fault;
            {
                std::lock_guard lock(_lock);
                // Looked up by virtual path, so a fault set for "dir/a" also applies after CWD dir
                // and RETR a.
                if (auto it = _faults.find(virtualOf(argument)); it != _faults.end())
                    fault = it->second;
            }
            if (target.empty() || !fs::is_regular_file(target)) {
                reply("550 no such file");
                continue;
            }
            std::string content = fault.corruptWith.empty() ? ReadFile(target) : fault.corruptWith;
            // An offset past the end is capped, which gives an empty transfer instead of a read
            // outside the content.
            std::size_t start =
                std::min<std::size_t>(static_cast<std::size_t>(restOffset), content.size());
            restOffset = 0;
            // Sent before the accept, which suits clients that connect straight after EPSV or PASV
            // as well as those that wait for this reply.
            reply("150 sending");
            int data = openData();
            if (data < 0) {
                reply("425 no data connection");
                continue;
            }
            std::size_t limit = content.size() - start;
            // The limit counts from the restart offset: dropAfter 100 with an offset of 50 sends
            // bytes 50 to 149.
            if (fault.dropAfter >= 0)
                limit = std::min<std::size_t>(limit, static_cast<std::size_t>(fault.dropAfter));
            bool sent = SendAll(data, content.data() + start, limit);
            ::close(data);
            // A set dropAfter is reported as aborted even when the file was shorter than the
            // limit. The control connection stays usable for a retry.
            reply(sent && fault.dropAfter < 0 ? "226 done" : "426 transfer aborted");
        } else if (verb == "STOR") {
            if (target.empty()) {
                reply("553 bad name");
                continue;
            }
            reply("150 receiving");
            int data = openData();
            if (data < 0) {
                reply("425 no data connection");
                continue;
            }
            std::string content;
            char buffer[65536];
            // The client closing the data connection marks the end of the upload. The file is
            // written after that, replacing any earlier one.
            for (ssize_t got; (got = ::recv(data, buffer, sizeof buffer, 0)) > 0;) {
                content.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(data);
            WriteFile(target, content);
            reply("226 stored");
        } else if (verb == "NLST" || verb == "LIST") {
            // An argument starting with a dash is taken as options, such as "-a", and the working
            // folder is listed.
            std::string folder =
                argument.empty() || argument.starts_with("-") ? Resolve(_root, cwd) : target;
            if (folder.empty() || !fs::is_directory(folder)) {
                reply("550 no such folder");
                continue;
            }
            std::vector<fs::directory_entry> entries(fs::directory_iterator(folder),
                                                     fs::directory_iterator{});
            // Directory iteration has no fixed order; sorting makes the listing repeatable.
            std::sort(entries.begin(), entries.end());
            std::string listing;
            for (const auto& entry : entries) {
                std::string name = entry.path().filename().string();
                if (verb == "NLST") {
                    listing += name + "\r\n";
                } else if (entry.is_directory()) {
                    // DOS-style lines with a fixed date, so the listing depends only on names,
                    // sizes and kinds.
                    listing += "01-02-24  10:00AM       <DIR>          " + name + "\r\n";
                } else {
                    listing += "01-02-24  10:00AM       " + std::to_string(entry.file_size()) +
                               " " + name + "\r\n";
                }
            }
            reply("150 listing");
            int data = openData();
            if (data < 0) {
                reply("425 no data connection");
                continue;
            }
            SendText(data, listing);
            ::close(data);
            reply("226 listed");
        } else if (verb == "MKD") {
            if (!target.empty() && !fs::exists(target) && fs::create_directory(target)) {
                reply("257 created");
            } else {
                reply("550 cannot create");
            }
        } else if (verb == "RMD") {
            std::error_code error;
            // With an error code, remove returns false for a folder that is not empty instead of
            // throwing, and the client gets 550.
            if (!target.empty() && fs::is_directory(target) && fs::remove(target, error)) {
                reply("250 removed");
            } else {
                reply("550 cannot remove");
            }
        } else if (verb == "DELE") {
            std::error_code error;
            if (!target.empty() && fs::is_regular_file(target) && fs::remove(target, error)) {
                reply("250 deleted");
            } else {
                reply("550 cannot delete");
            }
        } else {
            reply("502 not implemented");
        }
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string content;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // A file that cannot be opened gives -1 here, so a missing file and an empty one both return
    // an empty string. Tests that care must check for existence separately.
    if (size <= 0)
        return content;
    content.resize(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

// Creates missing parent folders and replaces the whole content. The stream is closed on return,
// so the file can be read straight away.
void WriteFile(const std::string& path, const std::string& content) {
    fs::path file(path);
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string MakeTempDir(const std::string& prefix) {
    std::random_device device;
    fs::path dir = fs::temp_directory_path() /
                   (prefix + "-" + std::to_string(device()) + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

}  // namespace UpdateTest
