#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// A receiver fed a server's byte stream as the receive loop feeds it, with the
// pump run between two reads; what its listener got (as text) and the failure
// that ended the stream are kept for comparison. The frame targets share it.
template <class Receiver>
struct ReceiverFeed {
    Receiver receiver;
    std::vector<std::string> received;
    std::string failure;

    // What the pump and the receive loop do between two reads; after a failure
    // the loop has ended and only the pump runs.
    void Drain(bool loopRuns) {
        for (int i = 0; i < 100000 && receiver.QueuedMessages() > 0; ++i) {
            receiver.Update();
            if (loopRuns)
                receiver.WaitForRoom(std::chrono::milliseconds(0));
        }
    }

    bool Feed(const uint8_t* bytes, std::size_t count) {
        try {
            receiver.Receive(bytes, static_cast<int32_t>(count));
            Drain(true);
            return true;
        } catch (const std::exception& e) {
            failure = e.what();
            Drain(false);
            return false;
        }
    }

    // The stream in reads of the sizes of `pieces`, in turn, until it ends or fails.
    void FeedInPieces(const std::vector<uint8_t>& stream, const std::vector<std::size_t>& pieces) {
        std::size_t at = 0;
        for (std::size_t i = 0; at < stream.size(); ++i) {
            std::size_t count = std::min(pieces[i % pieces.size()], stream.size() - at);
            if (!Feed(stream.data() + at, count))
                return;
            at += count;
        }
    }

    bool SameAs(const ReceiverFeed& other) const {
        return received == other.received && failure == other.failure;
    }
};

// The sizes of the reads a stream arrives in, taken from the fuzzer's input.
inline std::vector<std::size_t> ReadSizes(FuzzedDataProvider& input) {
    std::vector<std::size_t> pieces;
    for (int i = 0; i < 16; ++i)
        pieces.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 64));
    return pieces;
}
