// Native-record frames against script frames of the same body size (a batch of
// 10 troops, each with strings and lists):
// - cutting 1000 frames out of the receive ring and handing them to a listener,
//   without sockets: ThriftReceiver (which also reads every body as its record)
//   against LuaByteReceiver (which hands the body on as bytes);
// - the same over loopback: a ThriftSession and a LuaByteSession each ask a
//   server for a burst of 1000 frames and pump until all have reached their
//   listener.
// The ratio is the native path's time over the script path's: what reading the
// records costs on top of framing the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "RatioReporter.h"
#include "TroopBatch.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSession.h"
#include "network/thrift/ThriftMapping.h"
#include "network/thrift/ThriftReceiver.h"
#include "network/thrift/ThriftSession.h"
#include "protocol/GameMessageMapping.h"
#include "protocol/GameMessages.h"
#include "protocol/RecordCodec.h"

namespace {

using namespace GameNetwork::Message;
using Vorn::Framework::Network::Lua::LuaByteReceiver;
using Vorn::Framework::Network::Lua::LuaByteSession;
using Vorn::Framework::Network::Thrift::ThriftMapping;
using Vorn::Framework::Network::Thrift::ThriftReceiver;
using Vorn::Framework::Network::Thrift::ThriftSession;

constexpr int FRAMES_PER_BATCH = 1000;

std::string BigEndian(uint32_t value, int width) {
    std::string out;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    return out;
}

const std::string& Body() {
    static const std::string body = RecordCodec::Encode(VornBench::MakeTroopBatch());
    return body;
}

std::string NativeFrames(int count) {
    std::string frame =
        BigEndian(static_cast<uint32_t>(ThriftMapping::GetMsgID(VornBench::MakeTroopBatch())), 4) +
        std::string("\x00\x01\x00\x00", 4) + BigEndian(0, 2) +
        BigEndian(static_cast<uint32_t>(Body().size()), 4) + Body();
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

std::string ScriptFrames(int count) {
    std::string frame = BigEndian(static_cast<uint32_t>(Body().size()), 4) + Body();
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

template <class ReceiverType, class Message>
void CutFrames(benchmark::State& state, const std::string& chunk) {
    ReceiverType receiver;
    long long received = 0;
    receiver.Listen(ReceiverType::Listener::FromCallable([&](const Message&) { ++received; }));
    for (auto _ : state) {
        receiver.Receive(reinterpret_cast<const uint8_t*>(chunk.data()),
                         static_cast<int32_t>(chunk.size()));
        receiver.Update();
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
    state.counters["body_bytes"] = static_cast<double>(Body().size());
}

void BM_NativeCutFrames(benchmark::State& state) {
    CutFrames<ThriftReceiver, std::shared_ptr<apache::thrift::TBase>>(
        state, NativeFrames(FRAMES_PER_BATCH));
}

void BM_ScriptCutFrames(benchmark::State& state) {
    CutFrames<LuaByteReceiver, std::string>(state, ScriptFrames(FRAMES_PER_BATCH));
}

bool ReadExact(int fd, char* into, std::size_t count) {
    for (std::size_t at = 0; at < count;) {
        ssize_t n = ::recv(fd, into + at, count - at, 0);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// On loopback: every request of `requestSize` bytes is answered with `burst`.
VornBench::LoopbackServer BurstServer(std::size_t requestSize, std::string burst) {
    return VornBench::LoopbackServer([requestSize, burst = std::move(burst)](int fd) {
        std::vector<char> request(requestSize);
        while (ReadExact(fd, request.data(), request.size()) && WriteAll(fd, burst)) {
        }
    });
}

template <class SessionType>
void ConnectAndWait(SessionType& session, int port) {
    session.Connect("127.0.0.1", port, nullptr);
    while (!session.IsConnected()) {
        session.Update();
        std::this_thread::yield();
    }
    session.Update();
}

void BM_NativeLoopback(benchmark::State& state) {
    // The request is one CSPingMsg frame: identifier, prefix, header length 0,
    // body length and the empty record's stop byte.
    auto server = BurstServer(15, NativeFrames(FRAMES_PER_BATCH));
    auto session = ThriftSession::Create();
    long long received = 0;
    session->ThriftReceiver()->Listen(ThriftReceiver::Listener::FromCallable(
        [&](const std::shared_ptr<apache::thrift::TBase>&) { ++received; }));
    ConnectAndWait(*session, server.Port());
    for (auto _ : state) {
        long long until = received + FRAMES_PER_BATCH;
        session->ThriftSender()->Send(CSPingMsg());
        while (received < until)
            session->Update();
    }
    session->Disconnect();
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

void BM_ScriptLoopback(benchmark::State& state) {
    auto server = BurstServer(5, ScriptFrames(FRAMES_PER_BATCH));
    auto session = LuaByteSession::Create();
    long long received = 0;
    session->LuaByteReceiver()->Listen(
        LuaByteReceiver::Listener::FromCallable([&](const std::string&) { ++received; }));
    ConnectAndWait(*session, server.Port());
    const char request = 'r';
    for (auto _ : state) {
        long long until = received + FRAMES_PER_BATCH;
        session->LuaByteSender()->Send(1, &request);
        while (received < until)
            session->Update();
    }
    session->Disconnect();
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

BENCHMARK(BM_NativeCutFrames);
BENCHMARK(BM_ScriptCutFrames);
BENCHMARK(BM_NativeLoopback)->UseRealTime();
BENCHMARK(BM_ScriptLoopback)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    InstallThriftMapping();
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_NativeCutFrames", "BM_ScriptCutFrames",
          "for information: reading each body as its record, against handing it on"},
         {"BM_NativeLoopback/real_time", "BM_ScriptLoopback/real_time",
          "for information: native-record frames/s is the inverse"}});
}
