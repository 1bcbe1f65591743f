-- __NAME__: one window with a button that counts its clicks in a label. The
-- game quits by itself once nobody has clicked for a while.
local Main = { clicks = 0, idleFrames = 0 }

local AssetManager = Vorn.Framework.Asset.AssetManager
local Bridge = Vorn.Framework.Lua.LuaEventBridge

-- Frames without a click before the game quits (5 s at 60 frames a second).
local IDLE_FRAMES = 300

function Main.Log(text)
    Engine.Debug.Log("[__NAME__] " .. text)
end

local function Prefab(name)
    local prefab = AssetManager.GetAsset("UI/" .. name, "GameObject")
    if not prefab then error("no prefab UI/" .. name, 0) end
    return prefab
end

function Main.Start()
    Main.Log("started")
end

function Main.Count()
    Main.clicks = Main.clicks + 1
    Main.idleFrames = 0
    Main.label.text = "Clicks: " .. Main.clicks
    Main.Log("clicked " .. Main.clicks)
end

-- Each element's events arrive under the event id the facade gave it.
local handlers = {}

function Main.SignIn(userId)
    local root = Engine.Prefab.Instantiate(Prefab("UIRoot"))
    local window = Engine.Prefab.Instantiate(Prefab("MainWindow"), root.transform:Find("Canvas"))
    local facade = window:GetComponent("UIFacade")
    Main.label = facade:GetReferenceByName("lbClicks")
    for _, element in ipairs(facade.uiElements) do
        if element.name == "btnCount" then handlers[element.eventId] = Main.Count end
    end
    Bridge.Instance:SetStringEventHandler(function(id, sender, param, tag)
        local handler = handlers[id]
        if handler then handler(sender, param, tag) else Main.Log("no handler for " .. id) end
    end)
    Main.Log("window open")
end

function Main.Update()
    Main.idleFrames = Main.idleFrames + 1
    if Main.idleFrames == IDLE_FRAMES then
        Main.Log("idle, quitting after " .. Main.clicks .. " clicks")
        Engine.Application.Quit()
    end
end

return Main
