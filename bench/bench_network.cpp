// The network layer against the plain work it stands for:
// - cutting 100-byte-body frames out of the receive ring into queued bodies,
//   against a minimal cutter over a flat buffer;
// - the same frames handed to a Lua listener function, against a C++ loop
//   calling that function with the same bodies (the ceiling);
// - the ring's block copies against memcpy of the same bytes;
// - loopback throughput and one-message round trip of a session (sender, send
//   loop, receive loop, per-frame pump, native listener) against a raw
//   blocking-socket loop writing and reading the same frames through the same
//   echo server. The pump counts one frame per call.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "RatioReporter.h"
#include "binding/Binding.h"
#include "network/LoopByteBuffer.h"
#include "network/ScriptExports.h"
#include "network/script/LuaByteReceiver.h"
#include "network/script/LuaByteSession.h"

using Vorn::Core::LoopByteBuffer;
using Vorn::Framework::Network::Session;
using Vorn::Framework::Network::Lua::LuaByteReceiver;
using Vorn::Framework::Network::Lua::LuaByteSession;

namespace {

// Times the layers one by one, from cutting frames in memory up to a whole session over loopback.
// A frame is a four-byte big-endian length followed by its body, and MakeFrames builds the input
// for the cutting, Lua and raw-socket benchmarks. The in-memory pairs push one prebuilt batch
// through per iteration and empty it before the next. The loopback pairs share the echo server
// behind Server(), and their clients keep a running count of received frames, so a benchmark sends
// first and then pumps until that count equals the total it has sent.
constexpr int BODY = 100;
constexpr int FRAMES_PER_BATCH = 1000;

// With a body of 100 each frame is 104 bytes, header 00 00 00 64 in hex, so a batch of 1000 is one
// chunk of 104000 bytes.
std::string MakeFrames(int count, int body) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        uint32_t n = static_cast<uint32_t>(body);
        char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 8), static_cast<char>(n)};
        out.append(header, 4);
        // The fill letter runs from a to z and starts over at frame 26.
        out.append(static_cast<std::size_t>(body), static_cast<char>('a' + i % 26));
    }
    return out;
}

// A receiver whose queue the benchmark empties through Update, as the flat
// cutter empties its own: the queue's room comes back as it would in a game.
struct DrainingReceiver : LuaByteReceiver {
    std::size_t bytes = 0;
    DrainingReceiver() {
        // The listener captures this, so the receiver has to stay where it was built for as long
        // as it listens.
        Listen(Listener::FromCallable([this](const std::string& body) { bytes += body.size(); }));
    }
    void Drain() { Update(); }
};

void BM_LoopBufferCutFrames(benchmark::State& state) {
    const std::string chunk = MakeFrames(FRAMES_PER_BATCH, BODY);
    DrainingReceiver receiver;
    for (auto _ : state) {
        // The chunk ends on a frame boundary, so no partial frame carries over into the next
        // iteration.
        receiver.Receive(reinterpret_cast<const uint8_t*>(chunk.data()),
                         static_cast<int32_t>(chunk.size()));
        receiver.Drain();
    }
    benchmark::DoNotOptimize(receiver.bytes);
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

void BM_FlatBufferCutFrames(benchmark::State& state) {
    const std::string chunk = MakeFrames(FRAMES_PER_BATCH, BODY);
    // One MiB holds the 104000-byte chunk with room to spare. The memcpy below checks no bounds,
    // so a larger batch or body has to stay within this size.
    auto* flat = static_cast<uint8_t*>(std::aligned_alloc(64, 1 << 20));
    std::deque<std::string> queue;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::memcpy(flat, chunk.data(), chunk.size());
        std::size_t at = 0;
        // The subtraction is unsigned but can't wrap: at only moves past a frame once the check
        // below has found all of it in the chunk.
        while (chunk.size() - at >= 4) {
            uint32_t n = (uint32_t{flat[at]} << 24) | (uint32_t{flat[at + 1]} << 16) |
                         (uint32_t{flat[at + 2]} << 8) | flat[at + 3];
            if (chunk.size() - at - 4 < n)
                break;
            // Each body gets its own string, so the cutter pays for a copy per frame and not just
            // for finding the boundaries.
            queue.emplace_back(reinterpret_cast<const char*>(flat + at + 4), n);
            at += 4 + n;
        }
        // Emptied in every iteration like the receiver's queue, so neither side grows with the
        // iteration count.
        while (!queue.empty()) {
            bytes += queue.front().size();
            queue.pop_front();
        }
    }
    benchmark::DoNotOptimize(bytes);
    std::free(flat);
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

// Both Lua benchmarks run this same text, each in a state of its own, so the function called is
// identical and only the way to it differs.
const char LUA_LISTENER[] = R"(
    bytes = 0
    function OnBody(body) bytes = bytes + #body end
)";

