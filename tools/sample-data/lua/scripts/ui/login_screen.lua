-- The login screen: the account box, the password box, the server list, the enter button. The
-- password shows masked and goes only to the login manager: no table here keeps it, no line tells
-- it, and its box is emptied once it was sent.
LoginScreen = LoginScreen or { Server = 0, Refusals = 0 }
-- The platform's account service: started once as the login screen first shows, with the game's
-- names (it answers with the texts as it kept them); it hears each login and each log out, and
-- says whether the hidden servers show (while this build is ahead of the published one).
LoginScreen.Platform = LoginScreen.Platform or { Logins = 0, LogOuts = 0, Pauses = 0 }
function LoginScreen.StartPlatform()
  local p = LoginScreen.Platform
  if p.Kept then return end
  local app = GameUI.SUIAppController:Instance()
  p.Kept = table.concat({ app:SDKInit('Zenvor', 'sample', 'local', 'en', '') }, '|')
  p.Hidden = app:ShowHiddenServer()
end
function LoginScreen.PlatformLogin()
  local p = LoginScreen.Platform
  p.Logins = p.Logins + 1
  p.LoginKept = GameUI.SUIAppController:Instance():SDKLogin(LoginScreen.Account or '')
end
function LoginScreen.PlatformLogOut()
  local p = LoginScreen.Platform
  p.LogOuts = p.LogOuts + 1
  p.LogOutKept = GameUI.SUIAppController:Instance():SDKLogout(LoginMgr:GetAccount() or '')
end
-- The game's menu open pauses the platform's overlays.
function LoginScreen.PlatformPause()
  local p = LoginScreen.Platform
  p.Pauses = p.Pauses + 1
  GameUI.SUIAppController:Instance():SDKGamePause()
end
-- The banners above the panel: the pages the layout holds, each added to the row, go round, the
-- arrow after the last showing the first again; each page's picture and words sit in its slots.
-- The welcome has no picture: its page's shown windows are packed from its left, so its words take
-- the picture's room.
LoginScreen.Banners = LoginScreen.Banners or { Turns = 0, Seen = {}, Waiting = 0, Backs = 0, BackSeen = {}, Pending = {} }
function LoginScreen.BannerPages()
  local w = UiKit.Win('ls_banners')
  return w and tolua.cast(w, 'ZGUI::SContainerWindowEx')
end
function LoginScreen.SetUpBanners()
  local pages, b = LoginScreen.BannerPages(), LoginScreen.Banners
  if not pages or b.Ready then return end
  local size = pages:getPixelSize()
  pages:SetPageSize(size.width, size.height)
  -- A page a banner, in the layout's order, as many as it holds.
  b.Added = 0
  while UiKit.Win('ls_banner' .. (b.Added + 1)) do
    local page = tolua.cast(UiKit.Win('ls_banner' .. (b.Added + 1)), 'ZGUI::SContainerPage')
    if pages:AddPage(page) ~= 1 then break end
    b.Added = b.Added + 1
  end
  pages:SetLoop(true)
  pages:SetWndSpace(12)
  for p = 1, b.Added do
    pages:AddChild(p - 1, 0, UiKit.Win('ls_banner' .. p .. '_mark'))
    pages:AddChild(p - 1, 1, UiKit.Win('ls_banner' .. p .. '_text'))
  end
  UiKit.Show('ls_banner1_mark', false)
  pages:SetAutoSort(0, 1)
  b.Ready = true
end
-- The banner chosen stands in view: its slide ended with its words inside the row.
function LoginScreen.BannerStands()
  local pages = LoginScreen.BannerPages()
  local strip = pages and UiKit.Win('ls_banners__auto_container_page__')
  local words = pages and UiKit.Win('ls_banner' .. (pages:GetSelPageIdx() + 1) .. '_text')
  if not strip or not words or strip:isAutoMoving() then return false end
  local r, c = pages:getUnclippedOuterRect(), words:getUnclippedOuterRect()
  return c.left >= r.left - 0.5 and c.right <= r.right + 0.5
