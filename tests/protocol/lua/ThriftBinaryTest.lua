-- The Lua runtime of the binary protocol on its own: hostile input fails with
-- the exact error, fields of the wrong wire type are skipped, encoding checks
-- its values. Usage: luajit ThriftBinaryTest.lua <module folder>
local folder = ...
package.path = folder .. "/?.lua;" .. package.path

local ffi = require("ffi")
local ThriftBinary = require("ThriftBinary")
local GameMessage = require("GameMessage")
local T = ThriftBinary.Type

local function i16(n) return string.char(bit.band(bit.rshift(n, 8), 0xff), bit.band(n, 0xff)) end
local function i32(n) return ThriftBinary.PackI32(n) end
local function field(wireType, id) return string.char(wireType) .. i16(id) end
local function str(s) return i32(#s) .. s end
local STOP = "\0"

local passed, failed = 0, 0
local function check(name, condition, detail)
    if condition then
        passed = passed + 1
    else
        failed = failed + 1
        io.stderr:write("FAILED ", name, ": ", tostring(detail), "\n")
    end
end

local function nested(depth)
    local bytes = ""
    for _ = 1, depth do bytes = bytes .. field(T.STRUCT, 1) end
    return bytes .. string.rep(STOP, depth + 1)
end

-- Decoding failures: {name, record, bytes, expected error, limits}.
local failures = {
    { "empty input", "CSPingMsg", "", "ThriftBinary: truncated input: 1 bytes needed at byte 1, 0 remain" },
    { "required field missing", "CSTroopDataMsg", STOP,
      "ThriftBinary: required field 'troopId' of CSTroopDataMsg is missing" },
    { "required field of the wrong wire type", "CSTroopDataMsg", field(T.STRING, 10) .. str("abc") .. STOP,
      "ThriftBinary: required field 'troopId' of CSTroopDataMsg is missing" },
    { "unknown wire type", "CSPingMsg", "\99" .. i16(1), "ThriftBinary: unknown wire type 99" },
    { "negative string length", "CSRegisterMsg", field(T.STRING, 1) .. i32(-1),
      "ThriftBinary: negative string length -1" },
    { "string longer than the input", "CSRegisterMsg", field(T.STRING, 1) .. i32(100) .. "abc",
      "ThriftBinary: truncated input: 100 bytes needed at byte 8, 3 remain" },
    { "string over the limit", "CSRegisterMsg", field(T.STRING, 1) .. str("abc") .. STOP,
      "ThriftBinary: string length 3 exceeds the limit", { StringLimit = 2 } },
    { "list count beyond the input", "CSTroopReorganizeMsg", field(T.LIST, 20) .. string.char(T.I64) .. i32(1000),
      "ThriftBinary: list of 1000 elements is longer than the input" },
    { "negative list count", "CSTroopReorganizeMsg", field(T.LIST, 20) .. string.char(T.I64) .. i32(-5),
      "ThriftBinary: negative list length -5" },
    { "list over the limit", "CSTroopReorganizeMsg",
      field(T.LIST, 20) .. string.char(T.I64) .. i32(2) .. string.rep("\0", 16) .. STOP,
      "ThriftBinary: list length 2 exceeds the limit", { ContainerLimit = 1 } },
    { "map count beyond the input", "CSTroopConscriptMsg",
      field(T.MAP, 20) .. string.char(T.I64, T.I32) .. i32(10) .. string.rep("\0", 12),
      "ThriftBinary: map of 10 elements is longer than the input" },
    { "unknown element type in a skipped list", "CSPingMsg", field(T.LIST, 1) .. "\1" .. i32(0),
      "ThriftBinary: unknown wire type 1" },
    { "nesting deeper than the limit", "CSPingMsg", nested(100), "ThriftBinary: nesting is deeper than the limit" },
    { "truncated i64", "CSTroopDataMsg", field(T.I64, 10) .. "\0\0\0",
      "ThriftBinary: truncated input: 4 bytes needed at byte 4, 3 remain" },
}
for _, case in ipairs(failures) do
    local name, record, bytes, expected, limits = case[1], case[2], case[3], case[4], case[5]
    local ok, message = pcall(GameMessage.Record(record).Decode, bytes, 1, limits)
    check(name, not ok and message == expected, ok and "decoded" or message)
end

-- Within the limits the same nesting decodes.
local ok, message = pcall(require("CSPingMsg").Decode, nested(60))
check("nesting within the limit", ok, message)

-- A field of the wrong wire type is skipped and the fields after it are read.
local grid = require("CSGridDataMsg").Decode(field(T.STRING, 10) .. str("zz") .. field(T.I32, 20) .. i32(7) .. STOP)
check("wrong wire type skipped", grid.x == nil and grid.y == 7, grid.x)

-- An unknown field between known ones is skipped.
grid = require("CSGridDataMsg").Decode(field(T.I32, 10) .. i32(1) .. field(T.MAP, 15) .. string.char(T.STRING, T.LIST)
    .. i32(1) .. str("k") .. string.char(T.I32) .. i32(1) .. i32(9) .. field(T.I32, 20) .. i32(2) .. STOP)
check("unknown field skipped", grid.x == 1 and grid.y == 2, grid.y)

-- A list whose elements have another wire type is skipped whole.
local reorganize = require("CSTroopReorganizeMsg").Decode(field(T.LIST, 20) .. string.char(T.I32) .. i32(2)
    .. i32(1) .. i32(2) .. field(T.I32, 40) .. i32(9) .. STOP)
check("list of other elements skipped", reorganize.heroIdList == nil and reorganize.formId == 9, reorganize.formId)

-- A repeated map key keeps the last value; an empty map is present.
local conscript = require("CSTroopConscriptMsg").Decode(field(T.MAP, 20) .. string.char(T.I64, T.I32) .. i32(2)
    .. i32(0) .. i32(4) .. i32(1) .. i32(0) .. i32(4) .. i32(2) .. STOP)
check("repeated map key", conscript.conscriptMap[4] == 2, conscript.conscriptMap[4])
local units = require("CSUnitConscriptMsg").Decode(field(T.MAP, 10) .. string.char(T.I64, T.I32) .. i32(0) .. STOP)
check("empty map present", type(units.conscriptMap) == "table" and next(units.conscriptMap) == nil, units.conscriptMap)

-- 64-bit integers: numbers while a double holds them exactly, int64_t beyond.
local troop = require("CSTroopDataMsg")
local function decodeTroopId(high, low)
    return troop.Decode(field(T.I64, 10) .. i32(high) .. ThriftBinary.PackI32(low) .. STOP).troopId
end
check("i64 below 2^53 is a number", decodeTroopId(0x1fffff, -1) == 2 ^ 53 - 1, decodeTroopId(0x1fffff, -1))
check("-2^53 is a number", type(decodeTroopId(-0x200000, 0)) == "number", decodeTroopId(-0x200000, 0))
local big = decodeTroopId(0x200000, 0)
check("2^53 is int64", ffi.istype("int64_t", big) and big == 9007199254740992LL, big)
check("int64 round-trips", troop.Decode(troop.Encode({ troopId = -9223372036854775807LL - 1 })).troopId
    == -9223372036854775807LL - 1, "INT64_MIN")

-- Encoding failures: {name, function, expected error}.
local encodeFailures = {
    { "required field absent", function() return troop.Encode({}) end,
      "ThriftBinary: CSTroopDataMsg: required field 'troopId' of CSTroopDataMsg is missing" },
    { "i32 out of range", function() return require("CSGridDataMsg").Encode({ x = 2 ^ 31 }) end,
      "ThriftBinary: CSGridDataMsg.x: 2147483648 is out of range" },
    { "i32 not an integer", function() return require("CSGridDataMsg").Encode({ x = 1.5 }) end,
      "ThriftBinary: CSGridDataMsg.x: expected an integer, got 1.5" },
    { "i64 of 2^63", function() return troop.Encode({ troopId = 2 ^ 63 }) end,
      "ThriftBinary: CSTroopDataMsg.troopId: 9.2233720368548e+18 is out of range" },
    { "string of another type", function() return require("CSRegisterMsg").Encode({ username = 5 }) end,
      "ThriftBinary: CSRegisterMsg.username: expected a string, got number" },
    { "nested record not a table", function() return require("CSLoginMsg").Encode({ terminal = 1, osType = 1,
        osVersion = "", deviceModel = "", quickLogin = "dev" }) end,
      "ThriftBinary: CSLoginMsg.quickLogin: expected a table for QuickLogin, got string" },
    { "list element of another type", function()
        return require("CSTroopReorganizeMsg").Encode({ heroIdList = { 1, "two" } }) end,
      "ThriftBinary: CSTroopReorganizeMsg.heroIdList[2]: expected an integer, got two" },
    { "map key of another type", function()
        return require("CSTroopConscriptMsg").Encode({ conscriptMap = { x = 1 } }) end,
      "ThriftBinary: CSTroopConscriptMsg.conscriptMap key: expected an integer, got x" },
    { "body of a record without identifier", function() return GameMessage.EncodeBody("SCGridData", {}) end,
      "GameMessage: 'SCGridData' has no message identifier" },
    { "record that does not exist", function() return GameMessage.Record("Nope") end,
      "GameMessage: no record is named 'Nope'" },
    { "body too short", function() return GameMessage.DecodeBody("\0\1") end,
      "GameMessage: a message body needs at least the 4-byte identifier" },
    { "body of an unknown identifier", function() return GameMessage.DecodeBody(i32(42) .. STOP) end,
      "GameMessage: no record carries message identifier 42" },
    { "body with bytes after the record", function() return GameMessage.DecodeBody(i32(100003) .. STOP .. "xy") end,
      "GameMessage: CSPingMsg is followed by 2 more bytes" },
}
for _, case in ipairs(encodeFailures) do
    local ok, message = pcall(case[2])
    check(case[1], not ok and message == case[3], ok and "succeeded" or message)
end

-- A body round-trips through its identifier.
local name, value, id = GameMessage.DecodeBody(GameMessage.EncodeBody("CSGridDataMsg", { x = 3, y = -4 }))
check("body round trip", name == "CSGridDataMsg" and id == 190002 and value.x == 3 and value.y == -4, name)
check("identifier lookups", GameMessage.IdOf("SCPingMsg") == 200006 and GameMessage.RecordNameOf(215004)
    == "SCTroopBatchDataMsg" and GameMessage.RecordNameOf(210000) == nil, GameMessage.IdOf("SCPingMsg"))
check("constants", require("ClientMessageIdConstants").CS_TROOP_NAME_MODIFY == 110031
    and require("GridType").MINE_LV9 == 8009 and require("ChannelCodeConstants").QUICK_LOGIN == "001", "constants")

-- New gives a record's defaults, each value its own copy of a table default.
local WithDefaults = ThriftBinary.Record("WithDefaults", nil, {
    { id = 1, name = "n", type = ThriftBinary.Type.I32, default = 5 },
    { id = 2, name = "list", type = ThriftBinary.Type.LIST, elem = { type = ThriftBinary.Type.I32 }, default = { 1, 2 } },
    { id = 3, name = "none", type = ThriftBinary.Type.I32 },
})
local first, second = WithDefaults.New(), WithDefaults.New()
first.list[1] = 9
check("defaults", first.n == 5 and first.none == nil and second.list[1] == 1 and #second.list == 2, second.list[1])
check("no defaults", next(require("CSGridDataMsg").New()) == nil, "CSGridDataMsg")

print(string.format("ThriftBinary: %d passed, %d failed", passed, failed))
os.exit(failed == 0 and 0 or 1)
