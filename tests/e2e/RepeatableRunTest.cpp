/*
 * Creates a game with vorn new, swaps in a main script that logs in and pings while clicks land,
 * packs it and plays the package in batches of parallel runs. Each run leaves a trace and a
 * screenshot in a folder of its own. The first run is checked for having really talked to the
 * server, and the others must then match its trace and picture byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// A game whose every step hangs on its server: it connects as the window
// opens, logs in while clicks land, and each click sends a ping. Everything
// that arrives is logged with its frame, and the label shows it, so a run
// that heard an answer one frame sooner or later gives another trace and
// another picture.
constexpr const char* GAME_MAIN = R"LUA(
local Main = { clicks = 0, pongs = 0, passport = "-", connected = false }

local cjson = require("cjson")
local GameMessage = require("GameMessage")
local AssetManager = Vorn.Framework.Asset.AssetManager
local Bridge = Vorn.Framework.Lua.LuaEventBridge
local session

function Main.Log(text)
    Engine.Debug.Log("[repeat] frame " .. Engine.Time.frameCount .. ": " .. text)
end

local function Send(name, record)
    local body = GameMessage.EncodeBody(name, record)
    session.LuaByteSender:Send(#body, body)
end

local function Show()
    Main.label.text = Main.clicks .. " / " .. Main.pongs .. " / " .. Main.passport:sub(1, 8)
end

function Main.Start() end

function Main.Count()
    Main.clicks = Main.clicks + 1
    -- What the game was told, not session.IsConnected, which follows the
    -- connecting thread even within a frame.
    Main.Log("click " .. Main.clicks .. (Main.connected and ", ping" or ", not connected yet"))
    if Main.connected then Send("CSPingMsg", {}) end
    Show()
end

local handlers = {}

function Main.SignIn(userId)
    local root = Engine.Prefab.Instantiate(AssetManager.GetAsset("UI/UIRoot", "GameObject"))
    local window = Engine.Prefab.Instantiate(AssetManager.GetAsset("UI/MainWindow", "GameObject"),
        root.transform:Find("Canvas"))
    local facade = window:GetComponent("UIFacade")
    Main.label = facade:GetReferenceByName("lbClicks")
    for _, element in ipairs(facade.uiElements) do
        if element.name == "btnCount" then handlers[element.eventId] = Main.Count end
    end
    Bridge.Instance:SetStringEventHandler(function(id, sender, param, tag)
        if handlers[id] then handlers[id](sender, param, tag) end
    end)
    local server = cjson.decode(Utility.FileReadAllText("server.json"))
    session = Vorn.Framework.Network.Lua.LuaByteSession.New()
    session.LuaByteReceiver:Listen(function(body)
        local name, record = GameMessage.DecodeBody(body)
        if name == "SCPingMsg" then Main.pongs = Main.pongs + 1 end
        if name == "SCLoginMsg" and record.passportId then Main.passport = record.passportId end
        Main.Log("got " .. name .. " (pongs " .. Main.pongs .. ", passport " .. Main.passport .. ")")
        Show()
    end)
    Main.Log("connecting")
    session:Connect(server.host, server.port, function(ok)
        Main.Log(ok and "connected" or "not connected")
        if not ok then return end
        Main.connected = true
        Send("CSLoginMsg", { channelCode = "001", terminal = 2, osType = 2, osVersion = "test", deviceModel = "test",
            deviceId = "repeat", quickLogin = { deviceId = "repeat" } })
        Send("CSPingMsg", {})
    end)
end

function Main.Update() end

return Main
)LUA";

// Binary mode keeps the bytes of a screenshot as they are. A file that cannot be opened gives an
// empty string and no error, so callers have to check for emptiness where it matters.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What one run left behind. The trace and picture are compared between runs; the console output
// only explains a failure.
struct Outcome {
    ProgramRun run;
    std::string trace;
    std::string picture;
};

}  // namespace

// The bar of a run on the virtual clock: the same trace and the same picture
// every time, however the runs' threads and the server's are scheduled. Five
// runs play at once, four times over, so the machine is loaded while they do.
TEST(RepeatableRun, RunsOfAGameThatConnectsWhileClicksLandRepeatExactly) {
    // Only the parent folder is made here; vorn new gets a path that does not exist yet.
    fs::path dir = FreshFolder("repeatable");
    fs::path game = dir / "game";
    ProgramRun made = RunVorn("new '" + game.string() + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Must come after vorn new, which lays out the project, and before the pack, which reads it.
    // The temporary stream is closed at the end of the statement, so the whole script is on disk
    // by then.
    std::ofstream(game / "assets" / "Lua" / "Game" / "Main.lua", std::ios::trunc) << GAME_MAIN;
    ProgramRun packed =
        RunVorn("pack '" + game.string() + "' -o '" + (dir / "app.zip").string() + "'");
    ASSERT_EQ(packed.exitCode, 0) << packed.output;

    // One click in each of the frames 1 to 12. Clicks that land before the connection is up are
    // logged but send no ping; the later ones do.
    std::string clicks;
    for (int frame = 1; frame <= 12; ++frame)
        clicks += " --click btnCount@" + std::to_string(frame);
    constexpr int RUNS = 20;
    // Has to divide RUNS evenly, since the inner loop always starts a full batch: 20 and 5 give
    // four batches, while 22 runs would make the last batch write past the end of the vector.
    constexpr int AT_ONCE = 5;
    // Sized before any thread starts and never grown, so each thread can fill its own element
    // without a lock.
    std::vector<Outcome> outcomes(RUNS);
    for (int first = 0; first < RUNS; first += AT_ONCE) {
        std::vector<std::thread> batch;
        for (int i = first; i < first + AT_ONCE; ++i) {
            // The index is captured by value because the loop changes it while the threads run.
            // The rest is captured by reference, which holds because the batch is joined before
            // those variables go away.
            batch.emplace_back([&, i] {
                fs::path run = dir / ("run" + std::to_string(i));
                fs::create_directories(run);
                // Frame 9 lies inside the span of the clicks, so the picture catches the label
                // while its counts are still changing. An answer heard a frame early or late can
                // then show up in it.
                outcomes[i].run = RunVorn(
                    "run '" + (dir / "app.zip").string() +
                    "' --virtual-clock --quiet --strict --frames 40 --data-dir '" +
                    (run / "data").string() + "' --trace '" + (run / "trace.txt").string() +
                    "' --screenshot '" + (run / "shot.png").string() + "' --at-frame 9" + clicks);
                // RunVorn returns only after the program has ended, so both files are complete
                // when they are read.
                outcomes[i].trace = ReadFile(run / "trace.txt");
                outcomes[i].picture = ReadFile(run / "shot.png");
            });
        }
        for (auto& thread : batch)
            thread.join();
    }
    // Run 0 is the measure for the rest, so the test stops here if it failed. In the steps below,
    // the login answer is logged with no pongs yet, matching a script that sends its login before
    // its first ping. Seven pongs mean that answers to pings kept arriving.
    const Outcome& reference = outcomes[0];
    ASSERT_EQ(reference.run.exitCode, 0) << reference.run.output << reference.trace;
    // The exchange did happen while the clicks landed.
    for (const char* step :
         {"connected", "got SCLoginMsg (pongs 0, passport ", "click 12, ping", "(pongs 7,"})
        EXPECT_NE(reference.trace.find(step), std::string::npos) << step << "\n" << reference.trace;
    // Without this check, runs that all failed to write a screenshot would compare as equal.
    EXPECT_FALSE(reference.picture.empty());
    for (int i = 1; i < RUNS; ++i) {
        EXPECT_EQ(outcomes[i].run.exitCode, 0) << "run " << i << "\n" << outcomes[i].run.output;
        EXPECT_EQ(outcomes[i].trace, reference.trace) << "run " << i;
        // A plain comparison inside EXPECT_TRUE, as EXPECT_EQ would print the raw image bytes on
        // failure.
        EXPECT_TRUE(outcomes[i].picture == reference.picture) << "run " << i << ": another picture";
    }
}