// The frames reach OnBody through Listen, as a game's script receives them.
void BM_FramesToLuaListener(benchmark::State& state) {
    const std::string chunk = MakeFrames(FRAMES_PER_BATCH, BODY);
    Vorn::Script::Binding::LuaState lua;
    Vorn::Framework::Network::OpenNetworkScriptExports(lua);
    lua.DoString(LUA_LISTENER, "=bench");
    auto receiver = std::make_shared<LuaByteReceiver>();
    lua_State* L = lua.L();
    // PushValue leaves the receiver on the Lua stack and lua_setglobal pops it into a global,
    // which the script line below needs in order to call Listen.
    Vorn::Script::Binding::PushValue(L, receiver);
    lua_setglobal(L, "receiver");
    lua.DoString("receiver:Listen(OnBody)", "=bench");
    for (auto _ : state) {
        receiver->Receive(reinterpret_cast<const uint8_t*>(chunk.data()),
                          static_cast<int32_t>(chunk.size()));
        receiver->Update();
    }
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

// The ceiling: the same function called from C++ with the same bodies.
void BM_LuaListenerCeiling(benchmark::State& state) {
    std::vector<std::string> bodies;
    const std::string chunk = MakeFrames(FRAMES_PER_BATCH, BODY);
    // The body size is fixed, so the bodies start at 4, 108, 212 and so on. They are cut before
    // the timed loop, which leaves only the calls to be measured.
    for (std::size_t at = 0; at < chunk.size(); at += 4 + BODY)
        bodies.push_back(chunk.substr(at + 4, BODY));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, LUA_LISTENER);
    lua_getglobal(L, "OnBody");
    // luaL_ref pops the function and returns an integer key, so the loop fetches it by index and
    // not by a global name lookup.
    int function = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (const std::string& body : bodies) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, function);
            lua_pushlstring(L, body.data(), body.size());
            // A successful call leaves nothing on the stack, as no results are asked for. A failed
            // one leaves its error message, which is popped so the stack doesn't grow over the
            // iterations.
            if (lua_pcall(L, 1, 0, 0) != 0)
                lua_pop(L, 1);
        }
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

constexpr int COPY_BLOCK = 64 * 1024;

void BM_LoopBufferCopy(benchmark::State& state) {
    // Room for four blocks, though each iteration reads back the block it has just written, so no
    // more than one is held at a time.
    LoopByteBuffer buffer(4 * COPY_BLOCK);
    // aligned_alloc wants a size that is a multiple of the alignment; 65536 is 1024 times 64.
    auto* in = static_cast<uint8_t*>(std::aligned_alloc(64, COPY_BLOCK));
    auto* out = static_cast<uint8_t*>(std::aligned_alloc(64, COPY_BLOCK));
    // Writing the source first also maps its pages, so the loop doesn't pay for their first touch.
    std::memset(in, 7, COPY_BLOCK);
    for (auto _ : state) {
        buffer.WriteBytes(in, 0, COPY_BLOCK);
        buffer.ReadBytes(out, 0, COPY_BLOCK);
        benchmark::DoNotOptimize(out[0]);
    }
    std::free(in);
    std::free(out);
    state.SetBytesProcessed(state.iterations() * COPY_BLOCK);
}

