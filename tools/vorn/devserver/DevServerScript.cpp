/*
 * Runs a Lua script inside the development server, so that a script can answer client messages,
 * send its own and spoil outgoing ones. Connected, Disconnected and Handle look up functions
 * registered with on() and run them through CallHandler. What the script sends turns from a table
 * into JSON, a record and then a frame, which Deliver checks against the fault list before the
 * host writes it. Delayed frames and timers wait, ordered by due time, until the caller runs
 * RunDue; NextDue tells when that is. Nothing here takes a lock, so calls must not overlap between
 * threads.
 */
#include "devserver/DevServerScript.h"

#include <lua.hpp>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/Exceptions.h"
#include "devserver/MessageFrame.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordJson.h"

namespace Vorn::Tools {

namespace {

namespace Msg = GameNetwork::Message;

// These four are string keys in one table, the Lua registry, where luaL_newmetatable stores its
// tables too, so they must differ from one another. References from luaL_ref use integer keys
// there and cannot clash with them.
constexpr const char* SELF_KEY = "vorn.devserver";
constexpr const char* HANDLERS_KEY = "vorn.handlers";
constexpr const char* CLIENT_META_KEY = "vorn.client";
constexpr const char* LIST_META_KEY = "vorn.list";
// Deepest table nesting a record written as a table may have.
constexpr int MAX_DEPTH = 64;

// The starting point of this clock is arbitrary, so its values serve for comparing and adding
// delays, not as a time of day.
int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Leaves exactly one value on the stack whatever the JSON type, which the recursive calls and
// Handle rely on. Integers become lua_Number, a double in standard Lua, so they are exact up to
// 2^53.
void PushJson(lua_State* L, const nlohmann::json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::object:
            lua_createtable(L, 0, static_cast<int>(json.size()));
            for (const auto& [key, value] : json.items()) {
                // Setting a field to nil creates no key in Lua, so an unset field simply reads as
                // nil in the script.
                if (value.is_null())
                    continue;
                PushJson(L, value);
                lua_setfield(L, -2, key.c_str());
            }
            break;
        case nlohmann::json::value_t::array: {
            lua_createtable(L, static_cast<int>(json.size()), 0);
            // The mark lets a list that came from a client go back out as a list even when it is
            // empty; without it ToJson would see an empty table and make an object.
            luaL_getmetatable(L, LIST_META_KEY);
            lua_setmetatable(L, -2);
            int index = 1;
            for (const auto& value : json) {
                PushJson(L, value);
                lua_rawseti(L, -2, index++);
            }
            break;
        }
        case nlohmann::json::value_t::string: {
            const auto& text = json.get_ref<const std::string&>();
            // The length is passed along so that a string with zero bytes inside arrives whole.
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case nlohmann::json::value_t::boolean:
            lua_pushboolean(L, json.get<bool>());
            break;
        case nlohmann::json::value_t::number_integer:
            lua_pushnumber(L, static_cast<lua_Number>(json.get<int64_t>()));
            break;
        case nlohmann::json::value_t::number_unsigned:
            lua_pushnumber(L, static_cast<lua_Number>(json.get<uint64_t>()));
            break;
        case nlohmann::json::value_t::number_float:
            lua_pushnumber(L, json.get<double>());
            break;
        default:
            lua_pushnil(L);
    }
}

// The table at `index` as JSON: a table marked by list() or with keys 1..n is
// a list, any other an object; whole numbers become integers.
nlohmann::json ToJson(lua_State* L, int index, int depth) {
    // The limit also ends the recursion for a table that contains itself.
    if (depth > MAX_DEPTH)
        throw FormatException("the record nests deeper than " + std::to_string(MAX_DEPTH));
    // The pushes below would shift what a negative index points to, so it is made absolute first:
    // with five values on the stack, -1 becomes 5.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    switch (lua_type(L, index)) {
        case LUA_TNUMBER: {
            double number = lua_tonumber(L, index);
            // Lua has one number type here, so 3.0 is sent as the integer 3 while 2.5 stays a
            // double. The bound lies just under the int64_t maximum of about 9.22e18, which keeps
            // the cast in range; infinity and NaN fail the test and stay doubles.
            if (std::floor(number) == number && std::fabs(number) < 9.2e18)
                return static_cast<int64_t>(number);
            return number;
        }
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) != 0;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return std::string(text, length);
        }
        case LUA_TTABLE:
            break;
        default:
            throw FormatException(std::string("a record cannot hold a ") + luaL_typename(L, index));
    }
    bool marked = false;
    // lua_getmetatable pushes nothing when the table has no metatable, so the two pops belong
    // inside the branch.
    if (lua_getmetatable(L, index)) {
        luaL_getmetatable(L, LIST_META_KEY);
        marked = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
    }
    auto length = lua_objlen(L, index);
    // An unmarked empty table becomes an object, {} in JSON, while list{} becomes []. Once a table
    // counts as a list, its string keys are not read.
    if (marked || length > 0) {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 1; i <= length; ++i) {
            lua_rawgeti(L, index, static_cast<int>(i));
            // A nil inside the counted length is no JSON value here, so a hole in the list ends in
            // the FormatException above.
            list.push_back(ToJson(L, -1, depth + 1));
            lua_pop(L, 1);
        }
        return list;
    }
    nlohmann::json object = nlohmann::json::object();
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The type is checked before lua_tostring, because that call turns a number key into a
        // string in place and would confuse the following lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) {
            lua_pop(L, 2);
            throw FormatException("a record's field names are strings");
        }
        object[lua_tostring(L, -2)] = ToJson(L, -1, depth + 1);
        // Pops the value but leaves the key, which lua_next needs to find the next pair.
        lua_pop(L, 1);
    }
    return object;
}