end
LoginScreen.EventAutoMovingFinished = 135
-- A tap while the row still slides is kept for its end: the row turns once a tap, however quick
-- the taps come (the row itself takes no turn while it moves), each the way its arrow points. The
-- back arrow before the first shows the last.
function LoginScreen.TurnBanner(pages, back)
  local b = LoginScreen.Banners
  if back then
    pages:LastPage()
    b.BackSeen[#b.BackSeen + 1] = pages:GetSelPageIdx()
  else
    pages:NextPage()
    b.Seen[#b.Seen + 1] = pages:GetSelPageIdx()
  end
end
function LoginScreen.OnBannerSlid()
  local pages, b = LoginScreen.BannerPages(), LoginScreen.Banners
  local strip = pages and UiKit.Win('ls_banners__auto_container_page__')
  if not strip or strip:isAutoMoving() or b.Waiting == 0 then return false end
  b.Waiting = b.Waiting - 1
  LoginScreen.TurnBanner(pages, table.remove(b.Pending, 1))
  return false
end
function LoginScreen.BannerTapped(back)
  local pages, b = LoginScreen.BannerPages(), LoginScreen.Banners
  local strip = pages and UiKit.Win('ls_banners__auto_container_page__')
  if not strip then return end
  if back then b.Backs = b.Backs + 1 else b.Turns = b.Turns + 1 end
  if b.SlideLink ~= strip then
    b.SlideLink = strip
    strip:subscribeEvent(LoginScreen.EventAutoMovingFinished, LoginScreen.OnBannerSlid)
  end
  if strip:isAutoMoving() then
    b.Waiting = b.Waiting + 1
    b.Pending[#b.Pending + 1] = back
  else
    LoginScreen.TurnBanner(pages, back)
  end
end
function LoginScreen.OnBannerNext() LoginScreen.BannerTapped(false) end
function LoginScreen.OnBannerBack() LoginScreen.BannerTapped(true) end
function LoginScreen.Show(on)
  if on then LoginScreen.StartPlatform() end
  if on then LoginScreen.SetUpBanners() end
  UiKit.Show('ls_root', on)
  -- Tab goes from the account to the password, the server list and back.
  if on then UiKit.TabOrder('ls_panel', { 'ls_account_bg', 'ls_password_bg', 'ls_servers' }) end
  -- A press held on a server's line and lifted on it chooses that server, as a tap does.
  if on then UiKit.TableTapsWhenHeld('ls_servers') end
end
function LoginScreen.Table()
  local w = UiKit.Win('ls_servers')
  return w and tolua.cast(w, 'ZGUI::STable')
end
-- The server table: a line per listed server (its id the server's index in the list), in the
-- order of the names, the chosen one selected. A list that comes again keeps the lines of the
-- servers it still lists (their ids follow the new list), takes out those it lists no more and
-- puts the new ones in at their place; the server chosen stays chosen by its name, not by an index
-- that now names another server.
LoginScreen.Rows = LoginScreen.Rows or { Lists = 0, Put = 0, Taken = 0, Kept = 0 }
local function RowName(line)
  local item = line and line:GetItem(0)
  return item and item:GetAnsiText()
end
local function RowNamed(servers, name)
  for k = 0, servers:GetLineCount() - 1 do
    local line = servers:GetLineAtIdx(k)
    if name and RowName(line) == name then return line end
  end
end
function LoginScreen.Refresh()
  local count = LoginMgr:GetSvrCnt()
  local servers, rows = LoginScreen.Table(), LoginScreen.Rows
  if servers then
    rows.Lists = rows.Lists + 1
    -- The listed servers by the name their line shows (two servers may share one).
    local listed, names = {}, {}
    for i = 0, count - 1 do
      local info = LoginMgr:GetSvrInfo(i)
      if info then
        names[i] = UiKit.Plain(info.ServerName)
        listed[names[i]] = listed[names[i]] or {}
        table.insert(listed[names[i]], i)
      end
    end
    local placed = {}
    local k = 0
    while k < servers:GetLineCount() do
      local line = servers:GetLineAtIdx(k)
      local left = listed[RowName(line) or '']
      if left and #left > 0 then
        local i = table.remove(left, 1)
        line:SetID(i)
        local port = line:GetItem(1)
        if port then port:SetAnsiText(tostring(LoginMgr:GetSvrInfo(i).ServerPort)) end
        placed[i] = true
        rows.Kept = rows.Kept + 1
        k = k + 1
      else
        -- A line that would not go is passed, not tried again for ever.
        local before = servers:GetLineCount()
        servers:DeleteLineByIdx(k)
        if servers:GetLineCount() < before then rows.Taken = rows.Taken + 1 else k = k + 1 end
      end
    end
    for i = 0, count - 1 do
      if names[i] and not placed[i] then
        local at = 0
        while at < servers:GetLineCount() and (RowName(servers:GetLineAtIdx(at)) or '') <= names[i] do at = at + 1 end
        local line = servers:InsertNewLine(at)
        if line then
          line:SetID(i)
          servers:SetItem(ZGUI.CreateTableTextItem(names[i]), line, 0)
          servers:SetItem(ZGUI.CreateTableTextItem(tostring(LoginMgr:GetSvrInfo(i).ServerPort)), line, 1)
          rows.Put = rows.Put + 1
        end
      end
    end
    -- The chosen server by its name; one no longer listed gives way to the first line.
    local chosen = RowNamed(servers, LoginScreen.ServerName)
    if chosen then
      servers:SetSelectedLine(chosen)
    elseif LoginScreen.ServerName then
      servers:SetSelectedLine(servers:GetLineAtIdx(0))
    else
      if LoginScreen.Server >= count then LoginScreen.Server = 0 end
      servers:SetSelectedLineByID(LoginScreen.Server)
    end
    -- The login manager's server follows the chosen one when the list moved it.
    local selected, before = servers:GetSelectedLine(), LoginScreen.Server
    if selected then
      LoginScreen.Server, LoginScreen.ServerName = selected:GetID(), RowName(selected)
      if LoginScreen.Server ~= before then LoginMgr:SetSvrId(LoginScreen.Server) end
    else
      servers:ClearSelection()
      LoginScreen.Server, LoginScreen.ServerName = 0, nil
    end
  elseif LoginScreen.Server >= count then
    LoginScreen.Server = 0
  end
  UiKit.SetText('ls_notice', count == 0 and 'No server listed' or '', 14, 'E0B030')
end
-- A tap on the table selected the line under the finger: its server is the one chosen. With no
-- line selected the table answers its line count.
function LoginScreen.OnServerTapped()
  local servers = LoginScreen.Table()
  local row = servers and servers:GetSelectedLineIdx()
  if not row or row >= servers:GetLineCount() then return end
  local line = servers:GetLineAtIdx(row)
  LoginScreen.Server, LoginScreen.ServerName, LoginScreen.TappedRow = line:GetID(), RowName(line), row
  LoginMgr:SetSvrId(LoginScreen.Server)
end
function LoginScreen.OnAccountKeyboard() UiKit.Keyboard('ls_account') end
function LoginScreen.OnPasswordKeyboard() UiKit.Keyboard('ls_password', 1) end
-- The news, told in the notice line.
function LoginScreen.OnNews()
  local told = NewsBoard.Fetch(function(text)
    LoginScreen.NewsText = text
    UiKit.SetText('ls_notice', UiKit.Plain(text), 14, 'E0B030')
  end)
  if not told then UiKit.SetText('ls_notice', 'No news today', 14, 'E0B030') end
end
function LoginScreen.OnEnter()
  -- Spaces typed around the name are not part of it; a name of spaces is none.
  local account = UiKit.TrimmedText('ls_account')
  local info = LoginMgr:GetSvrInfo(LoginScreen.Server)
  if account == '' then UiKit.SetText('ls_notice', 'Type an account first', 14, 'E0B030') return end
  if not info then UiKit.SetText('ls_notice', 'Choose a server first', 14, 'E0B030') return end
  UiKit.HideKeyboard()
  LoginScreen.Account = account
  UiKit.SetText('ls_notice', 'Connecting to ' .. info.ServerName, 14, 'E0B030')
  -- The password as typed (spaces are part of it); the box is emptied once it went.
  local password = UiKit.EditText('ls_password')
  UiKit.ClearEdit('ls_password')
  LoginScreen.PlatformLogin()
  LoginMgr:StartLogin(info.ServerIP, info.ServerPort, account, password)
  password = nil
end
UiKit.On('OnLoginEvent', 'SvrListRefresh', function() LoginScreen.Refresh() end)
-- The server's answer to the login: a refusal is told in the game's own words for its code (the
-- code itself where the texts have none); the account stays in its box for the next try, the
-- password box is empty.
UiKit.On('OnLoginEvent', 'LoginAccountRet', function(code)
  LoginScreen.Answer = code
  local text = ''
  if code ~= 1 and code ~= 18 then
    LoginScreen.Refusals = (LoginScreen.Refusals or 0) + 1
    UiKit.ClearEdit('ls_password')
    -- Sent by Return, the try left the emptied password box focused, its caret shown, with the
    -- keyboard taken down: it comes up again, so the next try is typed into the box that shows it.
    local box, root = UiKit.Win('ls_password'), UiKit.Win('ls_root')
    if box and box:isActive() and root and root:isVisible() then UiKit.Keyboard('ls_password', 1) end
    local res = SGetStringRes and SGetStringRes()
    text = res and res:LoginCode2Msg(code) or ''
  end
  if text == '' then text = 'Login answer ' .. tostring(code) end
  if code ~= 1 and code ~= 18 then LoginScreen.RefusalText = text end
  LoginScreen.Told = text
  UiKit.SetText('ls_notice', text, 14, 'E0B030')
end)
UiKit.On('OnLoginEvent', 'ConnectTimeout', function()
  UiKit.SetText('ls_notice', 'The server does not answer', 14, 'E0B030')
end)
-- A lost link is taken up again by the login manager on its own: the player reads so while it
-- reconnects, on the login screen or, in the world, in the chat, until the role list or the world
-- is back. Nothing is returned, so the login manager goes on with its login road.
UiKit.On('OnLoginEvent', 'ReqReconnect', function()
  LoginScreen.Reconnects = (LoginScreen.Reconnects or 0) + 1
  -- The login manager's clock of the world still runs here; the reconnect starts it anew.
  if MainUI and MainUI.Shown and LeaveGame and LeaveGame.KeepPlayed then LeaveGame.KeepPlayed() end
  if MainUI and MainUI.Shown then MainUI.OnLinkLost() end
  if LoginScreen.Reconnecting then return end
  LoginScreen.Reconnecting = true
  local line = 'The link was lost: reconnecting'
  if MainUI and MainUI.Shown then
    MainUI.AddChat(line)
    LoginScreen.ReconnectNote = MainUI.Chat[#MainUI.Chat]
  else
    UiKit.SetText('ls_notice', line, 14, 'E0B030')
  end
end)
function LoginScreen.Reconnected()
  if not LoginScreen.Reconnecting then return end
  LoginScreen.Reconnecting = nil
  UiKit.SetText('ls_notice', '', 14, 'E0B030')
  if LoginScreen.ReconnectNote then MainUI.DropChat(LoginScreen.ReconnectNote) end
  LoginScreen.ReconnectNote = nil
end
