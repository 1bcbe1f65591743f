/*
 * Turns a collected class description into the tables scripts see. BuildClass first makes the
 * metatable for instances: methods, getters and setters are flattened into one table each, own
 * members first and inherited ones copied in after. It then makes the class table with statics,
 * static properties and the constructor, places it in the module's table, and records the class in
 * the inventory. Because base members are copied at that moment, a base has to be registered
 * before its derived classes. Afterwards the small metamethod functions serve each access, reading
 * the setters and getters from their upvalues.
 */
#include "binding/Registration.h"

#include "base/Exceptions.h"

namespace Vorn::Script::Binding {

namespace {

// Registry key of the one __eq function every marked object class shares:
// Lua 5.1 compares two userdata through __eq only when both carry the same one.
char g_objectEqualKey;

// Registry key of the compiled INDEX_FACTORY chunk, so each state compiles it once.
char g_indexFactoryKey;

// obj.key: the methods table first, then the property getters. Written in Lua
// because a Lua __index costs the interpreter far less than a C one, and a
// method lookup happens on every call.
const char INDEX_FACTORY[] = R"lua(
local methods, getters = ...
return function(obj, key)
    local method = methods[key]
    if method ~= nil then return method end
    local getter = getters[key]
    if getter ~= nil then return getter(obj) end
    return nil
end
)lua";

void PushIndexFactory(lua_State* L) {
    lua_pushlightuserdata(L, &g_indexFactoryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, INDEX_FACTORY, sizeof(INDEX_FACTORY) - 1, "=index") != 0)
        lua_error(L);
    lua_pushlightuserdata(L, &g_indexFactoryKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// obj.key = value through the setters (upvalue 1); getters (2) and the class
// name (3) make the error text.
int NewIndexObject(lua_State* L) {
    lua_pushvalue(L, 2);
    // rawget replaces the key copy with the setter or nil. A nil leads to one of two errors, told
    // apart by whether a getter exists.
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(2));
        bool readOnly = !lua_isnil(L, -1);
        const char* name = lua_tostring(L, lua_upvalueindex(3));
        const char* key = lua_isstring(L, 2) ? lua_tostring(L, 2) : luaL_typename(L, 2);
        if (readOnly)
            return luaL_error(L, "property '%s' of '%s' is read-only", key, name);
        return luaL_error(L, "'%s' has no field or property '%s'", name, key);
    }
    // The setter is already on the stack; object and value follow as its two arguments.
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

// Class.key: static getters (upvalue 1).
int IndexStatic(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1))
        return 1;
    lua_call(L, 0, 1);
    return 1;
}

// Class.key = value: static setters (1); a static without setter (2) is
// read-only; any other key is stored in the class table, as scripts extend them.
int NewIndexStatic(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) {
        const char* key = lua_isstring(L, 2) ? lua_tostring(L, 2) : luaL_typename(L, 2);
        return luaL_error(L, "property '%s' of '%s' is read-only", key,
                          lua_tostring(L, lua_upvalueindex(3)));
    }
    // Drops the two nil lookups, so key and value lie on top. The raw store is needed because an
    // ordinary one would find the key absent and call this function again.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Class(...) calls Class.New(...) (upvalue 1) without the class table.
