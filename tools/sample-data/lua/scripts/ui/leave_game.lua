-- The game's menu and the way out of the world: Role list asks the server for the role list (it
-- takes the role out of the world and lists the account's roles again), Log out asks it to end
-- the session (it closes the link and the login screen comes back with the account typed
-- before); News fetches the publisher's notice (NewsBoard).
LeaveGame = LeaveGame or { RoleLists = 0, LogOuts = 0, Exits = 0, LoginShown = 0, Drops = 0 }
function LeaveGame.ShowMenu(on)
  LeaveGame.MenuOpen = on and true or false
  UiKit.Show('mu_menu', LeaveGame.MenuOpen)
  -- Its button beside the panels that open at the left, the menu opens over the one open there: it
  -- opened under it, the panel hiding its first rows.
  local menu = LeaveGame.MenuOpen and UiKit.Win('mu_menu')
  if menu then menu:moveToFront() end
end
-- Opened, the menu tells how long the role has been in the world since it entered. A lost link
-- taken up again starts the login manager's clock anew though the role never left the world: the
-- time before the link broke is kept (and stands still while the link is down), until the role
-- leaves the world.
LeaveGame.PlayedBefore = LeaveGame.PlayedBefore or 0
function LeaveGame.KeepPlayed()
  LeaveGame.PlayedBefore = LeaveGame.PlayedBefore + (LoginMgr and LoginMgr:GetOnlineTime() or 0)
end
function LeaveGame.OnMenu()
  LeaveGame.ShowMenu(not LeaveGame.MenuOpen)
  if not LeaveGame.MenuOpen then return end
  if LoginScreen then LoginScreen.PlatformPause() end
  local seconds = math.floor((LeaveGame.PlayedBefore + LoginMgr:GetOnlineTime()) / 1000)
  local n, unit = seconds, 'second'
  if seconds >= 60 then n, unit = math.floor(seconds / 60), 'minute' end
  LeaveGame.Played = 'Played ' .. n .. ' ' .. unit .. (n == 1 and '' or 's')
  UiKit.SetText('mu_menu_time', LeaveGame.Played, 12)
  LeaveGame.ShowQuality()
  LeaveGame.ShowSaver()
end
-- Power saving: the menu's row switches the device's saving on and off (the engine draws at its
-- saving pace while it is on) and names the state the device reports.
LeaveGame.SaverTaps = LeaveGame.SaverTaps or 0
function LeaveGame.ShowSaver()
  LeaveGame.Saver = GameUI.SUIAppController:Instance():IsEnergyConservation()
  LeaveGame.SaverText = 'Saver: ' .. (LeaveGame.Saver ~= 0 and 'on' or 'off')
  UiKit.SetText('mu_menu_saver_text', LeaveGame.SaverText, 14, 'FFFFFF', 'center')
end
function LeaveGame.OnSaver()
  local app = GameUI.SUIAppController:Instance()
  app:EnergyConservation(app:IsEnergyConservation() ~= 0 and 0 or 1)
  LeaveGame.SaverTaps = LeaveGame.SaverTaps + 1
  LeaveGame.ShowSaver()
  LeaveGame.SaversSeen = (LeaveGame.SaversSeen or '') .. LeaveGame.Saver
end
function LeaveGame.OnNews()
  LeaveGame.ShowMenu(false)
  local told = NewsBoard.Fetch(function(text) MainUI.AddChat('News: ' .. text) end)
  if not told then MainUI.AddChat('No news to be had') end
end
function LeaveGame.OnRoles()
  LeaveGame.ShowMenu(false)
  if not MainUI.Shown then return end
  LeaveGame.Asked = 'roles'
  SExit2Rolelist()
end
function LeaveGame.OnLogOut()
  LeaveGame.ShowMenu(false)
  if not MainUI.Shown then return end
  LeaveGame.Asked = 'logout'
  if LoginScreen then LoginScreen.PlatformLogOut() end
  SExit(1)
end
-- The display quality: each tap of the menu's row takes the next level (round from the cheapest
-- to the best), the engine draws at it from the next frame, and the common settings keep it for
-- the next start; the row names the level in use.
LeaveGame.QualityTaps = LeaveGame.QualityTaps or 0
function LeaveGame.QualityName(q)
  local names = { [GameUI.ZNV_SDQ_Extra] = 'Extra', [GameUI.ZNV_SDQ_High] = 'High',
    [GameUI.ZNV_SDQ_Normal] = 'Normal', [GameUI.ZNV_SDQ_Low] = 'Low' }
  return names[q] or tostring(q)
end
function LeaveGame.ShowQuality()
  LeaveGame.Quality = GameUI.SUIAppController:Instance():GetDisplaySettings(0).enQuality
  LeaveGame.QualityText = 'Quality: ' .. LeaveGame.QualityName(LeaveGame.Quality)
  UiKit.SetText('mu_menu_quality_text', LeaveGame.QualityText, 14, 'FFFFFF', 'center')
end
function LeaveGame.OnQuality()
  local app = GameUI.SUIAppController:Instance()
  app:SetDisplayQuality((app:GetDisplaySettings(0).enQuality + 1) % (GameUI.ZNV_SDQ_Low + 1))
  app:SaveConfigs()
  LeaveGame.QualityTaps = LeaveGame.QualityTaps + 1
  LeaveGame.ShowQuality()
  LeaveGame.QualitiesSeen = (LeaveGame.QualitiesSeen or '') .. LeaveGame.Quality
