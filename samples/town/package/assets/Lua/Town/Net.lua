-- The game's connection: one LuaByteSession carrying message bodies
-- (identifier + Thrift record) and a handler per record name.
local GameMessage = require("GameMessage")

local Net = { handlers = {} }

local session

function Net.Connect(host, port, onConnected, onDisconnected)
    session = Vorn.Framework.Network.Lua.LuaByteSession.New()
    session:ListenDisconnected(onDisconnected)
    session.LuaByteReceiver:Listen(function(body)
        local name, record = GameMessage.DecodeBody(body)
        local handler = Net.handlers[name]
        if handler then
            handler(record)
        else
            Net.log("unhandled " .. name)
        end
    end)
    session:Connect(host, port, onConnected)
end

function Net.On(recordName, handler)
    Net.handlers[recordName] = handler
end

function Net.Send(recordName, record)
    local body = GameMessage.EncodeBody(recordName, record)
    session.LuaByteSender:Send(#body, body)
    Net.log("sent " .. recordName)
end

function Net.Disconnect()
    if session then
        session:Disconnect()
    end
end

return Net
