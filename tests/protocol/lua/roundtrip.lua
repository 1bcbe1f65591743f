-- Decodes records that the C++ side encoded, checks that skipping every field
-- consumes them whole, and writes them back encoded by Lua.
-- Usage: luajit roundtrip.lua <module folder> <input> <output>
-- Input lines: "<sample> <record> <hex>"; output lines: "<sample> OK <hex>" or
-- "<sample> ERROR <message>".
local folder, input, output = ...
package.path = folder .. "/?.lua;" .. package.path

local GameMessage = require("GameMessage")
local CSPingMsg = require("CSPingMsg")

local function fromHex(hex)
    return (hex:gsub("..", function(pair) return string.char(tonumber(pair, 16)) end))
end

local function toHex(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local out = assert(io.open(output, "wb"))
for line in io.lines(input) do
    local sample, name, hex = line:match("^(%S+) (%S+) (%x*)$")
    local ok, result = pcall(function()
        local bytes = fromHex(hex)
        local record = GameMessage.Record(name)
        local value, position = record.Decode(bytes)
        assert(position == #bytes + 1, "decoding stopped at byte " .. position .. " of " .. #bytes)
        -- A record with no fields skips every field of any other.
        local _, skipped = CSPingMsg.Decode(bytes)
        assert(skipped == #bytes + 1, "skipping stopped at byte " .. skipped .. " of " .. #bytes)
        return record.Encode(value)
    end)
    if ok then
        out:write(sample, " OK ", toHex(result), "\n")
    else
        out:write(sample, " ERROR ", (tostring(result):gsub("\n", " ")), "\n")
    end
end
out:close()
