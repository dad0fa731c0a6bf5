-- Logic frame of the sample data: every event a table of handlers that ignore what they get.
local function quiet() return setmetatable({}, {__index = function() return function() end end}) end
OnCoreEvent = quiet()
OnLoginEvent = quiet()
OnPlayerEvent = quiet()
OnMapEvent = quiet()
G_LogicEnv = {}
function G_LogicEnv:Init() end
function G_LogicEnv:Exit() end
