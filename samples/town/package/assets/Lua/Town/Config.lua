-- Where the game server is: "server.json" in the persistent data folder
-- ({"host": "127.0.0.1", "port": 47000}), written by whoever starts the game
-- (vorn run does), else the development server's default address.
local cjson = require("cjson")

local Config = {}

function Config.Server()
    local text = Utility.FileReadAllText("server.json")
    if text == "" then
        return { host = "127.0.0.1", port = 47000 }
    end
    local ok, server = pcall(cjson.decode, text)
    if not ok or type(server) ~= "table" or type(server.host) ~= "string" or type(server.port) ~= "number" then
        error("server.json must hold {\"host\": ..., \"port\": ...}: " .. tostring(server))
    end
    return server
end

return Config
