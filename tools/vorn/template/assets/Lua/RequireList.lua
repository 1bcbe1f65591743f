-- The start file: the host runs it first, then calls these functions at the
-- application's moments.
local Main = require("Game.Main")

function LuaGameAppStart() Main.Start() end
function LuaGameAppSDKSignIn(userId) Main.SignIn(userId) end
function LuaGameAppUpdate() Main.Update() end
function LuaGameAppLateUpdate() end
function LuaGameAppFixedUpdate() end
function LuaGameAppPause(paused) end
function LuaGameAppFocus(focused) end
function LuaGameAppTap() end
function LuaGameAppQuit() Main.Log("quit") end
function LuaGameAppDispose() end
