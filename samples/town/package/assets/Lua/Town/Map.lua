-- The Town sample's map: the town's grids as tiles on the ground, seen from
-- above through the town camera, which pans, zooms and turns under the
-- fingers (Town.CameraMove). Buildings show their icons, cut from one atlas
-- the texture combiner makes of the building textures at start, and the town
-- hall carries a tip that follows it over the map.
local UI = require("Town.UI")

-- SPACE: the grid type of land free to build on.
local Map = { icons = {}, cells = {}, SPACE = 1 }

local AssetManager = Vorn.Framework.Asset.AssetManager
local TextureCombiner = Vorn.Framework.Texture.TextureCombiner

-- The building textures, and the icon each building shows.
local TEXTURES = { "hall", "farm", "quarry", "sawmill", "mine" }
local ICON_OF = { ["Town Hall"] = "hall", Farm = "farm", Quarry = "quarry", Sawmill = "sawmill", Mine = "mine" }
-- Pixels between icons in the atlas: whole 4x4 blocks, so every icon stays on the block grid.
local ATLAS_PADDING = 4
-- Frames the camera must stay still before it counts as at rest.
local REST_FRAMES = 30

-- One atlas of every building icon, and a sprite for each.
function Map.CombineIcons(log)
    local textures = {}
    for i, name in ipairs(TEXTURES) do
        textures[i] = AssetManager.GetAsset("buildings/" .. name, "Texture2D")
        if not textures[i] then error("no building texture buildings/" .. name, 0) end
    end
    local atlas = TextureCombiner.Instance:CombineTextures(textures, ATLAS_PADDING, false)
    atlas:Retain()
    Map.atlas = atlas
    for i, rect in ipairs(atlas.RectList) do
        Map.icons[TEXTURES[i]] = Engine.Sprite.Create(atlas.texture, rect, Engine.Vector2(0.5, 0.5))
    end
    log(#TEXTURES .. " building icons in one " .. atlas.texture.width .. "x" .. atlas.texture.height .. " " ..
        atlas.texture.format .. " atlas")
end

-- What a grid shows: its building's name, else whether it is free to build on.
function Map.Label(grid)
    if grid.constructionName and grid.constructionName ~= "" then return tostring(grid.constructionName) end
    return grid.type == Map.SPACE and "free" or "land"
end

local function Show(tile, grid)
    tile.label.text = Map.Label(grid)
    local icon = Map.icons[ICON_OF[grid.constructionName or ""] or ""]
    tile.icon.gameObject:SetActive(icon ~= nil)
    if icon then tile.icon.sprite = icon end
end

-- Lays the town's grids out as tiles; clicks on them go to `controller`.
function Map.Open(town, controller, tip)
    local facade = UI.Open("TownView", controller, true)
    local tiles = facade:GetReferenceByName("gridTown").transform
    for i, grid in ipairs(town) do
        local name = "cell_" .. i
        local button = UI.Duplicate("TownView", "cell", name, tiles)
        button.gameObject.name = name
        facade:SetEventTagByName(name, grid)
        local tile = {
            object = button.gameObject,
            label = button.transform:Find("label"):GetComponent("Text"),
            icon = button.transform:Find("icon"):GetComponent("Image"),
        }
        Map.cells[grid.x .. "," .. grid.y] = tile
        Show(tile, grid)
        if grid.constructionName == "Town Hall" and tip then
            tip:GetComponent("MapTips").target = button.transform
        end
    end
    local camera = UI.windows.TownView.object.transform:Find("TownCamera")
    Map.rig = camera:GetComponent("CameraMove")
    Map.still = 0
    Map.last = nil
end

-- A grid that changed (a building went up).
function Map.Update(grid)
    local tile = Map.cells[grid.x .. "," .. grid.y]
    if tile then Show(tile, grid) end
end

local function Pose(transform)
    local p, yaw = transform.position, transform.eulerAngles.y
    return string.format("x %.0f, height %.0f, z %.0f, turned %.0f", p.x, p.y, p.z, yaw)
end

-- Each frame: notes when the camera comes to rest after it moved.
function Map.Watch(log)
    if not Map.rig then return end
    local pose = Pose(Map.rig.Target)
    if pose ~= Map.last then
        Map.moved = Map.last ~= nil
        Map.last = pose
        Map.still = 0
        return
    end
    Map.still = Map.still + 1
    if Map.moved and Map.still == REST_FRAMES then
        Map.moved = false
        log("camera rests at " .. pose)
    end
end

-- Whether the camera has kept still for a while since the map opened.
function Map.AtRest()
    return Map.rig ~= nil and Map.still >= REST_FRAMES
end

function Map.Close()
    if Map.atlas then
        Map.atlas:Release()
        Map.atlas = nil
    end
end

return Map
