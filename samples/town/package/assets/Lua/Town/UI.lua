-- The Town sample's windows: the UI root, windows opened from their prefabs
-- under its canvas, and the UI events routed to each window's controller by
-- the handler names the facades give (On_btnLogin_Click...). Copies of an
-- element ("cell_3") reach the handler of their template ("On_cell_Click").
local UI = { windows = {}, handlers = {} }

local AssetManager = Vorn.Framework.Asset.AssetManager

local function Load(name)
    local prefab = AssetManager.GetAsset("UI/" .. name, "GameObject")
    if not prefab then error("no window prefab UI/" .. name, 0) end
    return prefab
end

function UI.Init(log)
    if UI.root then return end
    UI.log = log or function() end
    UI.root = Engine.Prefab.Instantiate(Load("UIRoot"))
    UI.canvas = UI.root.transform:Find("Canvas")
    Vorn.Framework.Lua.LuaEventBridge.Instance:SetStringEventHandler(UI.OnEvent)
end

-- Routes one element's event to the controller.
local function Route(window, element)
    if element.eventId == nil or element.eventId == "" then return end
    local name = window.facade:GetElementEventFunctionName(element)
    local shared = name:gsub("_%d+_", "_")
    UI.handlers[element.eventId] = function(sender, param, tag)
        local controller = window.controller
        local handler = controller[name] or controller[shared]
        if handler then handler(controller, sender, param, tag) end
    end
end

-- A window over the UI root's canvas, or (atRoot) one with a canvas of its own
-- at the scene's root, such as a map in the world.
function UI.Open(name, controller, atRoot)
    if UI.windows[name] then return UI.windows[name].facade end
    local object = Engine.Prefab.Instantiate(Load(name), not atRoot and UI.canvas or nil)
    local facade = object:GetComponent("UIFacade")
    local window = { object = object, facade = facade, controller = controller or {} }
    UI.windows[name] = window
    for _, element in ipairs(facade.uiElements) do Route(window, element) end
    UI.log("window " .. facade.uiName .. " open")
    return facade
end

-- A copy of a window's element under `parent`, named `name`, routed like its template.
function UI.Duplicate(windowName, source, name, parent)
    local window = UI.windows[windowName]
    local copy = window.facade:DuplicateElement(source, name, parent)
    Route(window, window.facade.elementsDict[name])
    return copy
end

function UI.Close(name)
    local window = UI.windows[name]
    if not window then return end
    UI.windows[name] = nil
    for _, element in ipairs(window.facade.uiElements) do
        if element.eventId ~= "" then UI.handlers[element.eventId] = nil end
    end
    Engine.Object.Destroy(window.object)
    UI.log("window " .. window.facade.uiName .. " closed")
end

function UI.OnEvent(id, sender, param, tag)
    local handler = UI.handlers[id]
    if handler then
        handler(sender, param, tag)
    else
        UI.log("no handler for " .. id)
    end
end

return UI
