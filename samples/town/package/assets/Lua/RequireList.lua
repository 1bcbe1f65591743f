-- The start file of the Town sample: loads the game and hands it the
-- application's moments.
local Game = require("Town.Game")

function LuaGameAppStart() Game.Start() end
function LuaGameAppSDKSignIn(userId) Game.SignIn(userId) end
function LuaGameAppUpdate() Game.Update() end
function LuaGameAppLateUpdate() end
function LuaGameAppFixedUpdate() end
function LuaGameAppPause(paused) Game.Log("pause " .. tostring(paused)) end
function LuaGameAppFocus(focused) Game.Log("focus " .. tostring(focused)) end
function LuaGameAppTap() Game.Tap() end
function LuaGameAppQuit() Game.Quit() end
function LuaGameAppDispose() end