void BM_Memcpy(benchmark::State& state) {
    auto* in = static_cast<uint8_t*>(std::aligned_alloc(64, COPY_BLOCK));
    auto* mid = static_cast<uint8_t*>(std::aligned_alloc(64, 4 * COPY_BLOCK));
    auto* out = static_cast<uint8_t*>(std::aligned_alloc(64, COPY_BLOCK));
    std::memset(in, 7, COPY_BLOCK);
    int slot = 0;
    for (auto _ : state) {
        // The same two copies as the ring: in to the storage, the storage out.
        std::memcpy(mid + slot * COPY_BLOCK / 2, in, COPY_BLOCK);
        std::memcpy(out, mid + slot * COPY_BLOCK / 2, COPY_BLOCK);
        // Moves the target by half a block each time, through offsets 0, 32768, 65536 and 98304.
        // The last copy ends at 163840, inside the 262144 bytes of mid.
        slot = (slot + 1) % 4;
        benchmark::DoNotOptimize(out[0]);
    }
    std::free(in);
    std::free(mid);
    std::free(out);
    state.SetBytesProcessed(state.iterations() * COPY_BLOCK);
}

// A byte echo server on 127.0.0.1, one connection at a time.
VornBench::LoopbackServer& Server() {
    // Started by the first call and kept until the process exits, so the session and raw clients
    // talk to the same server.
    static VornBench::LoopbackServer server([](int fd) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            // Zero means the client has closed its end and a negative value is an error; either
            // way this connection is done.
            if (n <= 0)
                return;
            // send may take fewer bytes than it is given, so the rest is offered again until the
            // whole read has been echoed.
            for (ssize_t at = 0; at < n;) {
                ssize_t sent =
                    ::send(fd, buffer.data() + at, static_cast<std::size_t>(n - at), MSG_NOSIGNAL);
                if (sent <= 0)
                    return;
                at += sent;
            }
        }
    });
    return server;
}

struct SessionClient {
    std::shared_ptr<LuaByteSession> session = LuaByteSession::Create();
    long long received = 0;
    std::string body = std::string(BODY, 'b');

    SessionClient() {
        // Listening starts before Connect, so no frame can arrive while there is nobody to count
        // it.
        session->LuaByteReceiver()->Listen(
            LuaByteReceiver::Listener::FromCallable([this](const std::string&) { ++received; }));
        session->Connect("127.0.0.1", Server().Port(), nullptr);
        while (!session->IsConnected()) {
            session->Update();
            std::this_thread::yield();
        }
        session->Update();
    }
    // The server handles one connection at a time, so the next client is served only after this
    // one has gone.
    ~SessionClient() { session->Disconnect(); }
    // Passes the bare body; the session's sender puts the length in front, which makes it the same
    // 104-byte frame RawClient sends.
    void Send() { session->LuaByteSender()->Send(BODY, body.data()); }
    // count is a running total since the client was built, not a number of further frames. With
    // one frame counted per Update, a batch takes at least 1000 calls.
    void PumpUntil(long long count) {
        while (received < count)
            session->Update();
    }
};

struct RawClient {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string frame = MakeFrames(1, BODY);
    std::vector<uint8_t> in = std::vector<uint8_t>(1 << 20);
    // Bytes at the front of in that were received but not yet cut into frames.
    std::size_t have = 0;
    long long received = 0;