// Builds a message from script fields. A name that can be created but has message id 0 is a record
// without a place on the wire, so it is refused like an unknown one. Failures are thrown, and
// Guarded turns them into script errors.
std::unique_ptr<Msg::MessageRecord> RecordOf(const Msg::GameRecords& records,
                                             const std::string& name,
                                             const nlohmann::json& fields) {
    auto record = records.Create(name);
    if (!record || records.MessageIdOf(name) == 0)
        throw ArgumentException("'" + name + "' is no message of the protocol");
    Msg::GameRecords::FromJson(fields, *record);
    return record;
}

// Message handler for lua_pcall: it runs before the stack unwinds, which is why the trace can
// still show where the error arose. Level 2 leaves this function itself out of the trace.
int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, message ? message : "a non-string error");
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// Runs `body` and turns a C++ failure into a script error once the message is
// on the stack and every C++ object of the call is gone.
template <class Body>
int Guarded(lua_State* L, Body body) {
    // lua_error does not return, so the outcome is kept in plain values and `error` lives in an
    // inner block that ends first. Lua has its own copy of the text by then.
    bool failed = false;
    int results = 0;
    {
        std::string error;
        try {
            results = body();
        } catch (const std::exception& e) {
            error = e.what();
            failed = true;
        }
        if (failed)
            lua_pushlstring(L, error.data(), error.size());
    }
    return failed ? lua_error(L) : results;
}

// Reads the id from the client table a method was called on. It does not look at whether that
// client is still connected; for sends, Deliver does.
uint64_t ClientId(lua_State* L, int index) {
    luaL_checktype(L, index, LUA_TTABLE);
    lua_getfield(L, index, "id");
    auto id = static_cast<uint64_t>(luaL_checknumber(L, -1));
    lua_pop(L, 1);
    return id;
}

}  // namespace

