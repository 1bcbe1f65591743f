#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ProgramRun.h"
#include "network/TestServer.h"

#include <iostream>

namespace {

// A script that connects to the server on `port`, counts the bodies it is
// handed and says how many when it quits; `setup` runs on the receiver first.
std::string CountingScript(int port, const std::string& setup = "") {
    return R"(
        local received = 0
        local session
        function LuaGameAppStart()
            session = Vorn.Framework.Network.Lua.LuaByteSession.New()
            local receiver = session.LuaByteReceiver
            )" +
           setup + R"(
            receiver:Listen(function(body) received = received + 1 end)
            session:Connect('127.0.0.1', )" +
           std::to_string(port) + R"(, function(ok) print('connected ' .. tostring(ok)) end)
        end
        function LuaGameAppUpdate() end
        function LuaGameAppQuit() print('received ' .. received) end
    )";
}

// A SCPingMsg frame as the game server writes it: 9 bytes.
std::string PingFrames(std::size_t count) {
    const std::string ping("\x00\x00\x00\x05\x00\x03\x0d\x46\x00", 9);
    std::string out;
    out.reserve(count * ping.size());
    for (std::size_t i = 0; i < count; ++i)
        out += ping;
    return out;
}

// Frames at their real pace, so the server's bytes arrive while they run. Under
// AddressSanitizer freed memory waits in a quarantine that would count as
// resident; it is kept small so the peak measures what is held.
ProgramRun Play(const std::filesystem::path& dir, int port, int frames) {
    return RunVorn("run --package '" + (dir / "app.zip").string() +
                       "' --server 127.0.0.1:" + std::to_string(port) + " --frames " +
                       std::to_string(frames) + " --data-dir '" + (dir / "data").string() + "'",
                   "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:quarantine_size_mb=4\"");
}

}  // namespace

// A server that writes small frames as fast as it can must not take the
// client's memory, and the frames must keep running.
TEST(ReceiveFlood, PingFloodAfterConnectingKeepsTheClientsMemoryAndFramesBounded) {
    constexpr std::size_t FLOOD_BYTES = 256u * 1024 * 1024;
    const std::string chunk = PingFrames(64 * 1024 / 9);
    NetworkTest::TestServer flood([&](NetworkTest::TestConnection& connection) {
        // Ends once the client has gone (each write then fails at once).
        for (std::size_t sent = 0; sent < FLOOD_BYTES; sent += chunk.size())
            connection.Write(chunk);
    });
    NetworkTest::TestServer quiet([](NetworkTest::TestConnection& connection) {
        char rest;
        connection.ReadExact(&rest, 1);
    });

    auto quietDir = PackScripts("flood-quiet", CountingScript(quiet.Port()));
    ProgramRun baseline = Play(quietDir, quiet.Port(), 200);
    ASSERT_EQ(baseline.exitCode, 0) << baseline.output;

    // The scripts may set the bounds; the defaults are what the rest of the test
    // relies on, so it only sets what they already are and reads them back.
    auto floodDir = PackScripts(
        "flood",
        CountingScript(flood.Port(),
                       "receiver.MaxQueuedMessages = 65536 "
                       "print('bounds ' .. receiver.MaxQueuedMessages .. ' ' .. "
                       "receiver.MaxQueuedBytes .. ' ' .. receiver.MaxMessagesPerUpdate)"));
    ProgramRun run = Play(floodDir, flood.Port(), 200);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("connected true"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("played 200 frames"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("bounds 65536 33554432 4096"), std::string::npos) << run.output;
    // The queue holds at most 65536 bodies and the ring one read's worth.
    long grownKiB = run.peakResidentKiB - baseline.peakResidentKiB;
    RecordProperty("baselinePeakKiB", std::to_string(baseline.peakResidentKiB));
    RecordProperty("floodPeakKiB", std::to_string(run.peakResidentKiB));
    std::cout << "peak resident: quiet " << baseline.peakResidentKiB << " KiB, flood "
              << run.peakResidentKiB << " KiB\n";
    EXPECT_LT(grownKiB, 64 * 1024)
        << "quiet " << baseline.peakResidentKiB << " KiB, flood " << run.peakResidentKiB << " KiB";
}
