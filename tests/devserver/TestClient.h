#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devserver/MessageFrame.h"
#include "devserver/UniqueFd.h"
#include "protocol/GameMessages.h"

// A game client for the development server's tests: a plain blocking socket on
// 127.0.0.1 that sends records in script frames and reads them back, waiting
// with a deadline. One thread at a time.
class TestClient {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds WAIT{10000};

    // `records` names what is sent and received (with a game's own protocol, its messages too).
    explicit TestClient(uint16_t port, GameNetwork::Message::GameRecords records = {});

    void Send(const GameNetwork::Message::MessageRecord& record);
    void SendRaw(std::string_view bytes);

    // The next message; std::runtime_error when none comes in time or the
    // server closes the connection.
    Vorn::Tools::MessageFrame::Message Receive(std::chrono::milliseconds wait = WAIT);

    // The next message, which must be a T (std::runtime_error naming both otherwise).
    template <class T>
    std::unique_ptr<T> Expect(std::chrono::milliseconds wait = WAIT) {
        auto message = Receive(wait);
        auto* typed = dynamic_cast<T*>(message.Record.get());
        if (!typed)
            throw std::runtime_error(std::string("expected ") + T().RecordName() + ", got " +
                                     message.Record->ToString());
        message.Record.release();
        return std::unique_ptr<T>(typed);
    }

    // True when the server closes the connection within `wait`; messages that
    // arrive before the close are dropped.
    bool WaitClosed(std::chrono::milliseconds wait = WAIT);

private:
    // Reads once (waiting up to the deadline); false at end of stream.
    bool Fill(Clock::time_point deadline);

    GameNetwork::Message::GameRecords _records;
    Vorn::Tools::UniqueFd _socket;
    Vorn::Tools::FrameReader _reader{16 * 1024 * 1024};
};

// A login record as the sample client sends it.
GameNetwork::Message::CSLoginMsg PasswordLogin(const std::string& username,
                                               const std::string& password);
GameNetwork::Message::CSLoginMsg QuickLogin(const std::string& deviceId);