DevServerScript::DevServerScript(const std::string& path, Host host, Msg::GameRecords records)
    : _records(std::move(records)), _host(std::move(host)), _path(path) {
    // The default must be in place before the script is loaded, since a script calling after() at
    // its top level already reads the clock.
    if (!_host.Now)
        _host.Now = SteadyMilliseconds;
    _L = luaL_newstate();
    if (!_L)
        throw InvalidOperationException("no memory for the server script's interpreter");
    luaL_openlibs(_L);
    // The registry holds the bare address of this object, from which the static functions find it
    // again through Self, so the object must stay at that address while the interpreter is open.
    lua_pushlightuserdata(_L, this);
    lua_setfield(_L, LUA_REGISTRYINDEX, SELF_KEY);
    lua_newtable(_L);
    lua_setfield(_L, LUA_REGISTRYINDEX, HANDLERS_KEY);
    // This metatable stays empty: it serves purely as a mark whose identity ToJson compares.
    luaL_newmetatable(_L, LIST_META_KEY);
    lua_pop(_L, 1);
    luaL_newmetatable(_L, CLIENT_META_KEY);
    // Methods sit behind __index, so client:send finds them through the metatable while id, label,
    // state and whatever the script adds are the table's own fields and are found first.
    lua_newtable(_L);
    const luaL_Reg clientMethods[] = {{"send", &DevServerScript::Send},
                                      {"cut", &DevServerScript::Cut},
                                      {"fault", &DevServerScript::AddFault},
                                      {nullptr, nullptr}};
    luaL_register(_L, nullptr, clientMethods);
    lua_setfield(_L, -2, "__index");
    lua_pop(_L, 1);
    const luaL_Reg globals[] = {{"on", &DevServerScript::On},
                                {"broadcast", &DevServerScript::Broadcast},
                                {"fault", &DevServerScript::AddFault},
                                {"clear_faults", &DevServerScript::ClearFaults},
                                {"after", &DevServerScript::After},
                                {"every", &DevServerScript::Every},
                                {"cancel", &DevServerScript::Cancel},
                                {"log", &DevServerScript::Log},
                                {nullptr, nullptr}};
    for (const luaL_Reg* entry = globals; entry->name; ++entry) {
        lua_pushcfunction(_L, entry->func);
        lua_setglobal(_L, entry->name);
    }
    // list{...}: a table that is sent as a list even when it is empty.
    luaL_loadstring(_L,
                    "local meta = ...; function list(t) return setmetatable(t or {}, meta) end");
    // The metatable is the chunk's argument, received as `...`, and list() keeps it as an upvalue.
    luaL_getmetatable(_L, LIST_META_KEY);
    lua_call(_L, 1, 0);

    lua_pushcfunction(_L, &Traceback);
    // Traceback lies just below the loaded chunk, hence -2. The chunk runs to its end here, before
    // any client exists, so a broadcast at its top level reaches nobody.
    if (luaL_loadfile(_L, path.c_str()) != 0 || lua_pcall(_L, 0, 0, -2) != 0) {
        std::string error = lua_tostring(_L, -1) ? lua_tostring(_L, -1) : "a non-string error";
        // A constructor that throws gets no destructor call, so the interpreter is closed here,
        // after the error text has been copied out of it.
        lua_close(_L);
        _L = nullptr;
        throw FormatException("the server script " + error);
    }
    lua_pop(_L, 1);
}

DevServerScript::~DevServerScript() {
    if (_L)
        lua_close(_L);
}

DevServerScript& DevServerScript::Self(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, SELF_KEY);
    auto* self = static_cast<DevServerScript*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *self;
}

// on(NAME, fn): fn(client, message) answers the client message NAME (a table of
// its fields); on("connect", fn) and on("disconnect", fn) take fn(client).
int DevServerScript::On(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    if (std::string(name) != "connect" && std::string(name) != "disconnect") {
        // MessageIdOf gives 0 for an unknown name, and the CS prefix is what marks a message as
        // sent by clients, so a misspelt or server-side name fails when the script registers it.
        if (Self(L)._records.MessageIdOf(name) == 0 || std::string(name).rfind("CS", 0) != 0) {
            return luaL_error(L, "on: '%s' is no client message of the protocol", name);
        }
    }
    lua_getfield(L, LUA_REGISTRYINDEX, HANDLERS_KEY);
    lua_pushvalue(L, 2);
    // A second on() for the same name replaces the first handler.
    lua_setfield(L, -2, name);
    return 0;
}

// client:send(NAME, fields)
int DevServerScript::Send(lua_State* L) {
    uint64_t client = ClientId(L, 1);
    std::string name = luaL_checkstring(L, 2);
    if (!lua_isnoneornil(L, 3))
        luaL_checktype(L, 3, LUA_TTABLE);
    return Guarded(L, [&] {
        nlohmann::json fields = lua_isnoneornil(L, 3) ? nlohmann::json::object() : ToJson(L, 3, 0);
        Self(L).Send(client, *RecordOf(Self(L)._records, name, fields));
        return 0;
    });
}

// broadcast(NAME, fields): to every connected client.
int DevServerScript::Broadcast(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TTABLE);
    return Guarded(L, [&] {
        nlohmann::json fields = lua_isnoneornil(L, 2) ? nlohmann::json::object() : ToJson(L, 2, 0);
        auto record = RecordOf(Self(L)._records, name, fields);
        DevServerScript& self = Self(L);
        // The ids are copied first, so the sends do not depend on _clients staying unchanged.
        // Faults are matched per client: one with times=1 is used up by the first matching client
        // and the rest get the plain frame.
        std::vector<uint64_t> clients;
        for (const auto& [client, ref] : self._clients)
            clients.push_back(client);
        for (uint64_t client : clients)
            self.Send(client, *record);
        return 0;
    });
}

