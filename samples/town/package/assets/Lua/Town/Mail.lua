-- The mail window: thousands of letters in one recycling list. Each row is a
-- rich-text line (the sender as a coloured link, an icon for what the letter
-- carries) over a preview with emoji; only the rows in view exist. For the
-- first frames the list scrolls on by itself, so a run shows rows recycled.
local Mail = { letters = {}, shown = 0, made = 0, scrolled = 0, furthest = 0 }

local SENDERS = { "Iron Duke", "Harbor Guild", "Scout Vela", "Old Miller", "Queen's Herald", "Brother Anselm" }
local COLOURS = { "#ffd24aff", "#6fd3ffff", "#ff8a65ff", "#a5d66fff", "#d7a6ffff", "#ffb74dff" }
local GOODS = { { "gem", "gems" }, { "mail", "letters" } }
local PREVIEWS = {
    "[smile] the caravan passed the ford safely",
    "storm on the northern pass [cry] we wait",
    "[heart] thank you for the grain, mayor",
    "the smiths ask for iron [sword] and coal",
    "market day at the harbor [smile] come early",
}
local SCROLL_FRAMES = 6
local SCROLL_STEP = 61

local function Letter(i)
    local sender = (i - 1) % #SENDERS + 1
    local goods = GOODS[(i * 7) % #GOODS + 1]
    return {
        sender = SENDERS[sender],
        colour = COLOURS[sender],
        icon = goods[1],
        what = goods[2],
        amount = 5 + (i * 37) % 95,
        preview = PREVIEWS[(i * 3) % #PREVIEWS + 1],
    }
end

local function Show(index, cell)
    local letter = Mail.letters[index + 1]
    local line = cell.transform:Find("Line").gameObject:GetComponent("CustomText")
    line.text = "<a msg=letter" .. index .. " color=" .. letter.colour .. ">" .. letter.sender .. "</a> #" ..
        (index + 1) .. ": <quad name=" .. letter.icon .. " size=18/> " .. letter.amount .. " " .. letter.what
    local preview = cell.transform:Find("Preview").gameObject:GetComponent("EmojiText")
    preview.text = letter.preview .. " <a href=read" .. index .. ">read</a>"
    Mail.shown = Mail.shown + 1
    -- Every tenth letter reached for the first time, so a run shows how far the list went.
    if index + 1 > Mail.furthest then
        Mail.furthest = index + 1
        if Mail.furthest % 10 == 0 then Engine.Debug.Log("[town] mail shows letter " .. Mail.furthest) end
    end
end

function Mail.Open(count)
    for i = 1, count do Mail.letters[i] = Letter(i) end
    local handle = Vorn.Framework.Asset.AssetManager.LoadAsset("UI/MailWindow", "GameObject")
    Mail.window = Engine.Prefab.Instantiate(handle.AssetObject)
    Mail.view = Mail.window.transform:Find("Panel/List").gameObject:GetComponent("UITableView")
    local view = Mail.view
    view:SetNumOfCellDelegate(function() return #Mail.letters end)
    view:SetOnCreateCellDelegate(function(cell) Mail.made = Mail.made + 1 end)
    view:SetOnShowCellDelegate(Show)
    view:SetOnHideCellDelegate(function(index, cell) end)
    view:Init()
    return Mail.made
end

function Mail.Update()
    if not Mail.view or Mail.scrolled >= SCROLL_FRAMES then return end
    local content = Mail.view.content
    local at = content.anchoredPosition
    at.y = at.y + SCROLL_STEP
    content.anchoredPosition = at
    Mail.scrolled = Mail.scrolled + 1
end

return Mail
