-- A game client in Lua over LuaSocket with the generated protocol modules: logs
-- in to the sample's demo account, creates its character, reads the town,
-- queues a building and pings. Usage: luajit client.lua <module folder> <port>
local folder, port = ...
package.path = folder .. "/?.lua;" .. package.path

local socket = require("socket")
local ThriftBinary = require("ThriftBinary")
local GameMessage = require("GameMessage")
local ChannelCodeConstants = require("ChannelCodeConstants")
local Terminal = require("Terminal")
local OSType = require("OSType")
local GridType = require("GridType")
local GridState = require("GridState")

local connection = assert(socket.connect("127.0.0.1", tonumber(port)))
connection:settimeout(10)

local function send(name, value)
    local body = GameMessage.EncodeBody(name, value)
    assert(connection:send(ThriftBinary.PackI32(#body) .. body))
end

local function receive(expected)
    local header = assert(connection:receive(4))
    local length = ThriftBinary.UnpackI32(header)
    local body = assert(connection:receive(length))
    local name, value = GameMessage.DecodeBody(body)
    if expected and name ~= expected then
        error("expected " .. expected .. ", got " .. name, 2)
    end
    return value, name
end

send("CSLoginMsg", {
    channelCode = ChannelCodeConstants.LOCAL_USER_PWD, terminal = Terminal.MOBIE, osType = OSType.Android,
    osVersion = "14", deviceModel = "luajit", userpasswordLogin = { username = "demo", password = "town-demo" },
})
local login = receive("SCLoginMsg")
assert(login.failSystemInfo == nil and #login.passportId == 32, "login refused")
receive("SCNoticeCreateNewCharMsg")

send("CSCreateNewCharMsg", { charName = "Lua Mayor", headIcon = "head_03" })
local created = receive("SCCreateNewCharMsg")
assert(created.failSystemInfo == nil, "creation refused")
local character = receive("SCCharacterInfoMsg")
assert(character.name == "Lua Mayor" and character.headIcon == "head_03")
assert(type(receive("SCServerInfoMsg").currentServerTime) == "number")
local town = receive("SCGridBatchDataMsg")
assert(#town.gridList == 25, "town of " .. #town.gridList .. " grids")
receive("SCEnterGameMsg")

local x, y = character.bornpointX, character.bornpointY + 1
send("CSBuildConstructionMsg", { constructionType = GridType.SAWMILL_LV1, x = x, y = y })
local update = receive("SCGridBatchDataMsg").gridList[1]
assert(update.x == x and update.y == y and update.state == GridState.BUILDING and update.constructionName == "Sawmill")
assert(update.stateEndTime - update.stateStartTime == 5000)

send("CSPingMsg", {})
receive("SCPingMsg")
connection:close()
print("lua client: done")