    RawClient() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(Server().Port()));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Turns off Nagle's algorithm, which could hold back a small frame until earlier data is
        // acknowledged and so distort the round trip.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawClient() { ::close(fd); }
    void Send() { ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL); }
    // Reads until the running total reaches count, or returns early if the connection ends. If 250
    // bytes arrive, two frames use 208, and the remaining 42 hold a header but not its body; they
    // move to the front and the next recv appends after them.
    void ReadUntil(long long count) {
        while (received < count) {
            // Less than one frame is left after each pass, so there is room to read into; a
            // zero-length recv would return 0 and look like a closed connection.
            ssize_t n = ::recv(fd, in.data() + have, in.size() - have, 0);
            if (n <= 0)
                return;
            have += static_cast<std::size_t>(n);
            std::size_t at = 0;
            while (have - at >= 4) {
                // Each byte is widened to uint32_t before its shift, since a byte of 128 or more
                // shifted by 24 would not fit a signed int.
                uint32_t length = (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) |
                                  (uint32_t{in[at + 2]} << 8) | in[at + 3];
                if (have - at - 4 < length)
                    break;
                std::string body(reinterpret_cast<const char*>(in.data() + at + 4), length);
                benchmark::DoNotOptimize(body.data());
                at += 4 + length;
                ++received;
            }
            // memmove and not memcpy, because the leftover bytes and their new place can overlap.
            std::memmove(in.data(), in.data() + at, have - at);
            have -= at;
        }
    }
};

void BM_SessionThroughput(benchmark::State& state) {
    SessionClient client;
    long long sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < FRAMES_PER_BATCH; ++i)
            client.Send();
        sent += FRAMES_PER_BATCH;
        client.PumpUntil(sent);
    }
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

void BM_RawSocketThroughput(benchmark::State& state) {
    RawClient client;
    long long sent = 0;
    for (auto _ : state) {
        // The whole batch goes out before anything is read, so the 104000 bytes have to fit in the
        // socket buffers along the way. With a much larger batch, client and server could both
        // block in send.
        for (int i = 0; i < FRAMES_PER_BATCH; ++i)
            client.Send();
        sent += FRAMES_PER_BATCH;
        client.ReadUntil(sent);
    }
    state.SetItemsProcessed(state.iterations() * FRAMES_PER_BATCH);
}

void BM_SessionRoundTrip(benchmark::State& state) {
    SessionClient client;
    long long sent = 0;
    for (auto _ : state) {
        client.Send();
        // One message is in flight at a time, so an iteration lasts one full trip there and back.
        client.PumpUntil(++sent);
    }
}

void BM_RawSocketRoundTrip(benchmark::State& state) {
    RawClient client;
    long long sent = 0;
    for (auto _ : state) {
        client.Send();
        client.ReadUntil(++sent);
    }
}

BENCHMARK(BM_LoopBufferCutFrames);
BENCHMARK(BM_FlatBufferCutFrames);
// Repetitions adds /repeats:5 to the reported name, and the pairs in main have to spell it the
// same way.
BENCHMARK(BM_FramesToLuaListener)->Repetitions(5);
BENCHMARK(BM_LuaListenerCeiling)->Repetitions(5);
BENCHMARK(BM_LoopBufferCopy);
BENCHMARK(BM_Memcpy);
// Wall time, because much of the work happens on other threads and in waiting, which this thread's
// CPU time would miss. It also adds /real_time to the name.
BENCHMARK(BM_SessionThroughput)->UseRealTime();
BENCHMARK(BM_RawSocketThroughput)->UseRealTime();
BENCHMARK(BM_SessionRoundTrip)->UseRealTime();
BENCHMARK(BM_RawSocketRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The limits are on time, so a rate of 0.6x becomes 1 / 0.6, about 1.67x, and 0.7x becomes
    // about 1.43x.
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_LoopBufferCutFrames", "BM_FlatBufferCutFrames",
          "at most 1.67x (frames/s at least 0.6x; stretch 0.8x)"},
         {"BM_FramesToLuaListener/repeats:5", "BM_LuaListenerCeiling/repeats:5",
          "at most 1.43x (frames/s at least 0.7x the ceiling's)"},
         {"BM_LoopBufferCopy", "BM_Memcpy", "bytes/s against memcpy, for information"},
         {"BM_SessionThroughput/real_time", "BM_RawSocketThroughput/real_time",
          "at most 1.43x (frames/s at least 0.7x)"},
         {"BM_SessionRoundTrip/real_time", "BM_RawSocketRoundTrip/real_time", "at most 1.3x"}});
}
