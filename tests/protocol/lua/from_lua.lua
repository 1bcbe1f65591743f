-- Records built in Lua, written one per line as "<case> <hex>" to the output,
-- for the C++ side to decode and compare.
-- Usage: luajit from_lua.lua <module folder> <output>
local folder, output = ...
package.path = folder .. "/?.lua;" .. package.path

local ffi = require("ffi")
local GameMessage = require("GameMessage")
local Terminal = require("Terminal")
local OSType = require("OSType")
local TroopState = require("TroopState")
local TroopType = require("TroopType")
local GridState = require("GridState")
local ChannelCodeConstants = require("ChannelCodeConstants")

local function toHex(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local INT64_MIN = ffi.new("int64_t", -9223372036854775807LL - 1)
local INT64_MAX = 0x7fffffffffffffffLL

local cases = {
    { "login", "CSLoginMsg", {
        channelCode = ChannelCodeConstants.LOCAL_USER_PWD, terminal = Terminal.MOBIE,
        osType = OSType.Android, osVersion = "14", deviceModel = "Pixel 8", deviceId = "dev-1",
        gsId = 0, userpasswordLogin = { username = "ann", password = "пароль ✓" },
    } },
    { "extremes", "SCTroopData", {
        charId = INT64_MIN, troopId = INT64_MAX, state = TroopState.DEFENCING,
        startLocationX = -2147483648, endLocationY = 2147483647,
        startTime = 2 ^ 53 - 1, endTime = -(2 ^ 53), heroIdList = { 1, -1, 2 ^ 40 },
        troopUnitList = { { unitId = 1, unitCount = 2 } }, troopName = "",
    } },
    { "map", "CSTroopConscriptMsg", { troopId = 7, conscriptMap = { [3] = 30, [-1] = 10, [2 ^ 40] = 5 } } },
    { "empty-map", "CSUnitConscriptMsg", { conscriptMap = {}, immediately = false } },
    { "nested", "SCGridBatchDataMsg", { gridList = {
        { x = 1, y = 2, troopKeyList = { { charId = 1, aId = 2, troopId = 3, troopType = TroopType.NORMAL } },
          state = GridState.BUILDING, constructionName = "Farm" },
        { x = -5, y = 0 },
    } } },
    { "doubles", "SCBenefitBatchDataMsg", { benefitDataList = {
        { charId = 1, benefitId = "a", benefitValue = 0.1 },
        { charId = 1, benefitId = "b", benefitValue = -0.0 },
        { charId = 1, benefitId = "c", benefitValue = 1e300 },
        { charId = 1, benefitId = "d", benefitValue = 5e-324 },
        { charId = 1, benefitId = "e", benefitValue = -1.5 },
    } } },
    { "bytes", "SCLoginMsg", {
        failSystemInfo = { messageId = 5, argv = { "a", "", "b" }, tipLevel = { level = -128, second = 127 } },
        passportId = "x",
    } },
    { "bools", "SCServerInfoMsg", { currentServerTime = 1700000000000, switchList = { true, false, true } } },
    { "body", "CSBuildConstructionMsg", { constructionType = 3, x = 1, y = 2, constructionName = "Farm" }, true },
}

local out = assert(io.open(output, "wb"))
for _, case in ipairs(cases) do
    local name, record, value, asBody = case[1], case[2], case[3], case[4]
    local bytes
    if asBody then
        bytes = GameMessage.EncodeBody(record, value)
    else
        bytes = GameMessage.Record(record).Encode(value)
    end
    out:write(name, " ", toHex(bytes), "\n")
end
out:close()
