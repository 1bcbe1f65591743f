-- The Town sample's game: combines its building icons, signs in and shows its
-- login window; on "Log in" (or by itself after a while) connects, logs in by
-- device id, creates its mayor when the account has none, shows the town
-- window over the map of its grids, queues a farm on the first free grid,
-- pings, answers a tap, and quits by itself once the camera has come to rest
-- (or on "Quit"). Meanwhile its mail window shows a long list of letters.
local Config = require("Town.Config")
local Mail = require("Town.Mail")
local Map = require("Town.Map")
local Net = require("Town.Net")
local UI = require("Town.UI")

local Game = { frames = 0, pings = 0, mayorName = "Mayor" }

local PINGS = 3
local LETTERS = 5000
-- Frames the login window waits for its button before logging in by itself.
local AUTO_LOGIN_FRAMES = 60
local FARM_LV1 = 5001
local TERMINAL_MOBILE = 2
local OS_ANDROID = 2

function Game.Log(text)
    Engine.Debug.Log("[town] " .. text)
end
Net.log = Game.Log

local function Fail(text)
    Game.Log("failed: " .. text)
    error(text, 0)
end

function Game.Start()
    Game.Log("started, shadows " .. tostring(Engine.QualitySettings.shadows))
    Map.CombineIcons(Game.Log)
    local made = Mail.Open(LETTERS)
    Game.Log("mail of " .. LETTERS .. " letters in " .. made .. " rows")
end

-- The login window's handlers.
local Login = {}

function Login:On_btnLogin_Click()
    Game.Log("login pressed")
    Game.Login()
end

function Login:On_inputName_EndEdit(sender, name)
    if name ~= "" then
        Game.mayorName = name
        Game.Log("mayor named " .. name)
    end
end

-- The town's handlers; every tile of the map is a copy of the element "cell".
local Town = {}

function Town:On_cell_Click(sender, param, grid)
    Game.Log("grid " .. grid.x .. "," .. grid.y .. ": " .. Map.Label(grid))
end

function Town:On_btnQuit_Click()
    Game.Log("quit pressed")
    Engine.Application.Quit()
end

function Game.SignIn(userId)
    Game.Log("signed in as '" .. userId .. "'")
    UI.Init(Game.Log)
    UI.Open("LoginWindow", Login)
    Game.autoLoginAt = Game.frames + AUTO_LOGIN_FRAMES
end

local function ShowStatus(text)
    local window = UI.windows.LoginWindow
    if window then window.facade:GetReferenceByName("lbStatus").text = text end
end

function Game.Login()
    if Game.loginStarted then return end
    Game.loginStarted = true
    ShowStatus("Connecting...")
    local server = Config.Server()
    Net.Connect(server.host, server.port, function(ok)
        if not ok then
            Game.failure = "cannot connect to the game server at " .. server.host .. ":" .. server.port
            return
        end
        Game.Log("connected")
        local device = Engine.SystemInfo.deviceUniqueIdentifier
        Net.Send("CSLoginMsg", {
            channelCode = "001",
            terminal = TERMINAL_MOBILE,
            osType = OS_ANDROID,
            osVersion = Engine.SystemInfo.operatingSystem,
            deviceModel = Engine.SystemInfo.deviceModel,
            deviceId = device,
            quickLogin = { deviceId = device },
        })
    end, function(message)
        if not Game.quitting then
            Game.failure = "the server closed the connection" .. (message ~= "" and (": " .. message) or "")
        end
    end)
end

Net.On("SCLoginMsg", function(login)
    if login.failSystemInfo then
        Game.failure = "login refused (" .. tostring(login.failSystemInfo.messageId) .. ")"
        return
    end
    Game.Log("logged in")
end)

Net.On("SCNoticeCreateNewCharMsg", function()
    Game.Log("no character yet: creating one")
    Net.Send("CSCreateNewCharMsg", { charName = Game.mayorName, headIcon = "head_01" })
end)

Net.On("SCCreateNewCharMsg", function(created)
    if created.failSystemInfo then
        Game.failure = "character creation refused (" .. tostring(created.failSystemInfo.messageId) .. ")"
        return
    end
    Game.Log("character created")
end)

Net.On("SCCharacterInfoMsg", function(character)
    Game.character = character
    Game.Log("character " .. character.name .. " level " .. character.level .. " gold " .. character.gold)
end)

Net.On("SCServerInfoMsg", function() end)

Net.On("SCGridBatchDataMsg", function(batch)
    if not Game.town then
        Game.town = batch.gridList
        Game.Log("town of " .. #batch.gridList .. " grids")
        return
    end
    for _, grid in ipairs(batch.gridList) do
        Game.Log("grid " .. grid.x .. "," .. grid.y .. " is now " .. tostring(grid.constructionName) ..
            " (state " .. tostring(grid.state) .. ")")
        Map.Update(grid)
    end
    Game.Ping()
end)

-- The town window over the map: the mayor, the gold, and a tile per grid.
function Game.ShowTown()
    UI.Close("LoginWindow")
    local facade = UI.Open("TownWindow", Town)
    local character = Game.character or { name = Game.mayorName, level = 1, gold = 0 }
    facade:GetReferenceByName("lbMayor").text = character.name .. "  Lv " .. character.level
    facade:GetReferenceByName("lbGold").text = "Gold " .. character.gold
    Map.Open(Game.town or {}, Town, facade:GetReferenceByName("tipHall"))
end

Net.On("SCEnterGameMsg", function()
    Game.Log("entered the game")
    Game.ShowTown()
    for _, grid in ipairs(Game.town or {}) do
        if grid.type == Map.SPACE then
            Net.Send("CSBuildConstructionMsg", { constructionType = FARM_LV1, x = grid.x, y = grid.y })
            return
        end
    end
    Game.Ping()
end)

Net.On("SCSystemInfoMsg", function(notice)
    Game.Log("notice " .. tostring(notice.systemInfo.messageId))
    Game.Ping()
end)

function Game.Ping()
    Net.Send("CSPingMsg", {})
end

Net.On("SCPingMsg", function()
    Game.pings = Game.pings + 1
    Game.Log("pong " .. Game.pings)
    if Game.pings < PINGS then
        Game.Ping()
    else
        Game.pinged = true
    end
end)

function Game.Tap()
    Game.Log("tap")
end

function Game.Update()
    Game.frames = Game.frames + 1
    Mail.Update()
    if Game.autoLoginAt and not Game.loginStarted and Game.frames >= Game.autoLoginAt then
        Game.Log("logging in by itself")
        Game.Login()
    end
    if Game.failure then
        local failure = Game.failure
        Game.failure = nil
        Fail(failure)
    end
    Map.Watch(Game.Log)
    -- Done when the answers are in and the camera has stopped moving.
    if Game.pinged and not Game.quitting and Map.AtRest() then
        Game.quitting = true
        Game.Log("quitting")
        Engine.Application.Quit()
    end
end

function Game.Quit()
    Net.Disconnect()
    Game.Log("mail rows filled " .. Mail.shown .. " times, " .. Mail.made .. " rows made")
    Map.Close()
    Game.Log("quit")
end

return Game