// client:cut([why])
int DevServerScript::Cut(lua_State* L) {
    uint64_t client = ClientId(L, 1);
    std::string why = luaL_optstring(L, 2, "cut by the server script");
    return Guarded(L, [&] {
        Self(L)._host.Cut(client, why);
        return 0;
    });
}

// fault{message=NAME, delay=MS, drop=true, cut=true, garbage=BYTES, oversized=true, times=N}
// and client:fault{...}: what happens to the server's next sends that match.
int DevServerScript::AddFault(lua_State* L) {
    // The table is the last argument: fault{...} has it at 1, client:fault{...} at 2 with the
    // client before it. Without a client the fault matches sends to everyone.
    int spec = lua_gettop(L);
    luaL_checktype(L, spec, LUA_TTABLE);
    Fault fault;
    if (spec == 2)
        fault.client = ClientId(L, 1);
    lua_getfield(L, spec, "message");
    if (!lua_isnil(L, -1))
        fault.message = luaL_checkstring(L, -1);
    lua_getfield(L, spec, "delay");
    fault.delay = static_cast<int64_t>(luaL_optnumber(L, -1, 0));
    lua_getfield(L, spec, "drop");
    // Lua truth applies to drop, cut and oversized: anything but nil and false counts, so drop=0
    // drops as well.
    fault.drop = lua_toboolean(L, -1) != 0;
    lua_getfield(L, spec, "cut");
    fault.cut = lua_toboolean(L, -1) != 0;
    lua_getfield(L, spec, "garbage");
    fault.garbage = static_cast<std::size_t>(luaL_optnumber(L, -1, 0));
    lua_getfield(L, spec, "oversized");
    fault.oversized = lua_toboolean(L, -1) != 0;
    lua_getfield(L, spec, "times");
    // The default of -1 means without limit. With times=2 two matching sends are hit, then the
    // count stands at 0 and Deliver passes over the entry.
    fault.times = static_cast<int>(luaL_optnumber(L, -1, -1));
    if (fault.delay < 0)
        return luaL_error(L, "fault: a delay is not negative");
    if (!fault.message.empty() && Self(L)._records.MessageIdOf(fault.message) == 0) {
        return luaL_error(L, "fault: '%s' is no message of the protocol", fault.message.c_str());
    }
    Self(L)._faults.push_back(fault);
    return 0;
}

int DevServerScript::ClearFaults(lua_State* L) {
    // Removes the faults of single clients too. Frames already held back by a delay stay queued
    // and still go out.
    Self(L)._faults.clear();
    return 0;
}