int CallClass(lua_State* L) {
    // For Class(a, b) the stack goes from Class, a, b to a, b and then New, a, b; all but one of
    // these 3 values are arguments, so 2 are passed.
    lua_remove(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int CollectBox(lua_State* L) {
    if (ObjectBox* box = ToBox(L, 1)) {
        // The interpreter frees the userdata's memory without running C++ destructors, so the box
        // is ended by hand.
        box->~ObjectBox();
        box->magic = 0;
    }
    return 0;
}

int DefaultToString(lua_State* L) {
    ObjectBox* box = ToBox(L, 1);
    if (!box)
        return luaL_error(L, "not a native object");
    if (!box->IsAlive()) {
        lua_pushfstring(L, "%s: destroyed", box->cls->name.c_str());
    } else {
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->identity);
    }
    return 1;
}

// A class's own __tostring (upvalue 1), except for destroyed objects.
int GuardedToString(lua_State* L) {
    ObjectBox* box = ToBox(L, 1);
    if (box && !box->IsAlive())
        return DefaultToString(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int EqualObjects(lua_State* L) {
    ObjectBox* a = ToBox(L, 1);
    ObjectBox* b = ToBox(L, 2);
    // Two boxes are equal when they carry the same identity, and anything that is not a box makes
    // the result false.
    lua_pushboolean(L, a && b && a->identity == b->identity);
    return 1;
}

void PushObjectEqual(lua_State* L) {
    lua_pushlightuserdata(L, &g_objectEqualKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushcfunction(L, &EqualObjects);
    lua_pushlightuserdata(L, &g_objectEqualKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Fills the table on top with one function per name.
void FillTable(lua_State* L, std::map<std::string, std::vector<Detail::MemberEntry>>& members) {
    for (auto& [name, entries] : members) {
        Detail::PushEntries(L, name, entries);
        lua_setfield(L, -2, name.c_str());
    }
}

// Copies into the table on top the entries of the base metatable's field
// `field` that the table does not have yet.
void InheritFrom(lua_State* L, const ClassInfo* base, const char* field) {
    // The base's table is itself already flattened, so one level of copying brings in all
    // ancestors. With several bases the first one listed wins, as later ones find the name
    // present.
    PushMetatable(L, base);
    lua_getfield(L, -1, field);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pushvalue(L, -2);
        // With the key copy on top, -5 is the target table, -4 the base's table, -3 the key and -2
        // the value.
        lua_rawget(L, -5);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) {
            // Only the value goes: lua_next needs the key to find the following entry.
            lua_pop(L, 1);
            continue;
        }
        // A second key is put below the value for rawset to consume, which leaves the first for
        // lua_next.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -5);
    }
    lua_pop(L, 1);
}

// Adds the registered component fields whose names the getters (at index
// `getters`) and setters (at `setters`) do not have yet, own or inherited;
// returns the names added.
std::vector<std::string> FillFields(lua_State* L, Detail::ClassTables& tables, int getters,
                                    int setters) {
    std::vector<std::string> added;
    for (auto& [name, entries] : tables.fieldGetters) {
        lua_getfield(L, getters, name.c_str());
        lua_getfield(L, setters, name.c_str());
        // One accessor is enough to take the name, so a field never completes a read-only property
        // with a setter.
        bool taken = !lua_isnil(L, -1) || !lua_isnil(L, -2);
        lua_pop(L, 2);
        if (taken)
            continue;
        Detail::PushEntries(L, name, entries);
        lua_setfield(L, getters, name.c_str());
        Detail::PushEntries(L, name, tables.fieldSetters[name]);
        lua_setfield(L, setters, name.c_str());
        added.push_back(name);
    }
    return added;
}

void RecordClass(lua_State* L, const Detail::ClassTables& tables,
                 const std::vector<std::string>& fields) {
    ScriptInventory::ClassEntry entry;
    entry.name = tables.fullName;
    for (const ClassInfo* base : tables.bases)
        entry.bases.push_back(base->name);
    entry.constructible = !tables.constructors.empty();
    entry.equality = tables.equality || tables.metamethods.count("__eq");
    // A name in both maps gives "rw", in getters alone "r"; try_emplace then adds "w" only where
    // no entry exists.
    auto access = [](std::map<std::string, std::string>& out, const auto& getters,
                     const auto& setters) {
        for (const auto& [name, _] : getters)
            out[name] = setters.count(name) ? "rw" : "r";
        for (const auto& [name, _] : setters)
            out.try_emplace(name, "w");
    };
    access(entry.properties, tables.getters, tables.setters);
    for (const auto& name : fields)
        entry.properties[name] = "rw";
    access(entry.staticProperties, tables.staticGetters, tables.staticSetters);
    for (const auto& [name, _] : tables.methods)
        entry.methods.push_back(name);
    for (const auto& [name, _] : tables.statics)
        entry.statics.push_back(name);
    for (const auto& [name, _] : tables.metamethods)
        entry.metamethods.push_back(name);
    ScriptInventory::Of(L).AddClass(std::move(entry));
}

}  // namespace

// Walks the path from the globals and leaves only the last table on the stack; an empty path
// leaves the globals themselves. For "A.B", A is made if it is missing, then B inside it. A value
// on the path that is not a table is replaced by a new one.
void ModuleBuilder::PushTable() const {
    lua_pushvalue(_L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (start < _path.size()) {
        std::size_t dot = _path.find('.', start);
        std::string part =
            _path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_getfield(_L, -1, part.c_str());
        if (!lua_istable(_L, -1)) {
            lua_pop(_L, 1);
            lua_newtable(_L);
            lua_pushvalue(_L, -1);
            lua_setfield(_L, -3, part.c_str());
        }
        lua_remove(_L, -2);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
}

namespace Detail {

void RequireRegistered(lua_State* L, const ClassInfo* base, const std::string& derived) {
    if (!IsRegistered(L, base)) {
        throw InvalidOperationException("the base of '" + derived +
                                        "' must be registered before it");
    }
}

void PushEntries(lua_State* L, const std::string& name, std::vector<MemberEntry>& entries) {
    if (entries.size() == 1) {
        entries.front().push(L);
        return;
    }
    std::vector<MatchFunction> matches;
    // Functions are pushed in the same order as their match functions are collected, so position i
    // in both belongs to one overload.
    for (auto& entry : entries) {
        entry.push(L);
        matches.push_back(entry.match);
    }
    PushOverloadSet(L, name, matches.data(), static_cast<int>(matches.size()),
                    entries.front().method);
}

void BuildClass(lua_State* L, const ModuleBuilder& module, ClassTables& tables) {
    int top = lua_gettop(L);
    lua_newtable(L);  // metatable
    int metatable = lua_gettop(L);

    lua_newtable(L);
    FillTable(L, tables.methods);
    for (const ClassInfo* base : tables.bases)
        InheritFrom(L, base, "__methods");
    int methods = lua_gettop(L);
    lua_newtable(L);
    FillTable(L, tables.getters);
    for (const ClassInfo* base : tables.bases)
        InheritFrom(L, base, "__getters");
    int getters = lua_gettop(L);
    lua_newtable(L);
    FillTable(L, tables.setters);
    for (const ClassInfo* base : tables.bases)
        InheritFrom(L, base, "__setters");
    int setters = lua_gettop(L);
    // Must come before __index is chosen below, since a class with fields alone gets its first
    // getters here.
    std::vector<std::string> fields = FillFields(L, tables, getters, setters);

    // Kept in the metatable under these names because InheritFrom reads them when a derived class
    // is built.
    lua_pushvalue(L, methods);
    lua_setfield(L, metatable, "__methods");
    lua_pushvalue(L, getters);
    lua_setfield(L, metatable, "__getters");
    lua_pushvalue(L, setters);
    lua_setfield(L, metatable, "__setters");

    // A class without properties looks its methods up in the table itself,
    // which the interpreter does without a call.
    lua_pushnil(L);
    // lua_next pops the nil and pushes nothing for an empty table; otherwise it leaves a key and a
    // value, hence the pop of 2.
    if (lua_next(L, getters) == 0) {
        lua_pushvalue(L, methods);
    } else {
        lua_pop(L, 2);
        PushIndexFactory(L);
        lua_pushvalue(L, methods);
        lua_pushvalue(L, getters);
        lua_call(L, 2, 1);
    }
    lua_setfield(L, metatable, "__index");
    lua_pushvalue(L, setters);
    lua_pushvalue(L, getters);
    lua_pushstring(L, tables.fullName.c_str());
    lua_pushcclosure(L, &NewIndexObject, 3);
    lua_setfield(L, metatable, "__newindex");
    lua_pushcfunction(L, &CollectBox);
    lua_setfield(L, metatable, "__gc");
    lua_pushstring(L, tables.fullName.c_str());
    lua_setfield(L, metatable, "__name");
    lua_pushcfunction(L, &DefaultToString);
    lua_setfield(L, metatable, "__tostring");
    // Base metamethods first, so the class's own replace them.
    for (const ClassInfo* base : tables.bases) {
        // Each base overwrites what an earlier one set, so for these events the last base that has
        // one wins, unlike for methods.
        PushMetatable(L, base);
        for (const char* event : {"__tostring", "__eq", "__add", "__sub", "__mul", "__div", "__unm",
                                  "__len", "__lt", "__le", "__concat", "__call"}) {
            lua_getfield(L, -1, event);
            if (lua_isnil(L, -1))
                lua_pop(L, 1);
            else
                lua_setfield(L, metatable, event);
        }
        lua_pop(L, 1);
    }
    if (tables.equality && !tables.metamethods.count("__eq")) {
        PushObjectEqual(L);
        lua_setfield(L, metatable, "__eq");
    }
    lua_pushvalue(L, metatable);
    FillTable(L, tables.metamethods);
    lua_pop(L, 1);
    // Only the class's own __tostring needs the wrapping; an inherited one already handles
    // destroyed objects, as it was set when its base was built.
    if (tables.metamethods.count("__tostring")) {
        lua_getfield(L, metatable, "__tostring");
        lua_pushcclosure(L, &GuardedToString, 1);
        lua_setfield(L, metatable, "__tostring");
    }

    lua_pushlightuserdata(L, tables.info);
    lua_pushvalue(L, metatable);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The class table: statics, the constructor, and static properties through its metatable.
    lua_newtable(L);
    int classTable = lua_gettop(L);
    FillTable(L, tables.statics);
    lua_newtable(L);
    FillTable(L, tables.staticGetters);
    int staticGetters = lua_gettop(L);
    lua_newtable(L);
    FillTable(L, tables.staticSetters);
    int staticSetters = lua_gettop(L);
    lua_newtable(L);  // the class table's metatable
    lua_pushvalue(L, staticGetters);
    lua_pushcclosure(L, &IndexStatic, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, staticSetters);
    lua_pushvalue(L, staticGetters);
    lua_pushstring(L, tables.fullName.c_str());
    lua_pushcclosure(L, &NewIndexStatic, 3);
    lua_setfield(L, -2, "__newindex");
    if (!tables.constructors.empty()) {
        PushEntries(L, "New", tables.constructors);
        // One copy becomes the field New and the other the upvalue of CallClass, so a script that
        // later replaces New does not change what Class(...) calls.
        lua_pushvalue(L, -1);
        lua_setfield(L, classTable, "New");
        lua_pushcclosure(L, &CallClass, 1);
        lua_setfield(L, -2, "__call");
    }
    lua_setmetatable(L, classTable);
    lua_pushstring(L, tables.fullName.c_str());
    // The metatable is now set, so this store passes through NewIndexStatic, which keeps it raw
    // unless a static property bears the name.
    lua_setfield(L, classTable, "__name");
    lua_pushvalue(L, classTable);
    lua_setfield(L, metatable, "__class");

    module.PushTable();
    lua_pushvalue(L, classTable);
    lua_setfield(L, -2, tables.name.c_str());
    // Drops every table left above the entry level; the registry and the module hold what has to
    // live on.
    lua_settop(L, top);
    RecordClass(L, tables, fields);
}

}  // namespace Detail

}  // namespace Vorn::Script::Binding
