#include "binding/ClassInfo.h"

#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "base/Exceptions.h"
#include "binding/LuaState.h"

namespace Vorn::Script::Binding {

namespace {

// Registry key of the weak-valued table from identity to userdata.
char g_pushCacheKey;

// The push cache of the last main state that pushed on this thread, by
// registry reference: a push then reads it by index instead of by key. Every
// closing state moves the generation on, so a state made later at the same
// address never meets the reference of an earlier one.
struct PushCacheMemo {
    lua_State* L = nullptr;
    int ref = LUA_NOREF;
    std::uint64_t generation = 0;
};
thread_local PushCacheMemo t_pushCacheMemo;
std::atomic<std::uint64_t> g_stateGeneration{1};

struct ClassTable {
    std::mutex mutex;  // registration may happen from several tests' threads
    std::unordered_map<std::type_index, ClassInfo*> byType;
};

ClassTable& Classes() {
    static ClassTable table;
    return table;
}

}  // namespace

void* ClassInfo::CastToBase(void* object, const ClassInfo* target) const {
    for (const auto& link : bases) {
        if (void* cast = link.base->CastTo(link.upcast(object), target))
            return cast;
    }
    return nullptr;
}

bool ClassInfo::DerivesFrom(const ClassInfo* target) const {
    if (target == this)
        return true;
    for (const auto& link : bases) {
        if (link.base->DerivesFrom(target))
            return true;
    }
    return false;
}

const ClassInfo* FindClass(std::type_index type) {
    // Objects are pushed by their dynamic class on every call into scripts; the
    // last few answers skip the lock and the hash of the type's name. Classes
    // are never forgotten, so a found answer stays right.
    struct Recent {
        std::type_index type = typeid(void);
        const ClassInfo* info = nullptr;
    };
    thread_local Recent recent[4];
    thread_local unsigned next = 0;
    for (const auto& entry : recent) {
        if (entry.info && entry.type == type)
            return entry.info;
    }
    auto& classes = Classes();
    std::lock_guard lock(classes.mutex);
    auto found = classes.byType.find(type);
    if (found == classes.byType.end())
        return nullptr;
    recent[next++ % 4] = {type, found->second};
    return found->second;
}

void RememberClass(ClassInfo* info) {
    auto& classes = Classes();
    std::lock_guard lock(classes.mutex);
    classes.byType[info->type] = info;
}

const ClassInfo* RefineClass(lua_State* L, const ClassInfo* cls, void*& object) {
    for (const auto& link : cls->derived) {
        if (void* cast = link.upcast(object); cast && IsRegistered(L, link.base)) {
            object = cast;
            return RefineClass(L, link.base, object);
        }
    }
    return cls;
}

ObjectBox* ToBox(lua_State* L, int index) {
    // Light userdata has no size, so the size test also rules it out.
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
    if (!box || lua_objlen(L, index) != sizeof(ObjectBox))
        return nullptr;
    return box->magic == ObjectBox::MAGIC ? box : nullptr;
}

void PushMetatable(lua_State* L, const ClassInfo* cls) {
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Remembers the cache on top for the memo when L is the main thread of a
// LuaState (whose closing moves the generation on); other states and
// coroutines always take the keyed lookup.
static void RememberPushCache(lua_State* L) {
    LuaState* state = LuaState::From(L);
    if (!state || state->L() != L)
        return;
    auto anchor = LuaState::AnchorOf(L);
    int ref = anchor->PushCacheRef();
    if (ref == LUA_NOREF) {
        lua_pushvalue(L, -1);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        anchor->SetPushCacheRef(ref);
    }
    t_pushCacheMemo = {L, ref, g_stateGeneration.load(std::memory_order_acquire)};
}

static void PushCache(lua_State* L) {
    const PushCacheMemo& memo = t_pushCacheMemo;
    if (memo.L == L && memo.generation == g_stateGeneration.load(std::memory_order_acquire)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, memo.ref);
        return;
    }
    lua_pushlightuserdata(L, &g_pushCacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &g_pushCacheKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    RememberPushCache(L);
}

void ForgetPushCaches() {
    g_stateGeneration.fetch_add(1, std::memory_order_acq_rel);
}

bool IsRegistered(lua_State* L, const ClassInfo* cls) {
    PushMetatable(L, cls);
    bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

bool PushCachedObject(lua_State* L, const void* identity, std::type_index type) {
    PushCache(L);
    lua_pushlightuserdata(L, const_cast<void*>(identity));
    lua_rawget(L, -2);
    ObjectBox* box = ToBox(L, -1);
    if (!box || box->cls->type != type) {
        lua_pop(L, 2);
        return false;
    }
    if (!box->IsAlive()) {
        lua_pop(L, 2);
        lua_pushnil(L);
        return true;
    }
    lua_remove(L, -2);
    return true;
}

void PushObject(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> object,
                const void* identity, bool cache) {
    if (!object || !cls->IsAlive(object.get())) {
        lua_pushnil(L);
        return;
    }
    bool cached = cache;
    if (cached) {
        PushCache(L);
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        lua_rawget(L, -2);
        if (ObjectBox* box = ToBox(L, -1)) {
            // A box made for a base class learns the more derived one.
            if (box->cls != cls && cls->DerivesFrom(box->cls)) {
                PushMetatable(L, cls);
                if (lua_istable(L, -1)) {
                    lua_setmetatable(L, -2);
                    box->Hold(cls, std::move(object));
                } else {
                    lua_pop(L, 1);
                }
            }
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
    }
    PushMetatable(L, cls);
    if (!lua_istable(L, -1)) {
        lua_pop(L, cached ? 2 : 1);
        throw InvalidOperationException("class '" + cls->name +
                                        "' is not registered with this script state");
    }
    void* memory = lua_newuserdata(L, sizeof(ObjectBox));
    auto* box = new (memory) ObjectBox{ObjectBox::MAGIC, cls, nullptr, identity};
    box->Hold(cls, std::move(object));
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    if (cached) {
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        lua_remove(L, -2);
    }
}

std::string TypeNameAt(lua_State* L, int index) {
    if (ObjectBox* box = ToBox(L, index))
        return box->cls->name;
    return lua_typename(L, lua_type(L, index));
}

}  // namespace Vorn::Script::Binding