int DevServerScript::AddTimer(lua_State* L, bool repeat) {
    double milliseconds = luaL_checknumber(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // after(0, fn) is allowed, but a repeat needs at least 1, because a smaller one would be cut
    // to 0, the value that marks a one-shot timer.
    if (milliseconds < 0 || (repeat && milliseconds < 1))
        return luaL_error(L, "a timer's milliseconds must be positive");
    DevServerScript& self = Self(L);
    lua_pushvalue(L, 2);
    int id = self._nextTimer++;
    // luaL_ref pops the function and keeps it from being collected until Cancel or RunDue releases
    // the reference.
    self._timers[id] =
        Timer{luaL_ref(L, LUA_REGISTRYINDEX), repeat ? static_cast<int64_t>(milliseconds) : 0};
    self._timerDue.emplace(self._host.Now() + static_cast<int64_t>(milliseconds), id);
    lua_pushinteger(L, id);
    return 1;
}

// after(MS, fn) -> id; every(MS, fn) -> id; cancel(id)
int DevServerScript::After(lua_State* L) {
    return AddTimer(L, false);
}
int DevServerScript::Every(lua_State* L) {
    return AddTimer(L, true);
}

int DevServerScript::Cancel(lua_State* L) {
    DevServerScript& self = Self(L);
    auto found = self._timers.find(static_cast<int>(luaL_checkinteger(L, 1)));
    if (found != self._timers.end()) {
        // Only the timer itself goes; its entry in _timerDue stays, and RunDue discards it when
        // the id is not found. Ids count upwards, so a leftover entry does not meet a newer timer.
        // An unknown or already fired id does nothing.
        luaL_unref(L, LUA_REGISTRYINDEX, found->second.ref);
        self._timers.erase(found);
    }
    return 0;
}

int DevServerScript::Log(lua_State* L) {
    Self(L)._host.Log(std::string("script: ") + luaL_checkstring(L, 1));
    return 0;
}

void DevServerScript::PushClient(uint64_t client) {
    // The client must be in _clients, as at() throws otherwise.
    lua_rawgeti(_L, LUA_REGISTRYINDEX, _clients.at(client));
}

std::string DevServerScript::Describe(uint64_t client) const {
    auto found = _labels.find(client);
    return found == _labels.end() ? "a client" : found->second;
}

// Calls the function under its `nargs` arguments; an error is logged and,
// with a client, cuts it.
void DevServerScript::CallHandler(int nargs, int nresults, uint64_t client,
                                  const std::string& what) {
    // This is the function's own index: with a function and two arguments on top of an otherwise
    // empty stack it is 1. Traceback is put there and the function and its arguments move up by
    // one.
    int base = lua_gettop(_L) - nargs;
    lua_pushcfunction(_L, &Traceback);
    lua_insert(_L, base);
    if (lua_pcall(_L, nargs, nresults, base) != 0) {
        std::string error = lua_tostring(_L, -1) ? lua_tostring(_L, -1) : "a non-string error";
        // Removes both the message handler and the error, so the stack is as it was before the
        // function was pushed.
        lua_settop(_L, base - 1);
        _host.Log("script: " + what + " failed: " + error);
        // Client 0 stands for no client, as timers and the disconnect handler pass it. The lookup
        // covers a client that went away while its handler ran.
        if (client != 0 && _clients.count(client))
            _host.Cut(client, "cut: the server script failed");
        // The caller still gets the number of results it asked for, so Handle can read its answer
        // after a failure as well.
        for (int i = 0; i < nresults; ++i)
            lua_pushnil(_L);
        return;
    }
    lua_remove(_L, base);
}

void DevServerScript::Connected(uint64_t client, const std::string& label) {
    lua_createtable(_L, 0, 3);
    lua_pushnumber(_L, static_cast<lua_Number>(client));
    lua_setfield(_L, -2, "id");
    lua_pushstring(_L, label.c_str());
    lua_setfield(_L, -2, "label");
    // An empty table for the script's own data. The same client table is passed to later handlers,
    // so what is stored in it lasts for the connection.
    lua_newtable(_L);
    lua_setfield(_L, -2, "state");
    luaL_getmetatable(_L, CLIENT_META_KEY);
    lua_setmetatable(_L, -2);
    // The client is registered before its connect handler runs, since Deliver ignores unknown
    // clients and a greeting sent from there would be lost.
    _clients[client] = luaL_ref(_L, LUA_REGISTRYINDEX);
    _labels[client] = label;
    lua_getfield(_L, LUA_REGISTRYINDEX, HANDLERS_KEY);
    lua_getfield(_L, -1, "connect");
    lua_remove(_L, -2);
    if (lua_isnil(_L, -1)) {
        lua_pop(_L, 1);
        return;
    }
    PushClient(client);
    CallHandler(1, 0, client, "on connect");
}

void DevServerScript::Disconnected(uint64_t client) {
    auto found = _clients.find(client);
    if (found == _clients.end())
        return;
    lua_getfield(_L, LUA_REGISTRYINDEX, HANDLERS_KEY);
    lua_getfield(_L, -1, "disconnect");
    lua_remove(_L, -2);
    if (lua_isnil(_L, -1)) {
        lua_pop(_L, 1);
    } else {
        // The client is still registered during this call, so the handler can read its id, label
        // and state. Passing 0 to CallHandler means an error is just logged, with no cut for a
        // client that is already leaving.
        PushClient(client);
        CallHandler(1, 0, 0, "on disconnect");
    }
    luaL_unref(_L, LUA_REGISTRYINDEX, found->second);
    _clients.erase(client);
    _labels.erase(client);
    // Frames still held back for this client are dropped; those for others keep their times.
    for (auto it = _delayed.begin(); it != _delayed.end();) {
        it = it->second.client == client ? _delayed.erase(it) : std::next(it);
    }
}

// Returns whether the built-in answer is still wanted: true without a handler, otherwise what the
// handler returned. A handler that returns nothing or fails leaves nil, which reads as false.
bool DevServerScript::Handle(uint64_t client, const Msg::MessageRecord& message) {
    const char* name = message.RecordName();
    lua_getfield(_L, LUA_REGISTRYINDEX, HANDLERS_KEY);
    lua_getfield(_L, -1, name);
    lua_remove(_L, -2);
    if (lua_isnil(_L, -1)) {
        lua_pop(_L, 1);
        return true;
    }
    PushClient(client);
    PushJson(_L, Msg::GameRecords::ToJson(message));
    CallHandler(2, 1, client, std::string("on ") + name);
    bool builtIn = lua_toboolean(_L, -1) != 0;
    lua_pop(_L, 1);
    // The handler may have led to the client's removal, and then there is nobody left to answer.
    return builtIn && _clients.count(client);
}

void DevServerScript::Send(uint64_t client, const Msg::MessageRecord& record) {
    Deliver(client, record.RecordName(), MessageFrame::Encode(record, _records));
}

void DevServerScript::Deliver(uint64_t client, const std::string& name, std::string frame) {
    if (!_clients.count(client))
        return;
    // The first matching fault decides and later ones are not looked at. Its actions have an
    // order: drop, then cut, then oversized before garbage; a delay applies to whatever bytes
    // result.
    for (Fault& fault : _faults) {
        if (fault.times == 0 || (!fault.message.empty() && fault.message != name) ||
            (fault.client && *fault.client != client)) {
            continue;
        }
        // A match uses up one count even when the fault sets no action and the frame goes out
        // unchanged.
        if (fault.times > 0)
            --fault.times;
        _host.Log("script fault on " + name + " to " + Describe(client));
        if (fault.drop)
            return;
        if (fault.cut) {
            _host.Cut(client, "cut by a scripted fault on " + name);
            return;
        }
        if (fault.oversized) {
            // A length field no client accepts, and no body after it.
            frame = std::string("\x7f\xff\xff\xff", 4);
        } else if (fault.garbage > 0) {
            // Replaces the whole frame, its length field included. The bytes follow a fixed
            // formula, so runs repeat: garbage=3 gives 11, 48, 85.
            frame.clear();
            for (std::size_t i = 0; i < fault.garbage; ++i)
                frame += static_cast<char>((i * 37 + 11) & 0xff);
        }
        if (fault.delay > 0) {
            // Sends that are not delayed go out meanwhile and can overtake this one. When due, the
            // frame goes straight to the host and does not meet the faults again.
            _delayed.emplace(_host.Now() + fault.delay, Delayed{client, std::move(frame)});
            return;
        }
        break;
    }
    _host.Write(client, frame);
}

// The earlier of the two queue heads, as a point on the host's Now clock and not a waiting time;
// empty when nothing is queued. With a frame due at 500 and a timer at 300 the result is 300.
std::optional<int64_t> DevServerScript::NextDue() const {
    std::optional<int64_t> due;
    if (!_delayed.empty())
        due = _delayed.begin()->first;
    if (!_timerDue.empty() && (!due || _timerDue.begin()->first < *due))
        due = _timerDue.begin()->first;
    return due;
}

void DevServerScript::RunDue() {
    // Read once, so the whole pass works against one moment. Due frames go out before due timers
    // run.
    int64_t now = _host.Now();
    while (!_delayed.empty() && _delayed.begin()->first <= now) {
        // Taken out of the queue before the write, so whatever Write sets off no longer finds this
        // entry.
        Delayed delayed = std::move(_delayed.begin()->second);
        _delayed.erase(_delayed.begin());
        if (_clients.count(delayed.client))
            _host.Write(delayed.client, delayed.bytes);
    }
    while (!_timerDue.empty() && _timerDue.begin()->first <= now) {
        int id = _timerDue.begin()->second;
        int64_t due = _timerDue.begin()->first;
        _timerDue.erase(_timerDue.begin());
        auto found = _timers.find(id);
        if (found == _timers.end())
            continue;  // cancelled
        // A copy, because the entry may be erased below or cancelled by the handler.
        Timer timer = found->second;
        if (timer.every > 0) {
            // A timer that fell behind skips what it missed instead of firing for each.
            int64_t next = due + timer.every;
            // With every=100 and a due time of 1000, a run at 1030 sets 1100 and keeps the rhythm;
            // a run at 1250 finds 1100 already past and sets 1350. The new time is later than now,
            // so a repeating timer fires at most once per pass.
            _timerDue.emplace(next > now ? next : now + timer.every, id);
        } else {
            // Erased before its function runs, so cancel() with its own id from inside finds
            // nothing and the reference is not released twice.
            _timers.erase(found);
        }
        // The function is pushed before its reference is released; from then on the stack keeps it
        // alive for the call.
        lua_rawgeti(_L, LUA_REGISTRYINDEX, timer.ref);
        if (timer.every == 0)
            luaL_unref(_L, LUA_REGISTRYINDEX, timer.ref);
        CallHandler(0, 0, 0, "a timer");
    }
}

}  // namespace Vorn::Tools
