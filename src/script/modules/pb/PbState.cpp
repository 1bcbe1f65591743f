/*
 * Holds the protobuf files that scripts have loaded and picks the state that pb's functions work
 * on. A Lua userdata shares ownership of each state and carries its script tables in its
 * environment; one registry entry names the current object. The functions below reach that object
 * through PushCurrent, which creates it on first use. Loading assembles a fresh schema beside the
 * old one and swaps it in only after the files have built, so a failed load changes nothing.
 */
#include "script/modules/pb/PbState.h"

#include <lua.hpp>

#include <initializer_list>

#include "script/modules/pb/PbError.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

namespace {

const char* const STATE_TYPE = "pb.State";
// Only the address matters: it is a registry key that no other light userdata can equal.
char g_currentKey;

// Keeps the first report, since later ones often follow from it.
struct FirstError : pb::DescriptorPool::ErrorCollector {
    std::string text;
    void AddError(const std::string& filename, const std::string& element, const pb::Message*,
                  ErrorLocation, const std::string& message) override {
        if (text.empty())
            text = filename + ": " + element + ": " + message;
    }
};

// Drops one leading dot, because the pool looks names up without it: ".a.B" becomes "a.B".
std::string Normalize(const std::string& name) {
    return !name.empty() && name.front() == '.' ? name.substr(1) : name;
}

// The script object: a shared hold on the state, with its hooks and defaults
// tables in the userdata's environment.
struct StateBox {
    std::shared_ptr<PbState> state;
};

StateBox* TestState(lua_State* L, int index) {
    if (!lua_isuserdata(L, index) || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, STATE_TYPE);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    // Both metatables are popped by now, so a relative index such as -1 means the caller's value
    // again.
    return same ? static_cast<StateBox*>(lua_touserdata(L, index)) : nullptr;
}

// Gives each named table of the environment on top a new empty table.
void ResetTables(lua_State* L, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        lua_newtable(L);
        lua_setfield(L, -2, name);
    }
}

void PushNewState(lua_State* L) {
    void* memory = lua_newuserdata(L, sizeof(StateBox));
    new (memory) StateBox{std::make_shared<PbState>()};
    // The metatable is pushed whether or not it is new; its fields are filled only the first time.
    if (luaL_newmetatable(L, STATE_TYPE)) {
        // Lua frees the userdata's memory but runs no C++ destructor, so the hold on the state is
        // released here.
        lua_pushcfunction(L, [](lua_State* L) {
            static_cast<StateBox*>(lua_touserdata(L, 1))->~StateBox();
            return 0;
        });
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, [](lua_State* L) {
            lua_pushfstring(L, "pb.State: %p", lua_touserdata(L, 1));
            return 1;
        });
        lua_setfield(L, -2, "__tostring");
    }
    lua_setmetatable(L, -2);
    lua_createtable(L, 0, 3);
    ResetTables(L, {"hooks", "defaults", "built"});
    lua_setfenv(L, -2);
}

// Pushes the current state's object, making the first one when there is none.
StateBox& PushCurrent(lua_State* L) {
    lua_pushlightuserdata(L, &g_currentKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!TestState(L, -1)) {
        lua_pop(L, 1);
        PushNewState(L);
        lua_pushlightuserdata(L, &g_currentKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return *static_cast<StateBox*>(lua_touserdata(L, -1));
}

}  // namespace

const pb::Descriptor* PbSchema::FindMessage(const std::string& name) const {
    return pool ? pool->FindMessageTypeByName(Normalize(name)) : nullptr;
}

const pb::EnumDescriptor* PbSchema::FindEnum(const std::string& name) const {
    return pool ? pool->FindEnumTypeByName(Normalize(name)) : nullptr;
}

PbState::PbState() : _schema(std::make_shared<PbSchema>()) {}

std::string PbState::Load(const pb::FileDescriptorSet& set) {
    auto next = std::make_shared<PbSchema>();
    // The old files are copied rather than added to the current schema, which a running decode may
    // still be using.
    for (const auto& name : _schema->fileNames) {
        pb::FileDescriptorProto file;
        _schema->database.FindFileByName(name, &file);
        next->database.Add(file);
        next->fileNames.push_back(name);
    }
    for (const auto& file : set.file()) {
        pb::FileDescriptorProto existing;
        if (next->database.FindFileByName(file.name(), &existing)) {
            if (existing.SerializeAsString() == file.SerializeAsString())
                continue;
            return "a different " + file.name() + " is already loaded";
        }
        next->database.Add(file);
        next->fileNames.push_back(file.name());
    }
    FirstError errors;
    next->pool = std::make_unique<pb::DescriptorPool>(&next->database, &errors);
    // The pool builds files lazily from the database; asking for each one here brings out errors
    // such as a missing import before the swap.
    for (const auto& name : next->fileNames) {
        if (!next->pool->FindFileByName(name))
            return errors.text.empty() ? "cannot build " + name : errors.text;
    }
    next->factory = std::make_unique<pb::DynamicMessageFactory>(next->pool.get());
    _schema = std::move(next);
    return {};
}

void PbState::Clear() {
    // The options stay as they are; the new schema has no pool, so lookups return null until the
    // next load.
    _schema = std::make_shared<PbSchema>();
}

PbState& CurrentState(lua_State* L) {
    StateBox& box = PushCurrent(L);
    lua_pop(L, 1);
    return *box.state;
}

void PushStateTable(lua_State* L, const char* name) {
    PushCurrent(L);
    lua_getfenv(L, -1);
    lua_getfield(L, -1, name);
    // The wanted table takes the object's slot and the pop removes the environment, leaving one
    // value pushed.
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void ClearCurrentState(lua_State* L) {
    StateBox& box = PushCurrent(L);
    box.state->Clear();
    lua_getfenv(L, -1);
    ResetTables(L, {"hooks", "defaults", "built"});
    lua_pop(L, 2);
}

void ForgetBuiltDefaults(lua_State* L) {
    PushCurrent(L);
    lua_getfenv(L, -1);
    ResetTables(L, {"built"});
    lua_pop(L, 2);
}

int StateFunction(lua_State* L) {
    bool swap = lua_gettop(L) >= 1;
    if (swap && !lua_isnil(L, 1) && !TestState(L, 1))
        return luaL_argerror(L, 1, "pb.State or nil expected");
    // The old object is pushed before the registry changes, because it is the result.
    PushCurrent(L);
    if (!swap)
        return 1;
    if (lua_isnil(L, 1))
        PushNewState(L);
    else
        lua_pushvalue(L, 1);
    lua_pushlightuserdata(L, &g_currentKey);
    // The stack goes from old, new, key to old, key, new; the rawset then consumes the top two and
    // leaves old to return.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 1;
}

}  // namespace Vorn::Framework::Lua::Pb
