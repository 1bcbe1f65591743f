#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/GameRecords.h"
#include "protocol/MessageRecord.h"

struct lua_State;

// A game's own answers and faults for the development server, from a Lua file
// (`vorn devserver --script server.lua`): handlers by message name, sends and
// broadcasts of records written as tables, timers, per-client state, and
// scripted faults (delay, drop, cut the connection, garbage, an oversized
// frame) on what the server sends, per message or per client. The API is in
// docs/devserver.md. The server's loop thread only.
namespace Vorn::Tools {

class DevServerScript {
public:
    // What the server does for the script.
    struct Host {
        // Appends raw bytes to a client's output and sends them.
        std::function<void(uint64_t client, const std::string& bytes)> Write;
        // Closes a client with a log line.
        std::function<void(uint64_t client, const std::string& why)> Cut;
        std::function<void(const std::string&)> Log;
        // Milliseconds of the server's clock for timers; default the monotonic clock.
        std::function<int64_t()> Now;
    };

    // Runs the file; FormatException naming the file and line when it does not load or run.
    // Messages are made and named through `records` (with a game's own protocol, its
    // messages too).
    DevServerScript(const std::string& path, Host host,
                    GameNetwork::Message::GameRecords records = {});
    ~DevServerScript();
    DevServerScript(const DevServerScript&) = delete;
    DevServerScript& operator=(const DevServerScript&) = delete;

    void Connected(uint64_t client, const std::string& label);
    void Disconnected(uint64_t client);
    // Gives a client's message to its handler; true when the built-in answer
    // is to follow (no handler, or the handler returned true). A handler's
    // error is logged and the client cut.
    bool Handle(uint64_t client, const GameNetwork::Message::MessageRecord& message);
    // Sends a record to a client through the faults that apply to it.
    void Send(uint64_t client, const GameNetwork::Message::MessageRecord& record);

    // When the next timer or delayed send is due (Host::Now's milliseconds).
    std::optional<int64_t> NextDue() const;
    void RunDue();

private:
    GameNetwork::Message::GameRecords _records;
    struct Fault {
        std::string message;  // empty: every message
        std::optional<uint64_t> client;
        int64_t delay = 0;
        bool drop = false;
        bool cut = false;
        std::size_t garbage = 0;  // bytes of noise sent instead
        bool oversized = false;   // a frame header longer than any body
        int times = -1;           // -1: every time
    };
    struct Delayed {
        uint64_t client;
        std::string bytes;
    };
    struct Timer {
        int ref;        // the function
        int64_t every;  // 0: once
    };

    static DevServerScript& Self(lua_State* L);
    static int On(lua_State* L);
    static int Send(lua_State* L);
    static int Broadcast(lua_State* L);
    static int Cut(lua_State* L);
    static int AddFault(lua_State* L);
    static int ClearFaults(lua_State* L);
    static int After(lua_State* L);
    static int Every(lua_State* L);
    static int Cancel(lua_State* L);
    static int Log(lua_State* L);
    static int AddTimer(lua_State* L, bool repeat);

    void PushClient(uint64_t client);
    void CallHandler(int nargs, int nresults, uint64_t client, const std::string& what);
    void Deliver(uint64_t client, const std::string& name, std::string frame);
    std::string Describe(uint64_t client) const;

    Host _host;
    lua_State* _L = nullptr;
    std::string _path;
    std::map<uint64_t, int> _clients;  // client -> registry ref of its table
    std::map<uint64_t, std::string> _labels;
    std::vector<Fault> _faults;
    std::multimap<int64_t, Delayed> _delayed;
    std::multimap<int64_t, int> _timerDue;  // due -> timer id
    std::map<int, Timer> _timers;
    int _nextTimer = 1;
};

}  // namespace Vorn::Tools