end
-- Turn round: the view swings half round to look behind the role, as fast as control turns it;
-- the fight's camera is the fight's.
LeaveGame.Turns = LeaveGame.Turns or 0
function LeaveGame.OnTurnBack()
  LeaveGame.ShowMenu(false)
  if not MainUI.Shown or MainUI.InFight then return end
  LeaveGame.Turns = LeaveGame.Turns + 1
  LeaveGame.TurnedFrom = G_PlayerCtrl:GetCurCameraYaw()
  G_PlayerCtrl:TurnBack()
end
-- The role's stance: the menu's row asks the server to turn it over (a fight stance or at ease);
-- the row names the other one once the server turned it, and the chat tells it.
LeaveGame.Stances = LeaveGame.Stances or 0
function LeaveGame.OnStance()
  LeaveGame.ShowMenu(false)
  if not MainUI.Shown or G_PlayerCtrl:CanSwitchFight() ~= 1 then return end
  LeaveGame.StanceAsked = (LeaveGame.StanceAsked or 0) + 1
  G_PlayerCtrl:SwitchFight()
end
function LeaveGame.ShowStance()
  UiKit.SetText('mu_menu_stance_text', LeaveGame.Fighting and 'At ease' or 'Fight stance', 14, 'FFFFFF', 'center')
end
UiKit.On('OnPlayerEvent', 'OnFightChged', function()
  LeaveGame.Fighting = not LeaveGame.Fighting
  LeaveGame.Stances = LeaveGame.Stances + 1
  LeaveGame.ShowStance()
  MainUI.AddChat(LeaveGame.Fighting and 'You take a fighting stance' or 'You stand at ease')
end)
-- Whatever took the role out of the world (the player's way out, or a kick), the game's screen
-- goes with it and nothing points at the world left.
UiKit.On('OnLoginEvent', 'ExitGame', function()
  LeaveGame.Exits = LeaveGame.Exits + 1
  LeaveGame.DropNotice = nil
  if LeaveGame.Asked == 'roles' then LeaveGame.RoleLists = LeaveGame.RoleLists + 1 end
  if LeaveGame.Asked == 'logout' then LeaveGame.LogOuts = LeaveGame.LogOuts + 1 end
  LeaveGame.Asked = nil
  LeaveGame.PlayedBefore = 0
  -- A role enters the world at ease.
  LeaveGame.Fighting = false
  LeaveGame.ShowStance()
  -- The player's parts were reset with it: a watch ended too.
  MainUI.Target, MainUI.TargetId, MainUI.Watching = nil, nil, nil
  -- The world's chat goes with it: the box starts empty at the next entry (the lines said stay
  -- stored).
  MainUI.Chat = {}
  MainUI.ChatFirst, MainUI.ChatLast, MainUI.ChatFollow = 1, 0, true
  MainUI.QueueChat()
  MainUI.ForgetTrails()
  MainUI.Hide()
end)
-- The login screen instead of the game's or the role list, with a notice. The next account to log
-- in on this device finds nothing of this one's chat: it does not step back through the lines this
-- one said, nor find what stood unsent in the chat line.
function LeaveGame.ShowLogin(notice)
  GameUI.SUIChatMsgCenter:Instance():ClearCachedMsg()
  UiKit.ClearEdit('mu_chat_line')
  MainUI.Hide()
  RoleScreen.Show(false, false)
  LoginScreen.Show(true)
  LoginScreen.Refresh()
  UiKit.SetText('ls_notice', notice, 14, 'E0B030')
end
-- The world was left for the login screen: the account box keeps the account typed before.
UiKit.On('OnLoginEvent', 'OnShowAccount', function()
  LeaveGame.LoginShown = LeaveGame.LoginShown + 1
  LeaveGame.ShowLogin(LeaveGame.DropNotice or 'Logged out')
  LeaveGame.DropNotice = nil
end)
-- The link ended where the login manager does not take it up again (it broke on the role list,
-- or the server put the player out): the login screen comes back saying so, not "Logged out".
UiKit.On('OnCoreEvent', 'Disconnect', function(code)
  LeaveGame.Drops = LeaveGame.Drops + 1
  LeaveGame.DropCode = code
  LeaveGame.DropNotice = 'The link to the server was lost (' .. tostring(code) .. ')'
  LeaveGame.ShowLogin(LeaveGame.DropNotice)
end)
-- Once the world's modules left it, the login screen is asked for; the login manager shows it
-- unless the role list comes next. The login module leaves first and starts the login's backdrop,
-- which the cut-scene module, leaving after it, unloads: the backdrop is started again here, once
-- every module is out (the view stayed on the grass at the role's feet); it is not started twice.
if not LeaveGame.Hooked and G_LogicEnv then
  LeaveGame.Hooked = true
  local exit = G_LogicEnv.Exit
  G_LogicEnv.Exit = function(self)
    if exit then exit(self) end
    LoginMgr:ShowStartBackScence()
    LoginMgr:ShowLoginAccount()
  end
end
