/*
 * Speaks the server's framed protocol over one blocking TCP connection, so tests can act as a game
 * client. Sending encodes a record into a frame and writes all its bytes; SendRaw skips the
 * encoding so that a test can send malformed input. Receiving takes a complete frame from the
 * reader, and calls Fill for more bytes only when there is none. Failures and timeouts surface as
 * exceptions, except in WaitClosed, which turns them into false.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace Msg = GameNetwork::Message;

TestClient::TestClient(uint16_t port, GameNetwork::Message::GameRecords records)
    : _records(std::move(records)), _socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (!_socket.Valid())
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(_socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
}

void TestClient::Send(const Msg::MessageRecord& record) {
    SendRaw(Vorn::Tools::MessageFrame::Encode(record, _records));
}

void TestClient::SendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // makes a connection closed by the server an error here rather than a SIGPIPE that would
        // end the test process.
        ssize_t sent = ::send(_socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("send: ") + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

// Makes one successful read and appends it to the reader, which may complete no message, one or
// several. Throws at the deadline.
bool TestClient::Fill(Clock::time_point deadline) {
    while (true) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            throw std::runtime_error("no answer from the server in time");
        pollfd entry{_socket.Get(), POLLIN, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // Nothing arrived in time; the check at the top of the loop then throws.
        if (ready <= 0)
            continue;
        char buffer[65536];
        ssize_t count = ::recv(_socket.Get(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // A reset counts as a close, just like an orderly end of stream, so callers need not care
        // how the server dropped them.
        if (count < 0 && errno == ECONNRESET)
            return false;
        if (count < 0)
            throw std::runtime_error(std::string("recv: ") + std::strerror(errno));
        if (count == 0)
            return false;
        _reader.Append(buffer, static_cast<size_t>(count));
        return true;
    }
}

Vorn::Tools::MessageFrame::Message TestClient::Receive(std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    while (true) {
        // Messages left over from an earlier read are handed out first, so two that arrived
        // together take two calls but only one read.
        if (auto body = _reader.Next())
            return Vorn::Tools::MessageFrame::DecodeBody(*body, _records);
        if (!Fill(deadline))
            throw std::runtime_error("the server closed the connection");
    }
}

bool TestClient::WaitClosed(std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    try {
        // Fill returns false only when the connection has ended. Its exceptions, for the deadline
        // or a failed read, mean that no close was seen.
        while (Fill(deadline)) {
        }
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

Msg::CSLoginMsg PasswordLogin(const std::string& username, const std::string& password) {
    Msg::CSLoginMsg login(Msg::Terminal::MOBIE, Msg::OSType::Android, "14", "Pixel 8");
    // The channel code and the credentials record go together: here the user name and password, in
    // QuickLogin the device id.
    login.SetChannelCode(Msg::ChannelCodeConstants::LOCAL_USER_PWD);
    auto credentials = std::make_shared<Msg::UserPasswordLogin>();
    credentials->SetUsername(username);
    credentials->SetPassword(password);
    login.SetUserpasswordLogin(credentials);
    return login;
}

Msg::CSLoginMsg QuickLogin(const std::string& deviceId) {
    Msg::CSLoginMsg login(Msg::Terminal::MOBIE, Msg::OSType::Android, "14", "Pixel 8");
    login.SetChannelCode(Msg::ChannelCodeConstants::QUICK_LOGIN);
    auto quick = std::make_shared<Msg::QuickLogin>();
    quick->SetDeviceId(deviceId);
    login.SetQuickLogin(quick);
    return login;
}
