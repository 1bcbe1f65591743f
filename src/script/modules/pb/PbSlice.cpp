#include "script/modules/pb/PbSlice.h"

#include <string>
#include <vector>

#include "script/modules/pb/PbBytes.h"
#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbFormat.h"
#include "script/modules/pb/PbState.h"
#include "script/modules/pb/PbUserdataModule.h"
#include "script/modules/pb/PbWire.h"

namespace Vorn::Framework::Lua::Pb {

namespace {

const char* const SLICE_TYPE = "pb.Slice";

// Offsets into the slice's bytes: the level spans [start, end), reading at pos.
struct Level {
    std::size_t start;
    std::size_t pos;
    std::size_t end;
};

struct Slice {
    std::string data;
    std::vector<Level> levels;

    Level& Top() { return levels.back(); }
    // The bytes a reader of the current level may see (up to its end).
    std::string_view Visible() const { return std::string_view(data).substr(0, levels.back().end); }
};

Slice* Test(lua_State* L, int index) {
    return static_cast<Slice*>(luaL_testudata(L, index, SLICE_TYPE));
}

Slice& Check(lua_State* L, int index) {
    return *static_cast<Slice*>(luaL_checkudata(L, index, SLICE_TYPE));
}

// Replaces the slice's bytes by those of the arguments from `index` (data[, i[, j]]).
void Reset(lua_State* L, Slice& slice, int index) {
    std::string data;
    if (!lua_isnoneornil(L, index))
        data = std::string(SubBytes(L, CheckBytes(L, index, "pb.slice"), index + 1, index + 2));
    slice.data = std::move(data);
    slice.levels.assign(1, Level{0, 0, slice.data.size()});
}

// slice.new([data[, i[, j]]]) -> slice
int New(lua_State* L) {
    return Guard(L, [&] {
        lua_settop(L, 3);
        auto* slice = new (lua_newuserdata(L, sizeof(Slice))) Slice();
        luaL_getmetatable(L, SLICE_TYPE);
        lua_setmetatable(L, -2);
        Reset(L, *slice, 1);
        return 1;
    });
}

// slice:delete(): frees the bytes; the slice reads as empty.
int Delete(lua_State* L) {
    Slice& slice = Check(L, 1);
    slice.data = std::string();
    slice.levels.assign(1, Level{0, 0, 0});
    return 0;
}

// slice:reset([data[, i[, j]]]) -> slice
int ResetFunction(lua_State* L) {
    Slice& slice = Check(L, 1);
    return Guard(L, [&] {
        Reset(L, slice, 2);
        lua_settop(L, 1);
        return 1;
    });
}

// slice:level() -> count of levels; slice:level(n) -> pos, start, end of level n
// (1-based positions; negative n counts from the innermost).
int LevelFunction(lua_State* L) {
    Slice& slice = Check(L, 1);
    auto count = static_cast<int>(slice.levels.size());
    if (lua_isnoneornil(L, 2)) {
        lua_pushinteger(L, count);
        return 1;
    }
    int n = static_cast<int>(luaL_checkinteger(L, 2));
    if (n < 0)
        n += count + 1;
    if (n < 1 || n > count)
        return 0;
    const Level& level = slice.levels[n - 1];
    lua_pushnumber(L, static_cast<lua_Number>(level.pos + 1));
    lua_pushnumber(L, static_cast<lua_Number>(level.start + 1));
    lua_pushnumber(L, static_cast<lua_Number>(level.end));
    return 3;
}

// slice:enter() steps into the length-delimited value at the read position;
// slice:enter(i, j) into the bytes i..j of the current level. -> slice
int Enter(lua_State* L) {
    Slice& slice = Check(L, 1);
    return Guard(L, [&] {
        if (slice.levels.size() > static_cast<std::size_t>(MAX_NESTING))
            throw PbError("slice:enter: levels nest deeper than " + std::to_string(MAX_NESTING));
        Level& top = slice.Top();
        Level inner{};
        if (lua_isnoneornil(L, 2)) {
            std::size_t pos = top.pos;
            std::string_view value;
            if (!Wire::ReadLength(slice.Visible(), pos, value))
                throw PbError("slice:enter: no length-delimited value at " +
                              std::to_string(top.pos + 1));
            auto start = static_cast<std::size_t>(value.data() - slice.data.data());
            inner = Level{start, start, start + value.size()};
            top.pos = pos;
        } else {
            std::string_view level =
                std::string_view(slice.data).substr(top.start, top.end - top.start);
            std::string_view part = SubBytes(L, level, 2, 3);
            std::size_t start =
                part.empty() ? top.end : static_cast<std::size_t>(part.data() - slice.data.data());
            inner = Level{start, start, start + part.size()};
        }
        slice.levels.push_back(inner);
        lua_settop(L, 1);
        return 1;
    });
}

// slice:leave([n = 1]) -> slice, levels left
int Leave(lua_State* L) {
    Slice& slice = Check(L, 1);
    lua_Integer n = luaL_optinteger(L, 2, 1);
    while (n-- > 0 && slice.levels.size() > 1)
        slice.levels.pop_back();
    lua_settop(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(slice.levels.size()));
    return 2;
}

// slice:unpack(format, ...) -> values read at the position, which moves past them
int Unpack(lua_State* L) {
    Slice& slice = Check(L, 1);
    std::size_t size = 0;
    const char* format = luaL_checklstring(L, 2, &size);
    return Guard(L, [&] {
        Level& top = slice.Top();
        return UnpackFormat(L, slice.Visible(), top.start, top.pos, std::string_view(format, size),
                            3, CurrentState(L).options.int64Mode, "slice:unpack");
    });
}

// slice:result([i[, j]]) -> the unread bytes of the current level (or part of them)
int Result(lua_State* L) {
    Check(L, 1);
    return Guard(L, [&] {
        std::string_view bytes = SubBytes(L, *TestSlice(L, 1), 2, 3);
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

int Length(lua_State* L) {
    const Level& top = Check(L, 1).Top();
    lua_pushinteger(L, static_cast<lua_Integer>(top.end - top.pos));
    return 1;
}

int ToString(lua_State* L) {
    lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
    return 1;
}

int Collect(lua_State* L) {
    Check(L, 1).~Slice();
    return 0;
}

const luaL_Reg FUNCTIONS[] = {
    {"new", New},       {"delete", Delete}, {"reset", ResetFunction}, {"level", LevelFunction},
    {"enter", Enter},   {"leave", Leave},   {"unpack", Unpack},       {"result", Result},
    {nullptr, nullptr},
};

}  // namespace

int OpenSlice(lua_State* L) {
    return OpenUserdataModule(L, SLICE_TYPE, Length, ToString, Collect, FUNCTIONS);
}

std::optional<std::string_view> TestSlice(lua_State* L, int index) {
    Slice* slice = Test(L, index);
    if (!slice)
        return std::nullopt;
    const Level& top = slice->Top();
    return std::string_view(slice->data).substr(top.pos, top.end - top.pos);
}

}  // namespace Vorn::Framework::Lua::Pb
