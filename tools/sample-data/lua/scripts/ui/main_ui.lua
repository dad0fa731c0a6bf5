-- The game interface: life and level, target, skills with cooldowns, chat, bag, tasks.
MainUI = MainUI or {}
MainUI.ChatLines = MainUI.ChatLines or {}
MainUI.Shown = false
-- The player's name and level: the player's own once it stands in the world, else the role list's.
function MainUI.RefreshSelf()
  local role = RoleScreen.Roles[RoleScreen.Selected]
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local name = me and me:GetName() or role and role.Name
  local level = me and me:GetNpc() and me:GetLevel() or role and role.Level
  if not name or not level then return end
  MainUI.Self = { Name = name, Level = level, Exp = me and me:GetExp() or 0 }
  MainUI.EntryLevel = MainUI.EntryLevel or level
  UiKit.SetText('mu_self_name', name .. '  Lv ' .. level, 16)
  -- The life bar: the share of its life the role has, none while it lies dead.
  local npc = me and me:GetNpc()
  local bar = UiKit.Win('mu_self_life')
  if npc and bar then
    MainUI.SelfLife = npc:GetLifePercent() / 100
    bar:setProperty('CurrentProgress', tostring(MainUI.SelfLife))
    -- The lowest the bar went since the role last fell.
    if MainUI.Death then MainUI.Death.Bar = math.min(MainUI.Death.Bar or 1, MainUI.SelfLife) end
  end
  MainUI.RefreshExp()
  MainUI.RefreshStatuses()
end
-- The role's fatigue, power, calling and statuses in the self panel's tooltip: each status by name, with its piles,
-- the seconds it has lasted and what it does, a boon (the status table's category 1) marked so, and last the boons' piles
-- together. A status being removed is still in the list while its event runs: it is left out.
MainUI.BoonCate = 1
function MainUI.RefreshStatuses(goneId)
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc = me and me:GetNpc()
  local w = UiKit.Win('mu_self')
  if not npc or not w then return end
  local list = npc:GetStatusList()
  MainUI.Power = me:GetCombatVal()
  -- The role's calling and sex in the game's words (the string table's).
  local res = SGetStringRes()
  MainUI.Calling = res:ProfName(me:GetProf()) .. ' (' .. res:SexName(me:GetSex()) .. ')'
  local parts = { 'Fatigue ' .. me:GetFatigue():GetTotal(), 'Power ' .. MainUI.Power, MainUI.Calling }
  list:BeginInterator()
  local st = list:NextIterator()
  while st do
    if st:GetID() ~= goneId then
      local boon = StatusMgr:IsCate(st:GetTempID(), MainUI.BoonCate) == 1
      parts[#parts + 1] = st:GetName() .. (boon and ' (boon)' or '') .. ' x' .. st:GetCurPileCount() .. ' ' ..
        math.floor(st:GetLife() / 1000) .. ' s: ' .. (st:GetDesc() or '')
      MainUI.StatusSeen = { Id = st:GetTempID(), Name = st:GetName(), Piles = st:GetCurPileCount(), Desc = st:GetDesc(),
                            Boon = boon }
    end
    st = list:NextIterator()
  end
  -- The piles of every boon, the one going included until the list lets it go: only while a boon
  -- stays is the sum told.
  MainUI.Boons = nil
  if list:IsHaveStatusByCate(MainUI.BoonCate) == 1 then
    MainUI.Boons = list:GetStatusCateCount(MainUI.BoonCate)
    MainUI.BoonsSeen = math.max(MainUI.BoonsSeen or 0, MainUI.Boons)
    parts[#parts + 1] = 'Boons ' .. MainUI.Boons
  end
  MainUI.StatusTip = table.concat(parts, ', ')
  w:setAnsiTooltipText(MainUI.StatusTip)
end
-- A status laid on the role shows in the self panel's buff slot, its icon darkening as its time
-- runs out; it goes with the status.
function MainUI.BuffSlot()
  local w = UiKit.Win('mu_self_buff')
  return w and tolua.cast(w, 'ZGUI::SGameObject')
end
function MainUI.ShowBuff(status)
  local slot = MainUI.BuffSlot()
  if not slot then return end
  if not status then
    MainUI.Buff = nil
    UiKit.Show('mu_self_buff_frame', false)
    return
  end
  local icon = status:GetIcon() or ''
  if icon ~= '' then slot:SetObjImage(icon) end
  slot:SetObjID(status:GetID())
  local total = status:GetPersist() / 1000
  slot:StartBuffTimer(total)
  slot:SetPassTime(math.min(total, status:GetLife() / 1000))
  MainUI.Buff = { Id = status:GetID(), TempId = status:GetTempID(), Total = total, Timing = slot:IsCoolingDown() }
  MainUI.BuffShown = MainUI.Buff
  MainUI.RefreshBuffTip()
  UiKit.Show('mu_self_buff_frame', true)
end
-- The buff slot's tooltip: the status of the slot's kind on the role, its piles, what it does and
-- who laid it on.
function MainUI.RefreshBuffTip()
  local slot = MainUI.BuffSlot()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc = me and me:GetNpc()
  if not slot or not npc or not MainUI.Buff then return end
  local status = npc:GetStatusList():FindStatusByTpltID(MainUI.Buff.TempId)
  if not status then return end
  local launcher = status:GetLauncher()
  local tip = status:GetName() .. ' x' .. status:GetCurPileCount() .. ': ' .. (status:GetDesc() or '') ..
    (launcher and (', laid by ' .. launcher:GetName()) or '')
  slot:setAnsiTooltipText(tip)
  MainUI.BuffTip = tip
  MainUI.BuffTips = MainUI.BuffTips or {}
  if MainUI.BuffTips[#MainUI.BuffTips] ~= tip then UiKit.Record(MainUI.BuffTips, tip) end
end
UiKit.On('OnStatusEvent', 'SelfAdd', function(status)
  MainUI.RefreshStatuses()
  MainUI.ShowBuff(status)
end)
UiKit.On('OnStatusEvent', 'SelfRmv', function(status)
  MainUI.RefreshStatuses(status:GetID())
  if MainUI.Buff and MainUI.Buff.Id == status:GetID() then MainUI.ShowBuff(nil) end
end)
-- The server may lengthen a status or set its piles: the tooltip follows, and the buff slot's
-- timer runs for the status's new life.
UiKit.On('OnStatusEvent', 'SelfPersistChg', function(status)
  MainUI.StatusLifeSet = status:GetPersist()
  MainUI.RefreshStatuses()
  if MainUI.Buff and MainUI.Buff.Id == status:GetID() then MainUI.ShowBuff(status) end
end)
-- A pile laid on one of the role's statuses, as the statuses' script hears it.
StatusEnv = StatusEnv or {}
function StatusEnv.OnPileAdded(status)
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc, target = me and me:GetNpc(), status:GetTarget()
  if not npc or not target or target:GetID() ~= npc:GetID() then return end
  MainUI.RefreshStatuses()
  MainUI.RefreshBuffTip()
end
UiKit.On('OnStatusEvent', 'SelfPileChg', function(status)
  MainUI.RefreshStatuses()
  MainUI.RefreshBuffTip()
end)
UiKit.On('OnPlayerEvent', 'FatigueChged', function(fatigue) MainUI.RefreshStatuses() end)
-- The role's power (its attributes', its slotted skills' and its partners' fight values) changed:
-- the self panel tells it anew.
UiKit.On('OnPlayerEvent', 'OnCombatValChged', function()
  MainUI.PowerTold = (MainUI.PowerTold or 0) + 1
  MainUI.RefreshStatuses()
end)
-- The experience bar: the share of the level's experience gained, on its three bars; its number
-- stands at the bar's right end.
function MainUI.RefreshExp()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local w = UiKit.Win('mu_self_exp')
  local bar = w and tolua.cast(w, 'ZGUI::SMultiProgressBar')
  if not me or not me:GetNpc() or not bar then return end
  if not MainUI.ExpBarSet then
    bar:setProperty('CurBarPosition', '{{1,-16},{0,-2}}')
    bar:SetCurBarNum(3)
    MainUI.ExpBarSet = true
  end
  local need = me:GetLvExp()
  MainUI.ExpShown = need > 0 and math.min(1, me:GetExp() / need) or 0
  bar:SetDelayProgress(MainUI.ExpShown)
end
function MainUI.Show()
  LoginScreen.Show(false)
  RoleScreen.Show(false, false)
  UiKit.Show('mu_root', true)
  UiKit.Show('mu_bag', MainUI.BagOpen)
  UiKit.Show('mu_target', MainUI.Target ~= nil)
  UiKit.Show('mu_settings', MainUI.SettingsOpen or false)
  MainUI.ShowPanels()
  MainUI.Shown = true
  MainUI.RefreshSelf()
  MainUI.NoteWalk()
  MainUI.RefreshSkillTips()
  -- Once the task tree stands, tasks change it row by row; it is filled when the game first shows.
  local tree = MainUI.TaskTree()
  if tree and tree:FindTopItemWithID(1000) then MainUI.ShowTaskText() else MainUI.RefreshTasks() end
  MainUI.ShowHero()
  MainUI.RestoreCameraSpeed()
  -- The map the role entered the game on is where it is, not where it arrived.
  local map = SGetMapSet and SGetMapSet():GetClientMap()
  if map and not MainUI.MapAt then MainUI.MapAt = map:GetTemplateID() end
end
-- The hero's figure in the self panel: a figure of the engine's dressed as the player, made
-- anew on each map the player enters (the map's scene holds it), turning in the model view.
function MainUI.ShowHero()
  local w = UiKit.Win('mu_self_hero')
  local view = w and tolua.cast(w, 'ZGUI::SAnimWindow')
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not view or not me or not me:GetNpc() or not NpcSet then return end
  view:SetAnimID(0)
  if MainUI.HeroNode then NpcSet:AbandonRPID(MainUI.HeroNode) end
  local node = NpcSet:RequireRPID()
  MainUI.HeroNode = node >= 0 and node or nil
  if not MainUI.HeroNode then return end
  NpcSet:SwitchRPByPlayerID(node, me:GetID())
  view:SetAnimID(node)
  view:ShowAnim()
  view:StartReFrash()
  MainUI.HeroShown = (MainUI.HeroShown or 0) + 1
end
-- A lost link ends what the server was asked to keep open: the character's dialogue and the shop
-- (their answers and purchases would go to a session that no longer holds them). A film's
-- question and the instance choice are the client's own and stay.
function MainUI.OnLinkLost()
  local d = MainUI.Dialog
  if not (d and d.Movie) and not MainUI.Instance.Choosing then UiKit.Show('mu_dialog', false) end
  UiKit.Show('mu_shop', false)
end
-- A dialogue or shop opened stays over the next shows (a load that ends shows the interface again);
-- leaving the world closes them.
function MainUI.Hide()
  UiKit.Show('mu_dialog', false)
  UiKit.Show('mu_shop', false)
  UiKit.Show('mu_root', false)
  MainUI.Shown = false
end
-- The chat box: every message kept with its channel and speaker; the box shows a page of them
-- in one rich-text label that the chat store lays out, and its scrollbar moves the page. The
-- page follows the newest messages until the player scrolls back. A page's markup is made when
-- it shows, so a link names an item that came into the bag after its message.
MainUI.Chat = MainUI.Chat or {}
MainUI.Channels = MainUI.Channels or {}
MainUI.ChatFirst, MainUI.ChatLast = MainUI.ChatFirst or 1, MainUI.ChatLast or 0
if MainUI.ChatFollow == nil then MainUI.ChatFollow = true end
MainUI.ChatPage = 6
-- How many messages the box keeps, and how many plain lines stay stored for a look back.
MainUI.ChatKept = 100
MainUI.ChatLinesKept = 400
MainUI.ChatFontSize = 13
UiKit.On('OnChatEvent', 'AddChannel', function(channel, name) MainUI.Channels[channel] = name end)
-- The name of an item a chat link names, from the bag when the player holds one.
function MainUI.ItemName(genre, detail, particular, level)
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local list = p and p:GetItemList()
  for i = 0, 7 do
    local item = list and list:GetItemByPlace(1, i)
    if item and item:IsType(genre, detail, particular, level) ~= 0 and (item:GetName() or '') ~= '' then
      return item:GetName()
    end
  end
  -- Else the item module's description of the template names it.
  local desc = G_ItemMgr and G_ItemMgr:GetDescItem(genre, detail, particular, level)
  if desc and (desc:GetName() or '') ~= '' then return desc:GetName() end
  return 'Item ' .. genre .. '-' .. detail .. '-' .. particular .. '-' .. level
end
-- One chat command (an item link, a coloured text, a player) as the text and colour it shows, and
-- for an item link what its element carries: the item's template, its owner's id and its own.
function MainUI.ChatCommand(command)
  local info = GameUI.SUILableParser:Instance():ParseText(command)
  local kind = info and info.m_Type or -1
  if kind == 1 then
    MainUI.ChatLinks = (MainUI.ChatLinks or 0) + 1
    MainUI.ChatLink = MainUI.ItemName(info:GetDataAsInt(0), info:GetDataAsInt(1), info:GetDataAsInt(2), info:GetDataAsInt(3))
    local ids = {}
    for i = 0, 5 do ids[#ids + 1] = ' id' .. i .. '=' .. info:GetDataAsUInt(i) end
    return '[' .. UiKit.Plain(MainUI.ChatLink) .. ']', '40C0A0', ' gt=item' .. table.concat(ids)
  elseif kind == 10 then
    MainUI.ChatColour = string.format('%06X', info:GetDataAsUInt(0) % 16777216)
    return UiKit.Plain(info.m_Content), MainUI.ChatColour
  elseif kind == 4 then
    MainUI.ChatPlayer = info.m_Content
    return UiKit.Plain(info.m_Content), '80C0FF'
  end
  return '', 'E8E8E8'
end
-- A command's own text as the stored line keeps it: a coloured text's and a player's words stay.
function MainUI.PlainCommand(command)
  local info = GameUI.SUILableParser:Instance():ParseText(command)
  local kind = info and info.m_Type or -1
  return (kind == 10 or kind == 4) and info.m_Content or ''
end
-- A message as markup: its channel and speaker, its plain runs, its commands through the parser.
function MainUI.ChatMarkup(channel, name, text)
  local parts = {}
  local function run(t, colour, object)
    if t ~= '' then parts[#parts + 1] = '<E t=text cn=' .. colour .. (object or '') .. '>' .. t .. '</E>' end
  end
  if channel then run('[' .. UiKit.Plain(channel) .. '] ', 'E0B030') end
  if name then run(UiKit.Plain(name) .. ': ', '80C0FF') end
  local at = 1
  while true do
    local s, e = string.find(text, '<[^<>]*>', at)
    if not s then break end
    run(UiKit.Plain(string.sub(text, at, s - 1)), 'E8E8E8')
    run(MainUI.ChatCommand(string.sub(text, s, e)))
    at = e + 1
  end
  run(UiKit.Plain(string.sub(text, at)), 'E8E8E8')
  return table.concat(parts)
end
-- The page's messages handed to the chat store, one line each (long ones wrap), as wide as the
-- space left of the scrollbar. Above, the message before the page comes first: it stands above
-- the page, cut by the box's top edge, in the room the page leaves (the page does not count it).
function MainUI.QueueChat(above)
  local w, bar = UiKit.Win('mu_chat_text'), UiKit.Win('mu_chat_scroll')
  local label = w and tolua.cast(w, 'ZGUI::SLable')
  if not label or not bar then return end
  local width = math.floor(bar:getUnclippedOuterRect().left - w:getUnclippedOuterRect().left) - 4
  local first = above and math.max(1, MainUI.ChatFirst - 1) or MainUI.ChatFirst
  local marks = {}
  for i = first, MainUI.ChatLast do
    local m = MainUI.Chat[i]
    marks[#marks + 1] = MainUI.ChatMarkup(m.Channel, m.Name, m.Text)
  end
  local markup = '<Layout w=' .. width .. ' cfl=true><Seg tha=left fs=' .. MainUI.ChatFontSize .. '>' ..
    table.concat(marks, '<E t=text cn=E8E8E8>\n</E>') .. '</Seg></Layout>'
  GameUI.SUIChatMsgCenter:Instance():AddChatMsg(label, markup, 'chat')
  w:setUserString('ChatShown', tostring(MainUI.ChatLast))
  MainUI.ChatCut = nil
  MainUI.ChatAbove = first < MainUI.ChatFirst and first or nil
end
-- The last message handed to the label (a label made anew holds none).
function MainUI.ChatShown(w)
  return w and w:isUserStringDefined('ChatShown') and tonumber(w:getUserString('ChatShown'))
end
-- A new message below the page it follows: only its own markup goes to the label. A cut one
-- stands below a page scrolled back, in the room its last whole message left, the box's edge
-- cutting it; the page does not count it.
function MainUI.AppendChat(i, cut)
  local w = UiKit.Win('mu_chat_text')
  local label = w and tolua.cast(w, 'ZGUI::SLable')
  if not label then return end
  local m = MainUI.Chat[i]
  local markup = '<Layout><Seg tha=left fs=' .. MainUI.ChatFontSize .. '><E t=text cn=E8E8E8>\n</E>' ..
    MainUI.ChatMarkup(m.Channel, m.Name, m.Text) .. '</Seg></Layout>'
  GameUI.SUIChatMsgCenter:Instance():AppendChatMsg(label, markup, 'chat')
  w:setUserString('ChatShown', tostring(i))
  if cut then MainUI.ChatCut = i else MainUI.ChatAppends = (MainUI.ChatAppends or 0) + 1 end
end
-- The oldest messages leave once the box holds more than it keeps, as a game's chat box lets its
-- oldest lines go: a long stay must not grow without end. The page, the message above it, the cut
-- one below, the label's last and a drag's start count from the front, so each moves up with it;
-- a page that held the message gone is laid out anew.
function MainUI.TrimChat()
  local gone = #MainUI.Chat - MainUI.ChatKept
  if gone <= 0 then return false end
  for _ = 1, gone do table.remove(MainUI.Chat, 1) end
  local held = (MainUI.ChatAbove or MainUI.ChatFirst) <= gone
  MainUI.ChatFirst = math.max(1, MainUI.ChatFirst - gone)
  MainUI.ChatLast = math.max(0, MainUI.ChatLast - gone)
  MainUI.ChatAbove = MainUI.ChatAbove and MainUI.ChatAbove > gone and MainUI.ChatAbove - gone or nil
  MainUI.ChatCut = MainUI.ChatCut and MainUI.ChatCut > gone and MainUI.ChatCut - gone or nil
  local w = UiKit.Win('mu_chat_text')
  local shown = MainUI.ChatShown(w)
  if shown then w:setUserString('ChatShown', tostring(math.max(0, shown - gone))) end
  local drag = MainUI.ChatDrag
  if drag and drag.From then drag.From = math.max(0, drag.From - gone) end
  return held
end
-- The plain lines kept for a look back (a check, a script's search), the newest last, as many as
-- the box keeps over a few stays.
function MainUI.KeepChatLine(line)
  local lines = MainUI.ChatLines
  lines[#lines + 1] = line
  while #lines > MainUI.ChatLinesKept do table.remove(lines, 1) end
end
function MainUI.AddChatMessage(channel, name, text)
  text = tostring(text or '')
  local plain = string.gsub(text, '<[^<>]*>', MainUI.PlainCommand)
  MainUI.KeepChatLine((name and (tostring(name) .. ': ') or '') .. UiKit.Plain(plain))
  table.insert(MainUI.Chat, { Channel = channel, Name = name and tostring(name), Text = text })
  if MainUI.TrimChat() and not MainUI.ChatFollow then
    MainUI.ChatLast = math.min(#MainUI.Chat, MainUI.ChatFirst + MainUI.ChatPage - 1)
    MainUI.QueueChat()
  end
  if MainUI.ChatFollow then
    MainUI.ChatLast = #MainUI.Chat
    if MainUI.ChatHeld then
      MainUI.ChatWaiting = true
    elseif MainUI.ChatShown(UiKit.Win('mu_chat_text')) == MainUI.ChatLast - 1 and MainUI.ChatLast > MainUI.ChatFirst and
           not MainUI.ChatAbove then
      MainUI.AppendChat(MainUI.ChatLast)
    else
      MainUI.ChatFirst = math.max(1, MainUI.ChatLast - MainUI.ChatPage + 1)
      MainUI.QueueChat()
    end
  else
    MainUI.SyncChatScroll()
  end
end
function MainUI.AddChat(line) MainUI.AddChatMessage(nil, nil, line) end
-- A message whose time is over (a notice) leaves the chat box; the page it was on is laid out anew.
function MainUI.DropChat(message)
  local at
  for i = #MainUI.Chat, 1, -1 do
    if MainUI.Chat[i] == message then at = i break end
  end
  if not at then return end
  table.remove(MainUI.Chat, at)
  if MainUI.ChatFollow then
    MainUI.ChatLast = #MainUI.Chat
    MainUI.ChatFirst = math.max(1, MainUI.ChatLast - MainUI.ChatPage + 1)
  else
    if at < MainUI.ChatFirst then MainUI.ChatFirst = MainUI.ChatFirst - 1 end
    if at <= MainUI.ChatLast then MainUI.ChatLast = MainUI.ChatLast - 1 end
    MainUI.ChatFirst = math.max(1, math.min(MainUI.ChatFirst, MainUI.ChatLast))
  end
  MainUI.QueueChat()
end
-- A laid out page taller than the box, or longer than a page, loses a message: the oldest line
-- leaves the label while it follows the newest, else the page is laid out without its last. The
-- room a page leaves in the box shows a message cut: the one before the newest messages above
-- them (the label lifted so that the page ends at the box's foot), or below a page scrolled back
-- the one it lost.
UiKit.On('OnChatEvent', 'ParseFinished', function(key)
  if key ~= 'chat' then return end
  MainUI.ChatLayouts = (MainUI.ChatLayouts or 0) + 1
  local box, text = UiKit.Win('mu_chat'), UiKit.Win('mu_chat_text')
  if not box or not text then return end
  local y = text:getYPosition()
  local room = box:getUnclippedOuterRect().bottom - (text:getUnclippedOuterRect().top - y.offset)
  if MainUI.ChatAbove then
    text:setYPosition(y.scale, math.min(0, room - text:getPixelSize().height))
    -- The message above that the box's top hides less than half a row of reads as whole: it is the
    -- page's first, so a step back brings in the one before it (a page starting at it moved the
    -- view by that sliver, and the player saw nothing new).
    local hidden = box:getUnclippedOuterRect().top - text:getUnclippedOuterRect().top
    if MainUI.ChatAbove < MainUI.ChatFirst and hidden < MainUI.ChatRow(text) / 2 then
      MainUI.ChatFirst = MainUI.ChatAbove
    end
    MainUI.SyncChatScroll()
    return
  end
  if y.offset ~= 0 then text:setYPosition(y.scale, 0) end
  if MainUI.ChatCut then
    -- The newest message cut below a page scrolled back by less than half a row reads as whole
    -- too: the page shows the newest messages and follows them again (else the step on to the
    -- bar's end only moved the view by that sliver). Lifted to end at the box's foot, the label
    -- stands as the followed page lays it out.
    local cut = text:getUnclippedOuterRect().bottom - box:getUnclippedOuterRect().bottom
    if not MainUI.ChatFollow and MainUI.ChatCut == #MainUI.Chat and cut < MainUI.ChatRow(text) / 2 then
      MainUI.ChatFollow, MainUI.ChatLast, MainUI.ChatAbove, MainUI.ChatCut = true, #MainUI.Chat, MainUI.ChatFirst, nil
      text:setYPosition(y.scale, math.min(0, room - text:getPixelSize().height))
    end
    MainUI.SyncChatScroll()
    return
  end
  local label = tolua.cast(text, 'ZGUI::SLable')
  local function over()
    return text:getPixelSize().height > room or MainUI.ChatLast - MainUI.ChatFirst + 1 > MainUI.ChatPage
  end
  while MainUI.ChatFollow and MainUI.ChatLast > MainUI.ChatFirst and over() and label:DropFirstLine() == 1 do
    MainUI.ChatFirst = MainUI.ChatFirst + 1
  end
  if text:getPixelSize().height > room and MainUI.ChatLast > MainUI.ChatFirst then
    if MainUI.ChatFollow then MainUI.ChatFirst = MainUI.ChatFirst + 1 else MainUI.ChatLast = MainUI.ChatLast - 1 end
    MainUI.QueueChat()
    return
  end
  local short = MainUI.ChatLast - MainUI.ChatFirst + 1 < MainUI.ChatPage and text:getPixelSize().height < room
  if short and MainUI.ChatFollow and MainUI.ChatFirst > 1 then
    MainUI.QueueChat(true)
  elseif short and not MainUI.ChatFollow and MainUI.ChatLast < #MainUI.Chat then
    MainUI.AppendChat(MainUI.ChatLast + 1, true)
  end
  -- A page scrolled onto the newest messages, all of them whole in the box, follows them again:
  -- its bar, laid out for this page, stands at its end, where a finger or a notch moves it no
  -- further and so could never tell it. (A step back from the newest never gets here: the page it
  -- makes is longer than the longest that fitted, so it loses its last message.)
  if not MainUI.ChatFollow and MainUI.ChatLast == #MainUI.Chat then MainUI.ChatFollow = true end
  MainUI.SyncChatScroll()
end)
-- A row of the chat's text: its font's line spacing at the chat's size, else an eighth of the box.
function MainUI.ChatRow(text)
  local font = text:getFont()
  local box = UiKit.Win('mu_chat')
  return font and font:getLineSpacing(MainUI.ChatFontSize, 0) or (box and box:getPixelSize().height / 8 or 0)
end
function MainUI.ChatBar()
  local w = UiKit.Win('mu_chat_scroll')
  return w and tolua.cast(w, 'ZGUI::Scrollbar')
end
function MainUI.SyncChatScroll()
  local bar = MainUI.ChatBar()
  if not bar then return end
  MainUI.ChatSyncing = true
  bar:setDocumentSize(#MainUI.Chat)
  bar:setPageSize(math.max(1, MainUI.ChatLast - MainUI.ChatFirst + 1))
  bar:setStepSize(1)
  bar:setScrollPosition(MainUI.ChatFirst - 1)
  MainUI.ChatSyncing = false
end
-- The page follows the newest messages again, as many as fit.
function MainUI.FollowChat()
  MainUI.ChatFollow = true
  MainUI.ChatLast = #MainUI.Chat
  MainUI.ChatFirst = math.max(1, MainUI.ChatLast - MainUI.ChatPage + 1)
end
-- The wheel over the chat box moves its bar a message a notch (over the bar itself, the bar moves
-- by itself); either way the interface took the wheel, so the camera does not zoom with it.
function MainUI.OnChatBarWheel()
  if Ctrl then Ctrl.WheelTaken = true end
  MainUI.ChatWheels = (MainUI.ChatWheels or 0) + 1
end
function MainUI.OnChatWheel(args)
  local e = args and tolua.cast(args, 'const ZGUI::MouseEventArgs')
  local bar = MainUI.ChatBar()
  if not e or not bar then return end
  MainUI.OnChatBarWheel()
  bar:setScrollPosition(bar:getScrollPosition() - bar:getStepSize() * e.wheelChange)
end
-- The player moved the scrollbar: the page starts at its position; at the end it follows again.
function MainUI.OnChatScroll()
  local bar = MainUI.ChatBar()
  if MainUI.ChatSyncing or not bar then return end
  MainUI.ChatScrolls = (MainUI.ChatScrolls or 0) + 1
  local at = math.floor(bar:getScrollPosition() + 0.5)
  MainUI.ChatFirst = at + 1
  MainUI.ChatLast = math.min(#MainUI.Chat, MainUI.ChatFirst + MainUI.ChatPage - 1)
  -- Only the bar's end follows: when the newest messages fill the box, a page that merely reaches
  -- them would drop its first lines again and the step back would come to nothing.
  MainUI.ChatFollow = at >= math.floor(bar:getDocumentSize() - bar:getPageSize() + 0.5)
  -- Following, the page is the newest messages that fit, however few the page held before.
  if MainUI.ChatFollow then MainUI.FollowChat() end
  MainUI.QueueChat()
end
-- A finger on the chat box holds its page: messages that come meanwhile show once it lifts.
-- Down on the text (not on the bar, whose thumb drags by itself), it may drag the page: the drag
-- starts once the finger went 4 % of the box's height, as a table's does, so a tap stays a tap.
function MainUI.OnChatTouch(args)
  MainUI.ChatHeld = true
  MainUI.ChatTouches = (MainUI.ChatTouches or 0) + 1
  MainUI.ChatDrag = nil
  local e = args and tolua.cast(args, 'const ZGUI::TouchEventArgs')
  MainUI.ChatHeldBy = e and e.id
  local box, bar = UiKit.Win('mu_chat'), MainUI.ChatBar()
  if not e or not box or not bar then return end
  local on = e.window
  if on and (on:getName() == bar:getName() or on:isAncestor(bar:getName())) then return end
  MainUI.ChatDrag = { Id = e.id, DownY = e.position.y }
end
-- The page follows the finger a message for every row's height it moved: down brings the older
-- messages in, up the newer. Once it drags, the box keeps the finger, so a drag that leaves the
-- box neither turns the camera nor walks the role, and its lift is no tap on a link.
function MainUI.OnChatDrag(args)
  local drag = MainUI.ChatDrag
  local e = args and tolua.cast(args, 'const ZGUI::TouchEventArgs')
  local box, bar = UiKit.Win('mu_chat'), MainUI.ChatBar()
  if not drag or not e or e.id ~= drag.Id or not box or not bar then return end
  local y = e.position.y
  if not drag.Dragging then
    local h = box:getPixelSize().height
    if h <= 0 or ((y - drag.DownY) / h) ^ 2 < 0.0016 then return end
    -- Counted from the press, so the threshold takes nothing off the way the finger went.
    drag.Dragging, drag.FromY, drag.From, drag.Rows = true, drag.DownY, bar:getScrollPosition(), 0
    -- A message's share of the text the label holds (a cut one above or below included), within
    -- an eighth and a third of the box: a page of one long message is not a drag of the box's
    -- whole height a message.
    local text = UiKit.Win('mu_chat_text')
    local held = MainUI.ChatLast - (MainUI.ChatAbove or MainUI.ChatFirst) + 1 + (MainUI.ChatCut and 1 or 0)
    local each = text and text:getPixelSize().height / math.max(1, held) or h
    drag.Row = math.max(h / 8, math.min(h / 3, each))
    box:captureInput()
    MainUI.ChatDrags = (MainUI.ChatDrags or 0) + 1
  end
  local rows = (y - drag.FromY) / drag.Row
  rows = rows < 0 and math.ceil(rows) or math.floor(rows)
  -- Only a row more or less moves the page: the page laid out anew may stand a little off where
  -- the drag put it, and each move of the finger must not put it back.
  if rows == drag.Rows then return end
  drag.Rows = rows
  bar:setScrollPosition(math.max(0, math.min(drag.From - rows, bar:getDocumentSize() - bar:getPageSize())))
end
function MainUI.OnChatRelease()
  MainUI.ChatHeld = false
  local drag = MainUI.ChatDrag
  if drag and drag.Dragging then
    drag.Lifted = true
    local box = UiKit.Win('mu_chat')
    if box and box:isCapturedByThis() then box:releaseInput() end
  else
    MainUI.ChatDrag = nil
  end
  if MainUI.ChatWaiting then
    MainUI.ChatWaiting = nil
    MainUI.QueueChat()
  end
end
-- A tap on an item link in the chat shows that item: the link names its owner and its id, and the
-- viewer asks the server for another's item (the role's own shows at once). The chat tells it.
function MainUI.OnChatTap(args)
  local e = args and tolua.cast(args, 'const ZGUI::TouchEventArgs')
  local w = UiKit.Win('mu_chat_text')
  local label = w and tolua.cast(w, 'ZGUI::SLable')
  local me = SGetLocalPlayer()
  -- The lift of a drag over the page scrolled it: no tap.
  if MainUI.ChatDrag and MainUI.ChatDrag.Lifted then MainUI.ChatDrag = nil return end
  if not e or not label or not me then return end
  local elem = label:PickupElem(e.position.x, e.position.y)
  -- Game object kind 4: an item.
  if elem:GetGameObjType() ~= 4 then return end
  local owner, id = elem:GetGameObjIdByIdx(4), elem:GetGameObjIdByIdx(5)
  if owner == 0 or id == 0 then return end
  MainUI.ItemViewAsked = { Owner = owner, Id = id }
  me:GetItemViewer():ReqViewItem(owner, id)
end
UiKit.On('OnItemEvent', 'RcvItemView', function(item)
  if not item then return end
  MainUI.ItemViewed = { Name = item:GetName() or '', Count = item:GetItemCount() }
  MainUI.AddChat('Shown: ' .. UiKit.Plain(MainUI.ItemViewed.Name) .. ' x' .. MainUI.ItemViewed.Count)
end)
function MainUI.OnChatKeyboard() UiKit.Keyboard('mu_chat_line') end
function MainUI.ChatBox()
  local w = UiKit.Win('mu_chat_line')
  return w and tolua.cast(w, 'ZGUI::SEditBox')
end
function MainUI.OnChatLast()
  local box = MainUI.ChatBox()
  if box then GameUI.SUIChatMsgCenter:Instance():PrevMessage(box) end
end
function MainUI.OnChatNext()
  local box = MainUI.ChatBox()
  if not box then return end
  GameUI.SUIChatMsgCenter:Instance():NextMessage(box)
  MainUI.ChatForward = UiKit.EditText('mu_chat_line')
end
-- Return keeps the box's focus and the keyboard for the next line; the keyboard starts again
-- from the emptied line.
function MainUI.OnChatSend()
  local text = UiKit.EditText('mu_chat_line')
  if text == '' then return end
  -- A line's command, as the translator reads it: the word after "/" and the word after that; the
  -- rest of the line follows "/" and the command after one space.
  local cmd, param = MainUI.ReadChatCommand(text)
  local after = cmd and string.sub(text, #cmd + 3) or ''
  -- A developer's line, said to no one: "/stat 1" switches the logic statistics on (their report
  -- goes into the log every five seconds), "/stat 0" off.
  local mode = cmd == 'stat' and after:match('^(%d)$')
  if mode then
    MainUI.StatMode = tonumber(mode)
    SChgGlobalEFStatMod(MainUI.StatMode)
    UiKit.ClearEdit('mu_chat_line')
    return
  end
  -- "/w Name text" says the text to that player alone; "/n text" to those nearby (room 3), over
  -- the speaker's head too; "/s text" cries it by the loudspeaker, to every player.
  local to, said
  if cmd == 'w' and param ~= '' and string.sub(after, 1, #param + 1) == param .. ' ' and #after > #param + 1 then
    to, said = param, string.sub(after, #param + 2)
  end
  local near = not to and cmd == 'n' and after ~= '' and after
  local loud = not to and not near and cmd == 's' and after ~= '' and after
  said = said or near or loud
  -- A line of spaces alone says nothing, to a room or a player: the box is only emptied.
  local blank = not (said or text):find('%S')
  local line = not blank and MainUI.FilterChat(said or text)
  -- The history keeps only lines that went out as written.
  local box = MainUI.ChatBox()
  if box and line and line == (said or text) then GameUI.SUIChatMsgCenter:Instance():CacheMsg(box) end
  UiKit.ClearEdit('mu_chat_line')
  if box and box:isActive() then UiKit.Keyboard('mu_chat_line') end
  if not line then return end
  if to then
    MainUI.Whispered = { To = to, Text = line }
    ChatMgr:ReqPrivateChat(to, line)
    return
  end
  if near then
    MainUI.SaidNearby = line
    ChatMgr:ReqChatInRoom(3, line)
    return
  end
  if loud then
    MainUI.Cried = line
    ChatMgr:ReqChatBySpeaker(line)
    return
  end
  if line == text then MainUI.Said = text else MainUI.Masked = line end
  -- The room chosen above the chat box (the sample's room for all until one is chosen).
  ChatMgr:ReqChatInRoom(ChatRoom and ChatRoom.Id() or 1, line)
end
-- The command word of a chat line that starts with "/" and the word after it (empty when none),
-- read by the game-text translator; nil for a line without a command.
function MainUI.ReadChatCommand(text)
  local translator = GameUI.SUITranslator:Instance()
  if translator:ParseCommand(text) < 1 then return nil end
  local cmd, param = translator:GetCommand(), translator:GetParam()
  -- The last word read after each command.
  MainUI.CommandsRead = MainUI.CommandsRead or {}
  MainUI.CommandsRead[cmd] = param
  MainUI.LastCommandRead = { Command = cmd, Param = param }
  return cmd, param
end
-- The chat filter: forbidden words go out masked; a line that still meets the filter's words or
-- patterns (a long number) is held back with a notice. Nil when held back.
function MainUI.FilterChat(text)
  local _, line = SFilterText(text, string.byte('*'))
  if SIsTextPass(line, 0) == 0 then
    MainUI.HeldBack = text
    MainUI.AddChat('The line was held back by the chat filter.')
    return nil
  end
  return line
end
-- Game text, as tooltips carry it: plain runs and the game objects' tags, read by the translator;
-- an item shows its name in the colour its tag gives, a skill its name.
function MainUI.GameText(text)
  local translator = GameUI.SUITranslator:Instance()
  local parts = {}
  local function run(t, colour)
    if t ~= '' then parts[#parts + 1] = '<E t=text cn=' .. colour .. '>' .. t .. '</E>' end
  end
  local at = 1
  while true do
    local s, e = string.find(text, '<[^<>]*>', at)
    if not s then break end
    run(UiKit.Plain(string.sub(text, at, s - 1)), 'E8E8E8')
    local elem = translator:TextToElemInfo(string.sub(text, s, e))
    local kind = elem and elem:GetGameObjType() or 0
    if kind == 4 then
      local name = MainUI.ItemName(elem:GetGameObjIdByIdx(0), elem:GetGameObjIdByIdx(1), elem:GetGameObjIdByIdx(2),
        elem:GetGameObjIdByIdx(3))
      run('[' .. UiKit.Plain(name) .. ']', string.format('%06X', elem:Get16HexColor() % 16777216))
    elseif kind == 11 then
      local skill = SkillMgr and SkillMgr:GetDescSkill(elem:GetGameObjIdByIdx(0))
      local name = skill and skill:GetName() or ''
      run('[' .. UiKit.Plain(name ~= '' and name or ('Skill ' .. elem:GetGameObjIdByIdx(0))) .. ']', 'C080FF')
    end
    at = e + 1
  end
  run(UiKit.Plain(string.sub(text, at)), 'E8E8E8')
  MainUI.GameTexts = (MainUI.GameTexts or 0) + 1
  return '<Layout><Seg tha=left fs=13>' .. table.concat(parts) .. '</Seg></Layout>'
end
-- An item's tag as game text carries it: its template id and the colour of its quality.
MainUI.QualityColours = { [0] = 0xE8E8E8, 0x40C0A0, 0x2060D0, 0x8040C0, 0xE0B030 }
function MainUI.ItemLink(item)
  local translator = GameUI.SUITranslator:Instance()
  local elem = translator:GetTmpElem()
  elem:SetGameObjType(4)
  elem:SetGameObjIdByIdx(0, item:GetGenre())
  elem:SetGameObjIdByIdx(1, item:GetDetailType())
  elem:SetGameObjIdByIdx(2, item:GetParticular())
  elem:SetGameObjIdByIdx(3, item:GetLevel())
  elem:SetColorNum(MainUI.QualityColours[item:GetItemQuality()] or MainUI.QualityColours[0])
  return '<' .. (string.gsub(translator:ElemInfoToText(elem), '\255', '')) .. '>'
end
-- The skill bar's tooltips: the skill's tag and its cooldown once the fight told it.
-- A skill's standing in the role's skill list: its level of the most it reaches, a mark when the
-- role's points would raise it now or when it is not usable yet, and the points.
function MainUI.SkillStanding(id)
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetNpc() and me:GetNpc():GetSkillList()
  local skill = list and list:FindSkill(id)
  if not skill then return '' end
  local t = { Id = id, Lv = skill:GetLevel(), Max = list:GetAveMaxLv(id), Up = list:CanLevelUpSkill(id, 0),
              Points = list:GetSkillPoint(), Usable = list:IsCurCanLearn(id) }
  MainUI.SkillTip = t
  -- As it stood while the role had points to spend.
  if t.Points > 0 then MainUI.SkillTipWithPoints = t end
  return ' Lv ' .. t.Lv .. '/' .. t.Max .. (t.Up == 1 and '+' or '') .. (t.Usable == 1 and '' or ' locked') .. ' ' ..
    t.Points .. ' pts'
end
-- A skill aimed outside a fight is told in the chat box: what it does, what it costs and how long
-- it cools after a cast.
function MainUI.TellSkill(id)
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local skill = me and me:GetNpc() and me:GetNpc():GetSkillList():FindSkill(id)
  if not skill then return end
  local t = { Id = id, Name = skill:GetName(), Desc = skill:GetTipDesc() or '', Cost = skill:GetTotalCost(),
              Cools = skill:GetCoolDown() / 1000 }
  MainUI.SkillTold = t
  MainUI.AddChat(t.Name .. ': ' .. (t.Desc ~= '' and (t.Desc .. '. ') or '') .. 'Costs ' .. t.Cost .. ', cools ' .. t.Cools ..
    ' s.')
end
-- The skill slots hold the skills the role placed in its first row of using slots; an empty one
-- the role's normal skill.
function MainUI.RefreshSkillIds()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetNpc() and me:GetNpc():GetSkillList()
  if not list then return end
  for i = 1, 4 do
    local id = list:GetUsingSkillId(0, i - 1)
    if id == 0 then id = list:GetNormSkillId() end
    if id ~= 0 then MainUI.SkillIds[i] = id end
  end
end
-- A skill point gained shows in the tooltips at once.
UiKit.On('OnSkillEvent', 'SkillPointChged', function(points) MainUI.RefreshSkillTips() end)
function MainUI.RefreshSkillTips()
  MainUI.RefreshSkillIds()
  for i = 1, 4 do
    local slot, id = MainUI.SkillSlot(i), MainUI.SkillIds[i]
    local cd = MainUI.Cooldowns[id]
    local text = string.format('<S=%x>', id) .. MainUI.SkillStanding(id) .. (cd and (' cooldown ' .. cd .. ' s') or '')
    if slot and not MainUI.Quick[i] then slot:setAnsiTooltipText(MainUI.GameText(text)) end
  end
end
-- A bag item lifted out of its cell rides on the interface's root while the finger carries it,
-- so that the bag's pages, which would take the finger's way for a swipe, no longer follow it;
-- it goes back into its cell once dropped.
function MainUI.OnItemLift(args)
  local e = args and tolua.cast(args, 'const ZGUI::WindowEventArgs')
  local w, root = e and e.window, UiKit.Win('mu_root')
  if not w or not root or MainUI.Lifted or w:getProperty('ContainerDraggingEnabled') ~= 'True' then return end
  local rect = w:getUnclippedOuterRect()
  MainUI.Lifted = { Win = w, Cell = w:getParent(), Area = w:getProperty('UnifiedAreaRect') }
  -- The tooltip of a resting finger goes once the item is carried.
  w:setAnsiTooltipText('')
  root:addChildWindow(w)
  w:setProperty('UnifiedAreaRect', string.format('{{0,%g},{0,%g},{0,%g},{0,%g}}', rect.left, rect.top,
    rect.right, rect.bottom))
end
function MainUI.OnItemPutBack()
  local lifted = MainUI.Lifted
  if not lifted then return end
  MainUI.Lifted = nil
  lifted.Cell:addChildWindow(lifted.Win)
  lifted.Win:setProperty('UnifiedAreaRect', lifted.Area)
  -- Its cell's slot holds the item's tooltip as the bag last showed it.
  local slot = lifted.Win:getChildCount() > 0 and lifted.Win:getChildAtIdx(0)
  lifted.Win:setAnsiTooltipText(slot and tostring(slot:getTooltipText()) or '')
end
-- An item of the bag dragged onto a skill slot stays at hand there: the slot shows it as an item
-- with its count and tooltip, and keeps the bag cell it came from.
MainUI.Quick = MainUI.Quick or {}
function MainUI.OnSkillDrop(args)
  local e = args and tolua.cast(args, 'const ZGUI::DragDropEventArgs')
  local from = e and e.dragDropItem and e.dragDropItem:getName() or ''
  local to = e and e.window and e.window:getName() or ''
  local cell = tonumber(string.match(from, '^mu_bag_drag(%d+)$'))
  local i = tonumber(string.match(to, '^mu_skill(%d)$'))
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local item = cell and p and p:GetItemList():GetItemByPlace(1, cell - 1)
  local slot = i and MainUI.SkillSlot(i)
  if not item or not slot then return end
  slot:SetObjType(2)
  slot:SetGenre(item:GetGenre())
  slot:SetDetail(item:GetDetailType())
  slot:SetParticular(item:GetParticular())
  slot:SetLevel(item:GetLevel())
  slot:SetCount(item:GetItemCount())
  slot:SetObjImage(MainUI.ItemImage(item))
  slot:setAnsiTooltipText(MainUI.GameText(MainUI.ItemLink(item) .. ' x' .. item:GetItemCount()))
  MainUI.Quick[i] = cell
  MainUI.Dropped = (MainUI.Dropped or 0) + 1
  local pages = MainUI.BagPages()
  MainUI.DroppedFromPage = pages and pages:GetSelPageIdx()
end
-- A bag item dropped on another cell of the bag: the item list asks the server to move the
-- whole stack there; the bag shows it where the server's answer puts it.
function MainUI.OnBagDrop(args)
  local e = args and tolua.cast(args, 'const ZGUI::DragDropEventArgs')
  local from = tonumber(string.match(e and e.dragDropItem and e.dragDropItem:getName() or '', '^mu_bag_drag(%d+)$'))
  local to = tonumber(string.match(e and e.window and e.window:getName() or '', '^mu_bag_drag(%d+)$'))
  local p = SGetLocalPlayer and SGetLocalPlayer()
  if not from or not to or from == to or not p or not p:GetItemList():GetItemByPlace(1, from - 1) then return end
  MainUI.BagMove = { From = from, To = to }
  p:GetItemList():ReqMoveItem(1, from - 1, 1, to - 1)
end
-- A tap on a bag cell: the smithy, while open, takes the cell's item among those chosen for a
-- recipe; otherwise a piece of gear is compared with the one worn in its slot.
function MainUI.OnBagCellTap(args)
  if MainUI.Panel == 'mu_craft' then
    if Crafting and Crafting.OnBagCell then Crafting.OnBagCell(args) end
    return
  end
  local e = args and tolua.cast(args, 'const ZGUI::WindowEventArgs')
  local cell = tonumber(string.match(e and e.window and e.window:getName() or '', '^mu_bag_drag(%d+)$'))
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local item = cell and p and p:GetItemList():GetItemByPlace(1, cell - 1)
  MainUI.ShowCompare(item)
end
-- The compare tip: a piece of the bag against the one worn in its slot, by their base attribute,
-- their gem slots and whatever else the item module finds apart between them.
function MainUI.CompareText(item, worn)
  G_ItemMgr:PreCompare(item, worn)
  local name = item:GetBaseAttrName()
  name = name ~= '' and name or 'Base'
  local a, b = item:GetBaseAttrVal(), worn:GetBaseAttrVal()
  local lines = { 'Against the worn ' .. UiKit.Plain(worn:GetName()) .. ':',
    name .. ' ' .. a .. ', worn ' .. b .. ' (' .. (a >= b and '+' or '') .. (a - b) .. ')',
    'Gems ' .. item:GetInlayedCount() .. ' of ' .. item:GetSlotCount() .. ', worn ' .. worn:GetInlayedCount() .. ' of ' ..
      worn:GetSlotCount() }
  local apart = 0
  for i = 0, 31 do
    local d = G_ItemMgr:GetComparedResultAttr(i)
    if d ~= 0 then
      apart = apart + 1
      lines[#lines + 1] = 'Attribute ' .. i .. ': ' .. (d > 0 and '+' or '') .. d
    end
  end
  return table.concat(lines, '\n'), a - b, apart
end
function MainUI.ShowCompare(item)
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local slot = item and item:GetGenre() == 0 and item:GetEquipPartType()
  local worn = slot and slot >= 0 and p:GetItemList():GetEquipment(slot)
  if not worn or worn:GetID() == item:GetID() then
    MainUI.Compare = nil
    UiKit.Show('mu_bag_compare', false)
    return
  end
  local text, diff, apart = MainUI.CompareText(item, worn)
  MainUI.Compare = { Item = item:GetName(), Worn = worn:GetName(), Diff = diff, Apart = apart, Text = text }
  MainUI.Compared = MainUI.Compare
  MainUI.Compares = (MainUI.Compares or 0) + 1
  UiKit.Show('mu_bag_compare', true)
  UiKit.SetText('mu_bag_compare_text', text, 10, 'E8E8E8')
end
function MainUI.OnCompareTap() MainUI.ShowCompare(nil) end
-- An item's icon as its template names it.
function MainUI.ItemImage(item)
  local image = item:GetImage() or ''
  return image ~= '' and image or 'set:ZnvSession image:Item'
end
-- An item's tooltip: its icon, its name in its quality's colour and how many there are; under
-- them what it is and what a shop gives for it.
function MainUI.ItemTip(item)
  local intro, price = item:GetIntro() or '', item:GetSellPrice()
  MainUI.ItemTips = MainUI.ItemTips or {}
  MainUI.ItemTips[item:GetName()] = { Intro = intro, Price = price, Image = item:GetImage() }
  local text = MainUI.GameText(MainUI.ItemLink(item) .. ' x' .. item:GetItemCount() ..
    (intro ~= '' and ('\n' .. intro) or '') .. (price > 0 and ('\nSells for ' .. price) or '') ..
    (Gems and Gems.SlotsLine and Gems.SlotsLine(item) or '') .. MainUI.GearLines(item))
  return (string.gsub(text, '<Seg tha=left fs=13>',
    '<Seg tha=left fs=13><P t=pic pw=20 ph=20>' .. MainUI.ItemImage(item) .. '</P><E t=text> </E>', 1))
end
-- A piece of gear's lines in its tooltip: its mark, whether it fits the role's calling, whether
-- the role can wear it now and whether wearing binds it, what its appended attribute set adds (the
-- set its template's own value names), its gear score and the armour set it belongs to: how many of the set's
-- pieces the role wears and the set's bonus on the role.
function MainUI.GearRules(item)
  local rules = { Mark = item:GetEquipMarkType(), Fits = item:CanGreedy(), Usable = item:ChkCanUseItem(),
    Binds = item:ChkCanBeEquipBind(), Score = item:GetEquipValue(), Adds = {} }
  -- Column 123 of the template: the value the game gives a template for its own use.
  local set = item:GetItemTemplateIntCfg(123)
  for s = 0, (set > 0 and G_ItemMgr:GetAppendAttrMaxNum() or 0) - 1 do
    local name, val = G_ItemMgr:GetAppendAttrName(set, s), G_ItemMgr:GetAppendAttrVal(set, s)
    if G_ItemMgr:GetAppendAttrId(set, s) > 0 and name ~= '' and val > 0 then
      rules.Adds[#rules.Adds + 1] = '+' .. val .. ' ' .. UiKit.Plain(name)
    end
  end
  local armour = item:GetArmorsetID()
  local desc = armour > 0 and G_ItemMgr:GetDescArmorset(armour)
  if desc then
    local list = SGetLocalPlayer():GetItemList()
    local worn = 0
    for slot = 0, 8 do
      local piece = list:GetEquipment(slot)
      if piece and piece:GetArmorsetID() == armour then worn = worn + 1 end
    end
    local state = list:FindArmorSetState(armour)
    rules.Set = { Name = desc:GetName(), Worn = worn, Active = state and state.ActivedCount or 0 }
  end
  return rules
end
-- The tooltip's lines of them; none for what is no gear.
function MainUI.GearLines(item)
  if item:GetGenre() ~= 0 then return '' end
  local r = MainUI.GearRules(item)
  local lines = {}
  if r.Mark ~= '' then lines[#lines + 1] = '[' .. UiKit.Plain(r.Mark) .. ']' end
  lines[#lines + 1] = (r.Fits == 1 and 'Fits your calling' or 'Not for your calling') ..
    (r.Usable == 1 and ', wearable now' or ', not wearable now') .. (r.Binds == 1 and ', binds when worn' or '')
  if #r.Adds > 0 then lines[#lines + 1] = 'Adds ' .. table.concat(r.Adds, ', ') end
  -- Its score on the scale of the role's power, by its base attribute and what forging added.
  if r.Score > 0 then lines[#lines + 1] = 'Gear score ' .. r.Score end
  if r.Set then
    lines[#lines + 1] = UiKit.Plain(r.Set.Name) .. ' set: ' .. r.Set.Worn .. ' worn, ' ..
      (r.Set.Active > 0 and (r.Set.Active .. ' pieces active') or 'no bonus yet')
  end
  MainUI.GearTips = MainUI.GearTips or {}
  MainUI.GearTips[item:GetID()] = table.concat(lines, '\n')
  return '\n' .. MainUI.GearTips[item:GetID()]
end
-- The bag's first eight cells (place 1): an item shows the sample item icon.
MainUI.BagItems = 0
function MainUI.RefreshBag()
  local p = SGetLocalPlayer()
  local list = p and p:GetItemList()
  local n, had = 0, MainUI.BagItems
  for i = 1, 16 do
    local item = list and list:GetItemByPlace(1, i - 1)
    local w = UiKit.Win('mu_bag_slot' .. i)
    local slot = w and tolua.cast(w, 'ZGUI::SGameObject')
    local tip = ''
    if slot and item then
      n = n + 1
      slot:setProperty('ObjImage', MainUI.ItemImage(item))
      -- An item (a cleared cell shows none), its count in the cell's lower right corner, the
      -- cell's size as its page gives it.
      slot:SetObjType(2)
      local size = slot:getPixelSize()
      slot:setProperty('SCountPosition', string.format('x:%g y:%g', size.width - 4, size.height - 8))
      slot:SetCount(item:GetItemCount())
      tip = MainUI.ItemTip(item)
    elseif slot then
      slot:Clear()
    end
    if slot then slot:setAnsiTooltipText(tip) end
    -- The finger goes down on the cell's drag container: it carries the tooltip, and only a
    -- cell with an item lifts; a drag from an empty cell swipes the page.
    local holder = UiKit.Win('mu_bag_drag' .. i)
    if holder then
      holder:setAnsiTooltipText(tip)
      holder:setProperty('ContainerDraggingEnabled', item and 'True' or 'False')
    end
  end
  MainUI.BagItems = n
  MainUI.RefreshMoney()
  local button = MainUI.BagButton()
  if button and n > had and not MainUI.BagOpen then
    button:StartFlash()
    MainUI.BagFlashes = (MainUI.BagFlashes or 0) + 1
  end
end
-- The bag's money beside its title, and under its cells the bound money, which is the role's
-- alone: it pays as money does but cannot be traded.
function MainUI.RefreshMoney()
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local list = p and p:GetItemList()
  if not list then return end
  MainUI.Money = list:GetMoney(0)
  MainUI.BagTitle = 'Bag  ' .. MainUI.Money
  UiKit.SetText('mu_bag_title', MainUI.BagTitle, 16, 'E0B030')
  MainUI.BoundMoney = list:GetItemboxBindMoney()
  MainUI.BoundText = 'Bound ' .. MainUI.BoundMoney .. ' (no trade)'
  UiKit.SetText('mu_bag_bound', MainUI.BoundText, 10, 'C0C8D0', 'center')
end
UiKit.On('OnItemEvent', 'MoneyChged', function(place) if place == 1 then MainUI.RefreshMoney() end end)
UiKit.On('OnItemEvent', 'BindMoneyChged', function(place) if place == 1 then MainUI.RefreshMoney() end end)
-- Bound money gained: the game's own notice tells it in the chat ("Gained 20 bound money"); a line
-- of the script's beside it told it twice.
UiKit.On('OnCombatEvent', 'BindMoney', function(text, gained)
  MainUI.BoundGained = (MainUI.BoundGained or 0) + gained
end)
function MainUI.BagButton()
  local w = UiKit.Win('mu_bag_button')
  return w and tolua.cast(w, 'ZGUI::SPushButton')
end
-- The bag's pages: their size and count and the cells in their slots, once the screen stands.
function MainUI.BagPages()
  local w = UiKit.Win('mu_bag_pages')
  return w and tolua.cast(w, 'ZGUI::SContainerWindowEx')
end
-- The bag's chosen page stands in view: its slide ended with its first cell inside the pages.
function MainUI.BagPageStands()
  local pages = MainUI.BagPages()
  local strip = pages and UiKit.Win('mu_bag_pages__auto_container_page__')
  local cell = pages and UiKit.Win('mu_bag_slot' .. (pages:GetSelPageIdx() * 8 + 1) .. '_frame')
  if not strip or not cell or strip:isAutoMoving() then return false end
  local r, c = pages:getUnclippedOuterRect(), cell:getUnclippedOuterRect()
  return c.left >= r.left - 0.5 and c.right <= r.right + 0.5
end
function MainUI.SetUpBag()
  local pages = MainUI.BagPages()
  if not pages or MainUI.BagPaged then return end
  local size = pages:getPixelSize()
  pages:SetPageSize(size.width, size.height)
  pages:SetPageNum(2)
  for p = 0, 1 do
    for c = 0, 7 do pages:AddChild(p, c, UiKit.Win('mu_bag_slot' .. (p * 8 + c + 1) .. '_frame')) end
  end
  MainUI.BagPaged = true
end
-- A swipe that turned the page chooses its tab, so the other tab can bring the page back.
function MainUI.OnBagPage()
  local pages = MainUI.BagPages()
  local w = pages and UiKit.Win('mu_bag_tab' .. (pages:GetSelPageIdx() + 1))
  if w and w:getProperty('Selected') ~= 'True' then w:setProperty('Selected', 'True') end
end
-- The arrows under the cells turn to the page after and before; on the last (first) page the
-- arrow after (before) turns nothing.
MainUI.BagTurns = MainUI.BagTurns or { Next = 0, Last = 0 }
function MainUI.OnBagNext()
  local pages = MainUI.BagPages()
  if not pages then return end
  MainUI.BagTurns.Next = MainUI.BagTurns.Next + 1
  pages:NextPage()
end
function MainUI.OnBagLast()
  local pages = MainUI.BagPages()
  if not pages then return end
  MainUI.BagTurns.Last = MainUI.BagTurns.Last + 1
  pages:LastPage()
end
-- A tab chosen shows its page.
function MainUI.OnBagTab()
  local pages = MainUI.BagPages()
  for tab = 1, 2 do
    local w = UiKit.Win('mu_bag_tab' .. tab)
    if pages and w and w:getProperty('Selected') == 'True' and pages:GetSelPageIdx() ~= tab - 1 then
      MainUI.BagTab = tab
      pages:SelectWindow(tab - 1, 0)
    end
  end
end
-- A tap on the map walks the role to the other map by the logic's auto-path: it leads the role to
-- the gate, whose trap asks the server to take it across; the walk ends where the server places
-- it there (see SwitchMap), so roles the server set apart stay apart. Where it stands as each leg
-- begins and where it arrives go on the map.
MainUI.Travel = { [1] = { map = 2, x = %GLADE_X%, y = %GLADE_Y% }, [2] = { map = 1, x = %MEADOW_X%, y = %MEADOW_Y% } }
function MainUI.OnMapTap()
  local map = SGetMapSet():GetClientMap()
  -- On a map where the server opened an instance group, the map's tap offers its instances first,
  -- unless the player put the offer aside on this stay.
  local group = map and MainUI.Instance.Groups[map:GetTemplateID()]
  if MainUI.Instance.Inside then return MainUI.OfferLeave() end
  if group and not MainUI.Instance.Entered and MainUI.Instance.Later ~= group then
    SGetLocalPlayer():GetInstanceChoicer():Open(group)
    return
  end
  local way = map and MainUI.Travel[map:GetTemplateID()]
  if not way or not G_PlayerCtrl then return end
  MainUI.AutoPath = { Legs = 0, Done = false, Map = way.map }
  MainUI.Travelled = G_PlayerCtrl:AutoGoto(way.map, way.x, way.y, 1, 0)
  MainUI.AutoPath.Started = MainUI.Travelled
end
function MainUI.OnBag()
  MainUI.BagOpen = not MainUI.BagOpen
  local button = MainUI.BagButton()
  if button and MainUI.BagOpen then
    button:StopFlash()
    button:setSelected(false)
  end
  MainUI.SetUpBag()
  -- The bag sounds as it closes, however it closes (its opening sound is its layout's).
  local bag = UiKit.Win('mu_bag')
  if bag then bag:setHidenSoundEffect(ZGUI.String('BagClose')) end
  MainUI.RefreshBag()
  UiKit.Show('mu_bag', MainUI.BagOpen)
end
UiKit.On('OnItemEvent', 'SyncEnd', function() MainUI.RefreshBag() end)
UiKit.On('OnItemEvent', 'ItemBoxChged', function() MainUI.RefreshBag() end)
-- The help buttons' texts by line and column; the text asked for goes to the chat box.
MainUI.HelpTexts = { [1] = { [2] = 'Drag an item from the bag onto the skill bar to keep it at hand.' } }
function MainUI.Help(line, column)
  local text = MainUI.HelpTexts[line] and MainUI.HelpTexts[line][column]
  if not text then return end
  MainUI.HelpAsked = line .. '-' .. column
  MainUI.AddChat(text)
end
-- Dialogues: a character's text with the two answers; accepting a task asks the server for it.
-- The character greets first, with the dialogue texts' line (file 1, line 0).
-- The dialogue opens over what stands at its place (the settings, opened beside it before).
function MainUI.OpenDialogPanel()
  UiKit.Show('mu_dialog', true)
  local panel = UiKit.Win('mu_dialog')
  if panel then panel:moveToFront() end
end
function MainUI.ShowDialog(id, text)
  local greeting = STransToolTxt(1, 1, 0) or ''
  -- A numbered dialogue's script may head it.
  local heading = id and DiagEnv and DiagEnv.Headings and DiagEnv.Headings[id]
  MainUI.Dialog = { Id = id, Text = UiKit.Plain(text), Greeting = greeting, Heading = heading }
  if heading then
    MainUI.DialogHeadings = MainUI.DialogHeadings or {}
    MainUI.DialogHeadings[id] = heading
    greeting = greeting ~= '' and (heading .. '\n' .. greeting) or heading
  end
  local shown = greeting ~= '' and (greeting .. '\n' .. MainUI.Dialog.Text) or MainUI.Dialog.Text
  UiKit.SetText('mu_dialog_text', shown, 12)
  UiKit.Show('mu_dialog_picture_frame', false)
  MainUI.OpenDialogPanel()
  MainUI.RollDialog()
  MainUI.DialogFigure(nil)
end
-- The dialogue's words roll in a letter at a time.
function MainUI.RollDialog()
  local w = UiKit.Win('mu_dialog_text')
  local label = w and tolua.cast(w, 'ZGUI::SLable')
  if not label then return end
  label:RollText()
  MainUI.DialogRolls = (MainUI.DialogRolls or 0) + 1
end
function MainUI.OnDialogRolled() MainUI.DialogRolled = (MainUI.DialogRolled or 0) + 1 end
-- The speaker's figure beside a cut-scene dialogue's line: a figure of the engine's dressed as the
-- character's template, or as the role for its own lines; other dialogues show none.
function MainUI.DialogFigure(npc)
  local w = UiKit.Win('mu_dialog_figure')
  local view = w and tolua.cast(w, 'ZGUI::SAnimWindow')
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not view then return end
  view:SetAnimID(0)
  if MainUI.DialogNode then NpcSet:AbandonRPID(MainUI.DialogNode) end
  MainUI.DialogNode = nil
  UiKit.Show('mu_dialog_figure', npc ~= nil)
  if npc == nil or not me then return end
  local node = NpcSet:RequireRPID()
  if node < 0 then return end
  MainUI.DialogNode = node
  if npc > 0 then NpcSet:SwitchRPByNpcTemplateID(node, npc) else NpcSet:SwitchRPByPlayerID(node, me:GetID()) end
  view:SetAnimID(node)
  view:ShowAnim()
  view:StartReFrash()
  MainUI.DialogFigures = MainUI.DialogFigures or {}
  UiKit.Record(MainUI.DialogFigures, npc)
end
-- The instance choice: the server opens a group on its home map; the choice shows the group's
-- first instance in the dialogue, whose Accept enters it when the rules let the role in.
MainUI.Instance = { Groups = {}, Opened = 0, Closed = 0 }
UiKit.On('OnInstanceEvent', 'GroupOpen', function(group)
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  if chooser:ChkGroupIsOpen(group) == 0 then return end
  MainUI.Instance.Groups[SGetMapSet():GetInstacneGroupMapID(group)] = group
  MainUI.LeftInstance()
  MainUI.StarRewardTaken(group)
end)
UiKit.On('OnInstanceEvent', 'InstanceChoiceOpen', function(group)
  local maps = SGetMapSet()
  MainUI.Instance.Opened = MainUI.Instance.Opened + 1
  MainUI.Instance.Choosing = group
  UiKit.SetText('mu_dialog_text', maps:GetInstanceGroupName(group) .. ': ' ..
    maps:GetInstanceGroupMapSubDesc(group, 0, 0), 12)
  MainUI.OpenDialogPanel()
  -- No one speaks the offer: a film's speaker shown last goes.
  MainUI.DialogFigure(nil)
  -- An instance with a hero level offers the choice of level in the figure's place.
  MainUI.ShowInstanceLevel(0, maps:ChkIsHeroInst(group, 0) ~= 0)
  MainUI.ShowStarReward(group)
  MainUI.ShowInstanceMode(0)
  -- The server tells whether the role may go in now; its answer joins the offer's words.
  MainUI.Instance.OfferText = maps:GetInstanceGroupName(group) .. ': ' .. maps:GetInstanceGroupMapSubDesc(group, 0, 0)
  MainUI.ShowInstancePicture(group)
  MainUI.TellInstanceGroup(group)
  MainUI.TellInstanceEntries(group)
  SGetLocalPlayer():GetInstanceChoicer():ReqCanEnter()
end)
-- The offer's group by its picture between Accept and Later, and in the chat by its description
-- and its first instance's flag. Other dialogues show no picture.
function MainUI.ShowInstancePicture(group)
  local maps = SGetMapSet()
  local shown = { Image = maps:GetInstanceGroupImage(group), Desc = maps:GetInstanceGroupDesc(group),
                  Flag = maps:GetInstanceGroupMapSubFlag(group, 0) }
  MainUI.Instance.Picture = shown
  local slot = UiKit.Win('mu_dialog_picture')
  slot = slot and tolua.cast(slot, 'ZGUI::SGameObject')
  if slot then slot:SetObjImage(shown.Image) end
  UiKit.Show('mu_dialog_picture_frame', shown.Image ~= '')
  if shown.Desc == '' then return end
  shown.Told = shown.Desc .. (shown.Flag ~= '' and (' (' .. shown.Flag .. ')') or '')
  MainUI.AddChat(shown.Told)
end
-- How often the offered instance's normal level may still be entered today, of the entries its
-- template allows a day, and how often the role cleared it in all.
function MainUI.TellInstanceEntries(group)
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  local maps = SGetMapSet()
  local map = maps:GetInstacneGroupMapID(group)
  local entries = { Left = chooser:GetAvalbleTimes(map, 0), Limit = chooser:GetEnterTimesLimit(map, 0),
                    Bought = chooser:GetDayBuyTimes(map, 0),
                    Total = chooser:GetTotalCmpTimes(map, 0) }
  MainUI.Instance.Entries = entries
  MainUI.Instance.EntriesTold = (MainUI.Instance.EntriesTold or '') .. entries.Left .. '/' .. entries.Limit .. ' '
  if entries.Limit <= 0 then return end
  -- The server may count more entries than the template allows (bought ones): none are left then.
  MainUI.AddChat(maps:GetInstanceGroupName(group) .. ' today: ' .. math.max(0, entries.Left) .. ' of ' .. entries.Limit ..
    ' entries left (' .. entries.Bought .. ' bought); cleared ' .. entries.Total .. (entries.Total == 1 and ' time' or ' times'))
end
-- The friends the server lists as able to help in the instance: each with his power and the calls
-- he has left, in the list's order (by name).
UiKit.On('OnInstanceEvent', 'RefreshFrdAssist', function()
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  local names, told = {}, {}
  chooser:BeginFrdAssistIter()
  -- The server's list is short; the bound keeps a broken one from flooding the chat.
  for _ = 1, 20 do
    local f = chooser:NextFrdAssistIter()
    if not f then break end
    names[#names + 1] = f.PlayerName
    told[#told + 1] = f.PlayerName .. ' (power ' .. f.CombatVal .. ', ' .. f.AssistTimes ..
      (f.AssistTimes == 1 and ' call' or ' calls') .. ' left)'
  end
  MainUI.Instance.Helpers = table.concat(names, ',')
  MainUI.Instance.HelpersTold = (MainUI.Instance.HelpersTold or 0) + 1
  if #told > 0 then MainUI.AddChat('Friends to call: ' .. table.concat(told, ', ')) end
end)
-- Where the offered group stands among the instance groups (the table's display order), and where
-- the offered instance's map stands in its group, as the table's index of maps finds it.
function MainUI.TellInstanceGroup(group)
  local choice = SGetInstanceChoice()
  local maps = SGetMapSet()
  local order, names, at = {}, {}, 0
  choice:BeginIter()
  -- The table's groups are few; the bound keeps a broken order from looping.
  for _ = 1, 100 do
    local g = choice:NextIter()
    if g == 0 then break end
    order[#order + 1] = g
    names[#names + 1] = maps:GetInstanceGroupName(g)
    if g == group then at = #order end
  end
  local map = maps:GetInstanceGroupMapSubId(group, 0)
  local listed = { Order = table.concat(order, ','), At = at, MapGroup = choice:GetGroupId(map),
                   MapSub = choice:GetGroupSubIdx(map) }
  MainUI.Instance.Listed = listed
  MainUI.AddChat('Instance groups: ' .. table.concat(names, ', ') .. '; the offer is ' ..
    maps:GetInstanceGroupName(listed.MapGroup) .. ', group ' .. at .. ' of ' .. #order .. ', instance ' .. (listed.MapSub + 1))
end
-- The server's answer to the question which instances the role may enter: the marks are its list,
-- and the offered one says whether it is open.
function MainUI.CanEnters(...)
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  chooser:OnCanEnters()
  local told = ''
  for _, map in ipairs({...}) do
    chooser:MarkCanEnter(map)
    told = told .. (told == '' and '' or ',') .. map
  end
  MainUI.Instance.CanEnter = told
  MainUI.Instance.CanEnterTold = (MainUI.Instance.CanEnterTold or 0) + 1
  local group = MainUI.Instance.Choosing
  if not group then return end
  local open = false
  for _, map in ipairs({...}) do open = open or map == SGetMapSet():GetInstacneGroupMapID(group) end
  MainUI.Instance.OfferOpen = open
  MainUI.Instance.OfferLine = MainUI.Instance.OfferText .. (open and ' Open to you now.' or ' Closed to you now.')
  UiKit.SetText('mu_dialog_text', MainUI.Instance.OfferLine, 12)
end
-- The mode of the instance offered: each tap of its button takes the other; the server hears the
-- choice, which a team's captain makes for the team.
function MainUI.ShowInstanceMode(mode)
  MainUI.Instance.ModeName = mode == 1 and 'Mode B' or 'Mode A'
  UiKit.SetText('mu_dialog_mode_text', MainUI.Instance.ModeName, 11, 'FFFFFF', 'center')
  UiKit.Show('mu_dialog_mode', true)
end
function MainUI.OnInstanceMode()
  if not MainUI.Instance.Choosing then return end
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  local mode = chooser:GetCurSelMode() == 0 and 1 or 0
  if chooser:SelMode(mode) == 0 then return end
  chooser:ReqSelMode(mode)
end
UiKit.On('OnInstanceEvent', 'InstanceModSel', function(mode)
  MainUI.Instance.Modes = (MainUI.Instance.Modes or '') .. mode
  MainUI.ShowInstanceMode(mode)
end)
-- The star reward of the group's normal level: offered with the group once its first map's normal
-- level has a star and until the server marks the reward taken.
function MainUI.ShowStarReward(group)
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  local map = group and SGetMapSet():GetInstacneGroupMapID(group)
  UiKit.Show('mu_dialog_stars', map ~= nil and chooser:GetStarLv(map, 0) >= 1 and
    chooser:ChkHasGotStarReward(group, 0) == 0)
end
function MainUI.OnStarReward()
  local group = MainUI.Instance.Choosing
  if not group then return end
  MainUI.Instance.StarAsked = group
  SGetLocalPlayer():GetInstanceChoicer():ReqGetStarReward(group, 0)
end
function MainUI.StarRewardTaken(group)
  if MainUI.Instance.StarAsked ~= group or SGetLocalPlayer():GetInstanceChoicer():ChkHasGotStarReward(group, 0) == 0 then
    return
  end
  MainUI.Instance.StarAsked = nil
  MainUI.Instance.StarTaken = group
  MainUI.AddChat('The star reward of ' .. SGetMapSet():GetInstanceGroupName(group) .. ' taken')
  MainUI.ShowStarReward(MainUI.Instance.Choosing)
end
-- The level of the instance offered: each tap of its button takes the other (normal or hero); the
-- server hears the choice, which a team's captain makes for the team.
function MainUI.ShowInstanceLevel(lv, shown)
  MainUI.Instance.LevelName = lv == 1 and 'Hero' or 'Normal'
  UiKit.SetText('mu_dialog_level_text', MainUI.Instance.LevelName, 11, 'FFFFFF', 'center')
  UiKit.Show('mu_dialog_level', shown)
end
function MainUI.OnInstanceLevel()
  if not MainUI.Instance.Choosing then return end
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  local lv = chooser:GetCurSelLv() == 0 and 1 or 0
  if chooser:SelLv(lv) == 0 then return end
  chooser:ReqSelLv(lv)
end
UiKit.On('OnInstanceEvent', 'InstanceLvSel', function(lv)
  MainUI.Instance.Levels = (MainUI.Instance.Levels or '') .. lv
  MainUI.ShowInstanceLevel(lv, true)
end)
-- An offer put aside comes again once the role arrives on a map anew.
UiKit.On('OnMapEvent', 'SwitchMap', function()
  MainUI.Instance.Later = nil
  if MainUI.Wisp then MainUI.Wisp.Stay = MainUI.Wisp.Stay + 1 end
  MainUI.ShowTrail()
  MainUI.GladeGlowLeft()
  MainUI.TravelArrived()
end)
-- A role back on the glade whose welcome called its pilgrims out before finds them there again:
-- at every map the server loads, and out of the hollow (the glade itself, kept loaded, whose
-- characters the server cleared), where no map is loaded. The hollow has none of them.
function MainUI.PilgrimsBack()
  local inst = MainUI.Instance or {}
  if not MainUI.Pilgrims or inst.Coming or inst.Inside then return end
  MainUI.CallPilgrims()
end
-- The arrival is told as the map is built, before any record of its characters is read: the scene's
-- switch (SwitchMap) comes ticks later, after the records that came in during a slow load, which
-- would tell a member coming into sight before the map he came to.
UiKit.On('OnMapEvent', 'OnMapReload', function()
  MainUI.ArriveOnMap()
  MainUI.PilgrimsBack()
end)
-- The map's walk arrived once the server took the role across: the auto-path would otherwise go
-- on to its fixed spot there and undo the place the server gave. It ends as the role is placed on
-- the map, before its steps can run (the scene's switch may come ticks later on a slow frame); the
-- arrival shows once the map's scene does.
UiKit.On('OnMapEvent', 'ChgMapReady', function()
  local map = SGetMapSet():GetClientMap()
  local auto = MainUI.AutoPath
  if not auto or auto.Done or not map or map:GetTemplateID() ~= auto.Map or not G_PlayerCtrl then return end
  if G_PlayerCtrl:IsAutoPathing() ~= 1 then return end
  auto.Entered = true
  G_PlayerCtrl:StopAutoPath()
end)
function MainUI.TravelArrived()
  local map = SGetMapSet():GetClientMap()
  local auto = MainUI.AutoPath
  if auto and auto.Entered then
    auto.Entered = nil
    MainUI.WalkArrived()
    return
  end
  if not auto or auto.Done or not map or map:GetTemplateID() ~= auto.Map or not G_PlayerCtrl then return end
  if G_PlayerCtrl:IsAutoPathing() == 1 then G_PlayerCtrl:StopAutoPath() end
end
-- A role that came to another map, or into an instance, is told where it is in the chat box: the
-- map's name and description, and in an instance its level. Entering the game (again) tells nothing.
function MainUI.ArriveOnMap()
  local map = SGetMapSet():GetClientMap()
  if not map then return end
  local id = map:GetTemplateID()
  local came = MainUI.MapAt ~= nil and (MainUI.MapAt ~= id or map:IsInstance() == 1)
  MainUI.MapAt = id
  if came then MainUI.TellArrival(map:IsInstance() == 1) end
end
function MainUI.TellArrival(instance)
  local maps = SGetMapSet()
  local map = maps:GetClientMap()
  if not map then return end
  local id = map:GetTemplateID()
  local seen = { Name = maps:GetMapName(id), Desc = maps:GetMapDesc(id), Instance = map:IsInstance(),
                 Lv = map:GetInstanceLv() }
  MainUI.MapFacts(map, seen)
  MainUI.Arrivals = MainUI.Arrivals or {}
  UiKit.Record(MainUI.Arrivals, seen)
  -- What the template tells heads the map's own words, which come last.
  if seen.Kind or seen.Parent ~= id then MainUI.AddChat(MainUI.MapFactsLine(seen, id)) end
  if instance then
    MainUI.AddChat(seen.Fights .. (seen.Fights == 1 and ' fight' or ' fights') .. ' inside; ' ..
      (seen.Roll == 1 and 'its spoils are rolled for' or 'no roll for its spoils'))
    -- An instance entered by the way its choice opens tells that way's words.
    seen.WayIn = maps:GetMapEnterDesc(id, 0)
    if seen.WayIn ~= '' then MainUI.AddChat('The way in: ' .. seen.WayIn) end
  end
  local line = seen.Name .. ': ' .. seen.Desc
  if instance then
    line = seen.Name .. ' (instance, level ' .. seen.Lv .. '): ' .. seen.Desc
  end
  MainUI.AddChat(line)
end
-- What the map's template tells of it beside its name: its kind of land, the map it lies off, the
-- fights of an instance, whether its spoils are rolled for and the activity it changes to.
MainUI.MapKinds = { [1] = 'town', [2] = 'wild land' }
function MainUI.MapFacts(map, seen)
  for cate, kind in pairs(MainUI.MapKinds) do
    if map:IsCate(cate) == 1 then seen.Kind = kind end
  end
  seen.Parent = map:GetParentTemplateId()
  seen.ParentName = SGetMapSet():GetMapName(seen.Parent)
  seen.Fights = map:GetCombatCnt()
  seen.Roll = map:CanRoll()
  seen.Activity = map:GetMapActivityId()
end
function MainUI.MapFactsLine(seen, id)
  local line = seen.Name .. ', ' .. (seen.Kind or 'land')
  if seen.Parent ~= id then line = line .. ' off the ' .. seen.ParentName end
  return line
end
UiKit.On('OnInstanceEvent', 'InstanceSel', function(index) MainUI.Instance.Sel = index end)
UiKit.On('OnInstanceEvent', 'InstanceChoiceClose', function()
  MainUI.Instance.Closed = MainUI.Instance.Closed + 1
  MainUI.Instance.Choosing = nil
  UiKit.Show('mu_dialog', false)
  UiKit.Show('mu_dialog_level', false)
  UiKit.Show('mu_dialog_stars', false)
  UiKit.Show('mu_dialog_mode', false)
end)
function MainUI.OnInstanceEnter(group)
  local chooser = SGetLocalPlayer():GetInstanceChoicer()
  chooser:SelInstance(0)
  local idx, lv = chooser:GetCurSelIdx(), chooser:GetCurSelLv()
  local map = SGetMapSet():GetInstanceGroupMapSubId(group, idx)
  MainUI.Instance.Code = chooser:CanEnter(group, idx, lv)
  if MainUI.Instance.Code == 0 and chooser:GetEnterTimesLimit(map, lv) > 0 and
      chooser:GetAvalbleTimes(map, lv) < 1 then
    -- The day's entries are spent: the offer stays, for the player to put away.
    MainUI.Instance.NoEntriesLeft = (MainUI.Instance.NoEntriesLeft or 0) + 1
    MainUI.AddChat('No entries of ' .. SGetMapSet():GetInstanceGroupName(group) .. ' left today')
    return
  end
  if MainUI.Instance.Code == 0 then
    MainUI.Instance.Asked = group
    MainUI.Instance.Coming = true
    chooser:ReqEnterInstance(group, idx, lv)
  elseif lv == 1 then
    -- The offer stays for another level.
    MainUI.Instance.HeroRefused = (MainUI.Instance.HeroRefused or 0) + 1
    MainUI.AddChat('The hero level opens once the normal level is cleared')
    return
  else
    MainUI.AddChat('The way into the instance is closed')
  end
  chooser:Close()
end
-- The server's record of an instance level: the entry counted.
G_MapMgr = G_MapMgr or {}
function G_MapMgr:ProcessSync(map, level)
  MainUI.Instance.Synced = { Map = map, Level = level }
  -- The level's record follows the role into the instance it asked for.
  if MainUI.Instance.Coming then
    MainUI.Instance.Coming = nil
    MainUI.Instance.Inside = true
    MainUI.TellArrival(true)
  end
  MainUI.Instance.Entered = SGetLocalPlayer():GetInstanceChoicer():HasEntered(map, level) == 1
end
-- Inside the hollow the map's tap offers the way out instead: Accept abandons the instance, and
-- the server takes the role back to the glade; Later stays.
function MainUI.OfferLeave()
  MainUI.Instance.LeaveOffered = true
  UiKit.SetText('mu_dialog_text', 'Leave the hollow for the glade?', 12)
  MainUI.OpenDialogPanel()
  MainUI.DialogFigure(nil)
  MainUI.ShowInstanceLevel(0, false)
  MainUI.ShowStarReward(nil)
  UiKit.Show('mu_dialog_mode', false)
end
function MainUI.OnLeaveAnswer(yes)
  MainUI.Instance.LeaveOffered = nil
  UiKit.Show('mu_dialog', false)
  if not yes then
    MainUI.Instance.Stayed = (MainUI.Instance.Stayed or 0) + 1
    return
  end
  MainUI.Instance.Leaving = true
  SGetLocalPlayer():GetInstanceChoicer():ReqAbandon()
end
-- The server opening the hollow to the role again tells it is out on the glade; the map's tap
-- offers the hollow again.
function MainUI.LeftInstance()
  if not MainUI.Instance.Leaving then return end
  MainUI.Instance.Leaving, MainUI.Instance.Inside, MainUI.Instance.Entered = nil, nil, nil
  MainUI.Instance.Left = (MainUI.Instance.Left or 0) + 1
  MainUI.TellArrival(false)
  MainUI.PilgrimsBack()
end
function MainUI.OnDialogYes()
  if MainUI.Instance.LeaveOffered then return MainUI.OnLeaveAnswer(true) end
  if MainUI.Instance.Choosing then return MainUI.OnInstanceEnter(MainUI.Instance.Choosing) end
  local d = MainUI.Dialog
  if d and d.Movie then return MainUI.OnMovieAnswer() end
  UiKit.Show('mu_dialog', false)
  if not d then return end
  if d.Reward then return MainUI.TakeTaskReward(d.Id) end
  MainUI.TaskAsked = d.Id
  MainUI.TaskTexts = MainUI.TaskTexts or {}
  MainUI.TaskTexts[d.Id] = d.Text
  SGetLocalPlayer():GetTask():ReqRcvTask(d.Id)
end
function MainUI.OnDialogNo()
  if MainUI.Instance.LeaveOffered then return MainUI.OnLeaveAnswer(false) end
  -- A film waits on its question and cannot be put off: Later lets it play on as the answer does.
  local d = MainUI.Dialog
  if d and d.Movie and not MainUI.Instance.Choosing then return MainUI.OnMovieAnswer() end
  if MainUI.Instance.Choosing then
    MainUI.Instance.Later = MainUI.Instance.Choosing
    SGetLocalPlayer():GetInstanceChoicer():Close()
  elseif d and not d.Reward and MainUI.TaskGivers[d.Id] then
    -- A task offer put off: the server hears it is not taken now; the tracker's next tap takes it
    -- at its giver's.
    MainUI.TaskPutOff = d.Id
    MainUI.OffersPutOff = (MainUI.OffersPutOff or '') .. d.Id
    SGetLocalPlayer():GetTask():CancelRcv(d.Id)
  end
  UiKit.Show('mu_dialog', false)
end
-- The task tracker: the tasks the player holds, less one that is leaving (the task module tells
-- of a task's removal while it still holds it).
function MainUI.RefreshTasks(leaving)
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local task = p and p:GetTask()
  if not task then return end
  local ids = {}
  task:RestartIterTask()
  for _ = 1, 64 do
    local id = task:IterTask()
    if not id or id == 0 then break end
    if id ~= leaving then ids[#ids + 1] = id end
  end
  MainUI.Tasks = ids
  -- The branch is named by the first task's series (its group in the task table).
  local series = #ids > 0 and SGetTaskMgr():GetTaskSeriesName(SGetCfgAsTab('task'):GetInt(ids[1] - 1, 18)) or ''
  MainUI.FillTaskTree(ids, series)
  MainUI.ShowTaskText()
end
-- The tracker's text: the goal of the task picked in the tree, else of the first task held; none
-- while the tree's branch is folded.
function MainUI.ShowTaskText()
  local ids, fold = MainUI.Tasks or {}, MainUI.TaskFold
  local id = MainUI.TaskHeld(fold.Picked) and fold.Picked or ids[1]
  local goal = id and not fold.Folded and MainUI.TaskDescs[id] and MainUI.TaskGoal(id)
  local text = fold.Folded and '' or goal and goal.Text or id and MainUI.TaskTexts and MainUI.TaskTexts[id] or ''
  -- Folded or opened, a row in or out: the rows shown change, and with them the text's room.
  if MainUI.FitTaskTree then MainUI.FitTaskTree() end
  UiKit.FitLines('mu_task_text2', text, 11, nil, nil, 8)
end
-- What a task asks and gives, in the task module's descriptions: the items to bring (template,
-- count, what to do) and the reward's items (template and count).
MainUI.TaskDescs = { [1] = { Obj = '2,1,0,1/3/Bring/1', Rwd = '1,1,0,1,2' } }
function MainUI.TaskGoal(id)
  local d, tasks = MainUI.TaskDescs[id], SGetTaskMgr()
  if not d or not tasks then return nil end
  if d.Talk then return MainUI.TaskTalk(id) end
  local obj = tasks:ObjDescToItemCount(d.Obj)
  local goal = { Desc = obj.Desc, Count = obj.Count, Item = obj.Item and obj.Item:GetName() or '' }
  local rwd = tasks:RwdDescToItem(d.Rwd)
  goal.Reward = rwd and rwd:GetName() or ''
  goal.RewardCount = rwd and rwd:GetItemCount() or 0
  goal.Text = goal.Desc .. ' ' .. goal.Item .. ' x' .. goal.Count .. '\nGain ' .. goal.Reward .. ' x' .. goal.RewardCount
  MainUI.TaskGoalShown = goal
  return goal
end
-- The Guide's errand asks for a talk (the task module's talk description: with whom, what to do);
-- the server counts the talk in the task's first parameter, and the tracker marks it finished.
MainUI.TaskDescs[5] = { Talk = '10/Tell the Herbalist' }
function MainUI.TaskTalk(id)
  local d, tasks, p = MainUI.TaskDescs[id], SGetTaskMgr(), SGetLocalPlayer()
  local talk = tasks:SObjDescToDlgNpc(d.Talk)
  local task = p and p:GetTask()
  local q = task and task:GetProcTaskQuery(id)
  local goal = { With = talk.TmplateId, Desc = talk.Desc, Count = task and task:GetProcTaskParam(id, 0) or 0,
                 Finished = q ~= nil and q:GetTaskFinished() == 1 }
  -- The tracker has three lines, two of them the talk's as it wraps: the way back fits the third.
  goal.Text = goal.Desc .. ' ' .. goal.Count .. '/1' .. (goal.Finished and '\nTo the Guide' or '')
  MainUI.TaskTalkShown = goal
  -- The task keeps where its tracker's tap leads (auto-find kind 3, a character by his template):
  -- to the one its talk is with, once done back to its giver.
  if q then q:SetAutoFindInfo(3, goal.Finished and MainUI.TaskGivers[id] or goal.With) end
  return goal
end
-- The character a task's tracker leads to, as the task keeps it; nil when it keeps none.
function MainUI.TaskFindTarget(id)
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local task = p and p:GetTask()
  local q = task and task:GetProcTaskQuery(id)
  if not q then return nil end
  local found, kind, target = q:GetAutoFindInfo(0, 0)
  return found == 1 and kind == 3 and target or nil
end
MainUI.TaskPaths = MainUI.TaskPaths or {}
TaskEnv = TaskEnv or {}
function TaskEnv.OnPathChg(id)
  local ways = MainUI.TaskPaths[id] or {}
  ways[#ways + 1] = MainUI.TaskFindTarget(id)
  MainUI.TaskPaths[id] = ways
end
-- Who gives each task (a character template), where its hand-in goes.
MainUI.TaskGivers = { [1] = 5, [5] = 5 }
MainUI.TaskWalks = MainUI.TaskWalks or {}
-- A walk's start may answer 0 with the walk still under way (a route is tried again each step):
-- its end tells, not its answer. One that receives or rewards the task does so on its arrival.
local function WalkForTask(id, to, reward, receive)
  if not G_PlayerCtrl or not to then return end
  if reward then
    G_PlayerCtrl:AutoRwdTask(to, id)
  elseif receive then
    G_PlayerCtrl:AutoRecvTask(to, id)
  else
    G_PlayerCtrl:AutoFindNpc(to)
  end
  UiKit.Record(MainUI.TaskWalks, { Task = id, To = to, Reward = reward, Receive = receive })
end
-- A tap on the tracker's text walks the role on the task it tells of: to the one its talk is with
-- while the talk is to come, back to its giver with the reward asked once it is done, else to the
-- one who gave it, where an offer of his put off is taken.
function MainUI.OnTaskTextTap()
  local ids, fold = MainUI.Tasks or {}, MainUI.TaskFold
  local id = MainUI.TaskHeld(fold.Picked) and fold.Picked or ids[1]
  if not id or fold.Folded then return end
  local offer = MainUI.TaskPutOff
  if offer and not MainUI.TaskHeld(offer) and MainUI.TaskGivers[offer] == MainUI.TaskGivers[id] then
    return WalkForTask(offer, MainUI.TaskGivers[offer], false, true)
  end
  local talk = MainUI.TaskDescs[id] and MainUI.TaskDescs[id].Talk and MainUI.TaskTalk(id)
  local way = MainUI.TaskFindTarget(id)
  if talk and not talk.Finished then return WalkForTask(id, way or talk.With) end
  WalkForTask(id, way or MainUI.TaskGivers[id], talk ~= nil)
end
TaskEnv = TaskEnv or {}
-- The server counted a task's step: a talk counted finishes the task, and one whose hand-in walks
-- by itself (its auto-run mask and flags) takes the role back to its giver.
function TaskEnv.OnUpdate(id, index)
  local d, p = MainUI.TaskDescs[id], SGetLocalPlayer()
  local task = p and p:GetTask()
  local q = task and task:GetProcTaskQuery(id)
  if d and d.Talk and q and q:GetTaskFinished() == 0 and task:GetProcTaskParam(id, 0) >= 1 then
    q:SetTaskFinished()
    MainUI.TaskFinished = id
    local tasks = SGetTaskMgr()
    if tasks:NeedRwdAutorun(id) == 1 and tasks:GetRwdGuideAutoRun(id) == 1 then
      WalkForTask(id, MainUI.TaskGivers[id], true)
    end
  end
  MainUI.ShowTaskText()
end
-- A timed task's row in the tree tells its time: the seconds left of the limit its timer
-- description gives while the server's timer runs (a tick a second), then whether it was met in
-- time or failed.
MainUI.TaskTimers = { [6] = '60,1,Ring the bell' }
MainUI.TaskTimes = MainUI.TaskTimes or {}
function MainUI.TaskTimeText(id)
  local p, tasks = SGetLocalPlayer(), SGetTaskMgr()
  local q = p and p:GetTask():GetProcTaskQuery(id)
  local desc = MainUI.TaskTimers[id] and tasks and tasks:ObjDescToTimer(MainUI.TaskTimers[id])
  if not q or not desc then return nil end
  local t = MainUI.TaskTimes[id] or { Ticks = 0 }
  MainUI.TaskTimes[id] = t
  if q:IsTimeCondFinish(0) == 1 then
    t.Met = 1
    return 'Task ' .. id .. ': in time', false
  end
  if q:IsTimeCondFailed(0) == 1 then
    t.Failed = 1
    return 'Task ' .. id .. ': too late', false
  end
  if q:IsTimerStart(0) ~= 1 then return nil end
  local left = math.max(0, desc.TimeLimit - q:GetPassedTime(0))
  t.Started, t.Limit, t.Left = 1, desc.TimeLimit, left
  t.FirstLeft = t.FirstLeft or left
  return 'Task ' .. id .. ': ' .. desc.Desc .. ', ' .. left .. ' s', true
end
function MainUI.ShowTaskTime(id)
  local text, running = MainUI.TaskTimeText(id)
  local tree = MainUI.TaskTree()
  local row = text and tree and tree:findFirstItemWithID(id)
  if row then
    row:setAnsiText(text)
    tree:invalidate()
    MainUI.TaskTimes[id].Shown = text
  end
  return running
end
-- The tracker's clock: each timed task held shown anew; it stops once none runs.
function MainUI.OnTaskClock()
  local running = false
  for id in pairs(MainUI.TaskTimers) do
    if MainUI.TaskHeld(id) and MainUI.ShowTaskTime(id) then
      running = true
      MainUI.TaskTimes[id].Ticks = MainUI.TaskTimes[id].Ticks + 1
    end
  end
  local w = UiKit.Win('mu_task')
  if w and not running then w:removeTimer(1) end
end
local OnUpdateUntimed = TaskEnv.OnUpdate
function TaskEnv.OnUpdate(id, index)
  OnUpdateUntimed(id, index)
  if not MainUI.TaskTimers[id] or index ~= 0 then return end
  local w = UiKit.Win('mu_task')
  if MainUI.ShowTaskTime(id) and w and not w:isTimerPresent(1) then w:setTimer(1, 1) end
end
-- A task received at its giver's plays no film first: the request goes at once.
function TaskEnv.GetRecvTaskDlgID(id) return 0 end
function TaskEnv:ReqRecvTask(id)
  MainUI.TaskReceived = id
  MainUI.TaskPutOff = nil
  SGetLocalPlayer():GetTask():ReqRcvTask(id)
end
-- The hand-in opens no film first: its reward is offered in the dialogue, whose Accept asks the
-- server for it.
function TaskEnv.GetRwdTaskDlgID(id) return 0 end
UiKit.On('OnTaskEvent', 'OnRwdDlg', function(id)
  local names = SGetCfgAsTab('task')
  local name = names and names:GetStr(id - 1, 1) or ''
  MainUI.RewardOffered = id
  MainUI.ShowDialog(id, name .. ': well done. Take your reward.')
  MainUI.Dialog.Reward = true
end)
function MainUI.TakeTaskReward(id)
  MainUI.RewardTaken = id
  SGetLocalPlayer():GetTask():ReqResTaskRwd(id, 0)
end
-- The task tree: the map's branch, open, with a row for each task held.
function MainUI.TaskTree()
  local w = UiKit.Win('mu_task_tree')
  return w and tolua.cast(w, 'ZGUI::STree')
end
-- What the player did to the tree (the branch folded, the task picked) outlives its refills. A
-- picked task that leaves is picked again when it comes back, as the server's list sent again at
-- an entry takes every task away and brings it back.
MainUI.TaskFold = MainUI.TaskFold or { Folded = false, Picked = nil, Opened = 0, Closed = 0, Picks = 0 }
-- Where a task stands among those held, or nil.
function MainUI.TaskAt(id)
  for i, held in ipairs(MainUI.Tasks or {}) do
    if held == id then return i end
  end
end
function MainUI.TaskHeld(id) return MainUI.TaskAt(id) ~= nil end
-- How the tree changed: its rows put in and taken out one by one, and its refills.
MainUI.TaskRows = MainUI.TaskRows or { Inserted = 0, Removed = 0, Refills = 0, In = {}, Out = {} }
-- The tracker's colours: a series in the gold of the interface's titles, its tasks in the light
-- grey of its text (no hue, 91 % light).
function MainUI.TaskColour(kind)
  local c = MainUI.TaskColours
  if not c then
    c = { Series = ZGUI.colour(0.88, 0.691, 0.19, 1), Task = ZGUI.colour() }
    c.Task:setHSL(0, 0, 0.91)
    MainUI.TaskColours = c
  end
  return c[kind]
end
function MainUI.FillTaskTree(ids, series)
  local tree = MainUI.TaskTree()
  if not tree then return end
  local fold = MainUI.TaskFold
  -- The refill's own selection changes are not the player's picks.
  fold.Filling = true
  MainUI.TaskBranch = nil
  MainUI.TaskRows.Refills = MainUI.TaskRows.Refills + 1
  tree:resetList()
  local map = ZGUI.CreateSTreeItem(#ids == 0 and 'No task' or series ~= '' and series or 'Tasks', 1000)
  map:setTextColours(MainUI.TaskColour('Series'))
  map:SetFontSize(13)
  map:setCanSelect(false)
  if not fold.Folded then map:Open() end
  -- A branch takes rows once it stands in the tree.
  tree:addItem(map)
  MainUI.TaskBranch = map
  for _, id in ipairs(ids) do
    local row = ZGUI.CreateSTreeItem('Task ' .. id, id)
    row:setTextColours(MainUI.TaskColour('Task'))
    row:SetFontSize(12)
    map:addItem(row)
  end
  -- The task picked before is found again among the new rows by its number.
  local held = false
  for _, id in ipairs(ids) do held = held or id == fold.Picked end
  local picked = held and tree:findFirstItemWithID(fold.Picked)
  if picked then
    if fold.Folded then picked:setSelected(true) else tree:setItemSelectState(picked, true) end
  end
  fold.Filling = nil
end
-- The tree places its branch's button when it draws the branch: until then a tap finds none.
-- A tree filled anew tells the timed tasks' times on their rows at once.
local FillTaskTreeUntimed = MainUI.FillTaskTree
function MainUI.FillTaskTree(...)
  FillTaskTreeUntimed(...)
  for id in pairs(MainUI.TaskTimers) do
    if MainUI.TaskHeld(id) then MainUI.ShowTaskTime(id) end
  end
  MainUI.FitTaskTree()
end
-- The tracker shows whole rows: more rows than its place holds, and the tree keeps only the height
-- of those that fit in it whole, so that the next one shows no top of a line at its foot. It shows
-- the branch and its first task at least: a place too low for both (a wide, low screen) takes the
-- room from the text under it. The rows' ends are the tree's own, found by its hit test with the
-- tree stretched over all of them.
function MainUI.FitTaskTree()
  local tree, text = MainUI.TaskTree(), UiKit.Win('mu_task_text2')
  if not tree or not text then return end
  local fit = MainUI.TaskTreeFit
  if not fit then
    local h, y, th = tree:getHeight(), text:getYPosition(), text:getHeight()
    fit = { Scale = h.scale, Offset = h.offset, TextY = { y.scale, y.offset }, TextH = { th.scale, th.offset } }
    MainUI.TaskTreeFit = fit
  end
  tree:setHeight(fit.Scale, fit.Offset)
  text:setYPosition(fit.TextY[1], fit.TextY[2])
  text:setHeight(fit.TextH[1], fit.TextH[2])
  local place, total = tree:getPixelSize().height, tree:getTotalItemsHeight()
  if total <= place then return end
  tree:setHeight(0, math.ceil(total) + 1)
  local x, ends, last = tree:getPixelSize().width / 2, {}, nil
  for y = 0, math.ceil(total) do
    local item = y < total and tree:getItemAtPoint(ZGUI.Vector2(x, y)) or nil
    local id = item and item:getID()
    if id ~= last then
      if last then ends[#ends + 1] = y end
      last = id
    end
  end
  local whole = 0
  for _, e in ipairs(ends) do
    if e <= place then whole = e end
  end
  local least = ends[2] or ends[1] or 0
  local taken = math.max(0, least - whole)
  if taken > 0 then
    whole = least
    text:setYPosition(fit.TextY[1], fit.TextY[2] + taken)
    text:setHeight(fit.TextH[1], fit.TextH[2] - taken)
  end
  -- The tree's top may lie off a whole pixel and the next row's letters snap to whole pixels: a
  -- foot off a whole pixel showed their tops as dots, so it ends on the whole pixel above.
  local top = tree:getUnclippedOuterRect().top
  whole = math.floor(top + whole) - top
  tree:setHeight(fit.Scale, fit.Offset - (place - whole))
end
function MainUI.TaskBranchDrawn()
  local branch = MainUI.TaskBranch
  return branch ~= nil and branch:getButtonLocation():getWidth() > 0
end
-- A tap on a task's row picks it: the tracker tells its goal; a tap below the rows lets it go.
function MainUI.OnTaskTreePick(args)
  local e = args and tolua.cast(args, 'const ZGUI::TreeEventArgs')
  local fold = MainUI.TaskFold
  if fold.Filling or not e then return end
  local item = e.treeItem
  if item and not item:isSelected() then return end
  fold.Picked = item and item:getID() or nil
  if item then fold.Picks = fold.Picks + 1 end
  MainUI.GuideTo(fold.Picked)
  MainUI.ShowTaskText()
end
-- A task picked in the tracker shows the way to its place (a revive position of its map) by the
-- guide arrow at the role's feet, while the role stands on that map; the arrow goes by itself
-- once the role comes there, and folding the tracker or letting the pick go puts it away.
MainUI.TaskPlaces = { [1] = { Map = 1, Pos = 5 } }
MainUI.GuideArrow = MainUI.GuideArrow or { Shown = 0, Refused = 0, Stopped = 0 }
function MainUI.GuideTo(id)
  local place = id and MainUI.TaskPlaces[id]
  if not place then return MainUI.GuideOff() end
  if not G_PlayerCtrl then return end
  local g = MainUI.GuideArrow
  if G_PlayerCtrl:AutoGuide(place.Map, place.Pos) == 1 then g.Shown = g.Shown + 1 else g.Refused = g.Refused + 1 end
end
function MainUI.GuideOff()
  if not G_PlayerCtrl then return end
  G_PlayerCtrl:StopGuide()
  MainUI.GuideArrow.Stopped = MainUI.GuideArrow.Stopped + 1
end
-- The tracker's Guide button asks local control for the game's next hint (StepGame, which calls
-- TaskEnv:Guide): a talk with the Guide, asked by his kind (his template), wherever on his round
-- he walks.
MainUI.GuideSteps = MainUI.GuideSteps or { Taps = 0, Hints = 0, Talks = 0 }
MainUI.GuideTemplate = 5
function MainUI.OnGuideStep()
  if not G_PlayerCtrl then return end
  MainUI.GuideSteps.Taps = MainUI.GuideSteps.Taps + 1
  G_PlayerCtrl:StepGame()
end
TaskEnv = TaskEnv or {}
function TaskEnv:Guide()
  local g = MainUI.GuideSteps
  g.Hints = g.Hints + 1
  g.Self = self == TaskEnv
  G_PlayerCtrl:DialogNpcByTmplteId(MainUI.GuideTemplate)
  g.Talks = g.Talks + 1
end
-- The branch's button folds the tasks away, the tracker's text with them, and opens them again.
function MainUI.OnTaskTreeClosed()
  MainUI.GuideOff()
  MainUI.TaskFold.Folded = true
  MainUI.TaskFold.Closed = MainUI.TaskFold.Closed + 1
  MainUI.ShowTaskText()
end
function MainUI.OnTaskTreeOpened()
  MainUI.TaskFold.Folded = false
  MainUI.TaskFold.Opened = MainUI.TaskFold.Opened + 1
  MainUI.ShowTaskText()
end
-- A tap on the branch's name folds or opens it as its button does: the tree itself answers only
-- its button (at the press), so the branch turns itself over, which tells no one, and the tree is
-- drawn again.
function MainUI.OnTaskTreeTap(args)
  local e = args and tolua.cast(args, 'const ZGUI::TouchEventArgs')
  local tree, branch = MainUI.TaskTree(), MainUI.TaskBranch
  if not e or not tree or not branch then return end
  local at = ZGUI.CoordConverter:screenToWindow(tree, e.position)
  local item = tree:getItemAtPoint(at)
  if not item or item:getID() ~= branch:getID() or branch:getButtonLocation():isPointInRect(at) then return end
  branch:toggleIsOpen()
  tree:invalidate()
  MainUI.TaskFold.NameTaps = (MainUI.TaskFold.NameTaps or 0) + 1
  if branch:getIsOpen() then MainUI.OnTaskTreeOpened() else MainUI.OnTaskTreeClosed() end
end
-- A task the server adds or takes away changes the tree by its own row: the row goes in under the
-- branch or leaves it, and the branch, its name and the rest keep what the player did to them. The
-- entry's list sends each task away and back (reason 0), so a pick outlives it; another reason
-- lets the pick go with its task.
local function TaskSeries(id)
  local cfg, tasks = SGetCfgAsTab('task'), SGetTaskMgr()
  return cfg and tasks and tasks:GetTaskSeriesName(cfg:GetInt(id - 1, 18)) or ''
end
TaskEnv = TaskEnv or {}
function TaskEnv.OnAdd(id, fresh)
  local fold = MainUI.TaskFold
  MainUI.Tasks = MainUI.Tasks or {}
  if MainUI.TaskAt(id) then return end
  MainUI.Tasks[#MainUI.Tasks + 1] = id
  -- An errand just taken is picked: the tracker tells its step.
  if fresh == 1 and MainUI.TaskDescs[id] and MainUI.TaskDescs[id].Talk then
    fold.Picked = id
    MainUI.GuideTo(id)
  end
  -- A task new to the role chimes: the sound configured as audio 1, played at the role.
  if fresh == 1 and G_PlayerCtrl then
    G_PlayerCtrl:PlayAudio(1, 0, 0, 0, 0)
    MainUI.TaskChimes = (MainUI.TaskChimes or 0) + 1
  end
  -- The branch is looked up in the tree as it stands: a tree made anew holds no old branch.
  local tree = MainUI.TaskTree()
  local branch = tree and tree:FindTopItemWithID(1000)
  if not branch then return end
  if branch:getItemCount() == 0 then
    local series = TaskSeries(id)
    branch:setAnsiText(series ~= '' and series or 'Tasks')
  end
  local row = ZGUI.CreateSTreeItem('Task ' .. id, id)
  row:setTextColours(MainUI.TaskColour('Task'))
  row:SetFontSize(12)
  branch:addItem(row)
  if fold.Picked == id then
    fold.Filling = true
    if fold.Folded then row:setSelected(true) else tree:setItemSelectState(row, true) end
    fold.Filling = nil
  end
  tree:invalidate()
  local rows = MainUI.TaskRows
  rows.Inserted = rows.Inserted + 1
  -- A task new to the role (not the entry's list) notes the refills so far.
  if fresh == 1 then rows.In[id] = rows.Refills end
  MainUI.ShowTaskText()
end
-- A task handed in (reason 1) is told in the chat with how many more times it may be done today:
-- its done limit less the times done (GetLeftTimes), none for a task without a limit.
MainUI.TasksDone = MainUI.TasksDone or {}
function MainUI.TellTaskDone(id)
  local p = SGetLocalPlayer and SGetLocalPlayer()
  local task = p and p:GetTask()
  if not task then return end
  local names = SGetCfgAsTab('task')
  local max, left = task:GetTaskDoneMaxCnt(id), task:GetLeftTimes(id)
  local text = (names and names:GetStr(id - 1, 1) or ('Task ' .. id)) .. ' handed in' ..
    (max >= 0 and (': ' .. left .. ' of ' .. max .. ' left today') or '')
  MainUI.TasksDone[id] = { Max = max, Left = left, Text = text }
  MainUI.AddChat(text)
end
function TaskEnv.OnRmv(id, reason)
  local at = MainUI.TaskAt(id)
  if not at then return end
  if reason == 1 then MainUI.TellTaskDone(id) end
  table.remove(MainUI.Tasks, at)
  local fold = MainUI.TaskFold
  if reason ~= 0 and fold.Picked == id then fold.Picked = nil end
  local tree = MainUI.TaskTree()
  local branch = tree and tree:FindTopItemWithID(1000)
  local row = branch and tree:findFirstItemWithID(id)
  if row then
    fold.Filling = true
    branch:removeItem(row)
    fold.Filling = nil
    if branch:getItemCount() == 0 then branch:setAnsiText('No task') end
    tree:invalidate()
    local rows = MainUI.TaskRows
    rows.Removed = rows.Removed + 1
    if reason ~= 0 then rows.Out[id] = { Reason = reason, Refills = rows.Refills } end
  end
  MainUI.ShowTaskText()
end
-- The tracker's Give up: the task picked in the tree goes, else the newest task held; the server
-- takes it away.
function MainUI.OnTaskGiveUp()
  local ids, p = MainUI.Tasks or {}, SGetLocalPlayer()
  local id = MainUI.TaskFold.Picked or ids[#ids]
  if not id or not p then return end
  MainUI.TaskRows.GivenUp = id
  p:GetTask():ReqAbandonTask(id)
end
-- The tracker's Share offers the task picked in the tree, else the first task held, to the
-- role's team; the server hands it to the members.
function MainUI.OnTaskShare()
  local ids, p = MainUI.Tasks or {}, SGetLocalPlayer()
  local id = MainUI.TaskHeld(MainUI.TaskFold.Picked) and MainUI.TaskFold.Picked or ids[1]
  if not id or not p then return end
  if not MainUI.Team.Id or p:IsInTeam() ~= 1 then return MainUI.AddChat('You are in no team to share a task with') end
  MainUI.TaskShared = { Id = id, Team = MainUI.Team.Id }
  p:GetTask():ReqShrTask(id, MainUI.Team.Id)
end
DiagEnv = DiagEnv or {}
function DiagEnv.ShowFixDlg(npc, id, text, npcRef, options) MainUI.ShowDialog(id, text) end
-- A character's word in the task dialogue, its speaker a character template: told in the chat.
function DiagEnv.ShowSayDlg(speaker, text)
  local who = speaker > 0 and NpcSet:GetNpcName(speaker) or ''
  MainUI.TaskSay = { Speaker = speaker, Who = who, Text = text }
  MainUI.AddChat((who ~= '' and who .. ': ' or '') .. text)
end
UiKit.On('OnDialogEvent', 'OnClose', function()
  UiKit.Show('mu_dialog', false)
  -- The one talked to leaves the target frame.
  MainUI.Target = nil
  UiKit.Show('mu_target', false)
  MainUI.RefreshTasks()
end)
MainUI.SkillTaps = 0
for i = 1, 4 do
  MainUI['OnSkill' .. i] = function()
    MainUI.SkillTaps = MainUI.SkillTaps + 1
    MainUI.LastSkillSlot = i
    if MainUI.CastSkill then MainUI.CastSkill(i) end
  end
end
-- The settings: the switch mutes the sound, the slider sets the main volume (0 to 100).
function MainUI.OnSettings()
  MainUI.SettingsOpen = not MainUI.SettingsOpen
  local app = GameUI.SUIAppController:Instance()
  local w = UiKit.Win('mu_sound_switch')
  local switch = w and tolua.cast(w, 'ZGUI::SSwitchButton')
  if switch and MainUI.SettingsOpen then switch:SetSelected(app:IsMute() == 0) end
  local others = UiKit.Win('mu_others_switch')
  others = others and tolua.cast(others, 'ZGUI::SSwitchButton')
  if others and MainUI.SettingsOpen then others:SetSelected(NpcSet:GetVisibleForOtherPlayers() == 1) end
  MainUI.SetUpCamera()
  UiKit.Show('mu_settings', MainUI.SettingsOpen)
  -- Opened over what their title can be dragged onto (the self panel, the buttons at the left
  -- edge): drawn beneath them, the title was hidden there, though a press still reached it through
  -- the self panel.
  local panel = MainUI.SettingsOpen and UiKit.Win('mu_settings')
  if panel then panel:moveToFront() end
end
-- Moved by their title, the settings stay whole on the screen: dragged past an edge, their title
-- could no longer be reached to bring them back. Where the finger leaves them is kept as shares of
-- the screen (their area's scales, no pixels), so a display of another size shows them at the same
-- place, as the layout's own place is given.
function MainUI.KeepSettingsPlace(w, size)
  local rel = w:getArea():asRelative(size)
  -- Pixels turned into shares can put a panel stopped at an edge a hair past it.
  local function within(from, to)
    if from < 0 then return 0, to - from end
    if to > 1 then return from - (to - 1), 1 end
    return from, to
  end
  local left, right = within(rel.left, rel.right)
  local top, bottom = within(rel.top, rel.bottom)
  MainUI.SettingsPlace = { Left = left, Top = top, Right = right, Bottom = bottom }
  w:setArea(ZGUI.URect(ZGUI.UDim(left, 0), ZGUI.UDim(top, 0), ZGUI.UDim(right, 0), ZGUI.UDim(bottom, 0)))
end
function MainUI.OnSettingsMoved()
  local w = UiKit.Win('mu_settings')
  local screen = w and w:getParent()
  -- The moves made here raise this event again.
  if not screen or MainUI.SettingsPlacing then return end
  MainUI.SettingsPlacing = true
  local r, size = w:getUnclippedOuterRect(), screen:getPixelSize()
  local dx = math.max(0, -r.left) - math.max(0, math.min(r.right - size.width, r.left))
  local dy = math.max(0, -r.top) - math.max(0, math.min(r.bottom - size.height, r.top))
  if dx ~= 0 or dy ~= 0 then
    local at = w:getArea().min
    w:setPosition(ZGUI.UVector2(ZGUI.UDim(at.x.scale, at.x.offset + dx), ZGUI.UDim(at.y.scale, at.y.offset + dy)))
  end
  local kept, err = pcall(MainUI.KeepSettingsPlace, w, size)
  MainUI.SettingsPlacing = nil
  if not kept then error(err) end
end
-- The players' switch shows or hides the other players' characters (not the team's) here.
function MainUI.OnOthersSwitch()
  local w = UiKit.Win('mu_others_switch')
  if not w or not MainUI.SettingsOpen then return end
  local on = w:getProperty('Selected') == 'True' and 1 or 0
  if on == NpcSet:GetVisibleForOtherPlayers() then return end
  NpcSet:VisibleForAllPlayer(on)
  MainUI.OthersShown = NpcSet:GetVisibleForOtherPlayers()
  MainUI.OthersSwitched = (MainUI.OthersSwitched or 0) + 1
end
function MainUI.OnSoundSwitch()
  local w = UiKit.Win('mu_sound_switch')
  if not w or not MainUI.SettingsOpen then return end
  MainUI.SoundOn = w:getProperty('Selected') == 'True'
  GameUI.SUIAppController:Instance():SetMute(MainUI.SoundOn and 0 or 1)
end
function MainUI.OnVolume()
  local w = UiKit.Win('mu_volume')
  if not w then return end
  MainUI.Volume = math.floor((tonumber(w:getProperty('SliderCurrentValue')) or 0) * 100 + 0.5)
  GameUI.SUIAppController:Instance():SetMainVolume(MainUI.Volume)
end
-- The mail and sign-in panels share the dialogue's place: one at a time.
-- The panels that share the place left of the role: one at a time.
MainUI.Panels = { 'mu_mail', 'mu_signin', 'mu_assist', 'mu_ranks' }
function MainUI.ShowPanels()
  for _, name in ipairs(MainUI.Panels) do UiKit.Show(name, MainUI.Panel == name) end
  -- The panel opened covers what was raised over the interface before it (the help page).
  local open = MainUI.Panel and UiKit.Win(MainUI.Panel)
  if open then open:moveToFront() end
end
function MainUI.ShowPanel(name)
  MainUI.Panel = MainUI.Panel ~= name and name or nil
  MainUI.ShowPanels()
end
function MainUI.OnPanelClose() MainUI.ShowPanel(nil) end
-- The assistant: its table's shortcuts in their order, each row running its callback, a name the
-- table gives (looked up among the scripts' tables, never run as text).
function MainUI.OnAssistant()
  MainUI.ShowPanel('mu_assist')
  local cfg = SGetAssistantCfg()
  if not cfg or MainUI.Panel ~= 'mu_assist' then return end
  local rows = {}
  for row = 0, cfg:GetAssistantTotalNum() - 1 do rows[#rows + 1] = row end
  table.sort(rows, function(a, b) return cfg:GetAssistantOrder(a) < cfg:GetAssistantOrder(b) end)
  MainUI.Assist = {}
  for i = 1, 3 do
    local row = rows[i]
    local entry = row and { Name = cfg:GetAssistantName(row), Desc = cfg:GetAssistantDesc(row),
      When = cfg:GetAssistantCD(row), Callback = cfg:GetAssistantCallBack(row) }
    MainUI.Assist[i] = entry
    UiKit.Show('mu_assist_row' .. i, entry ~= nil)
    -- On one line, when it serves too: a line that wraps below the row is not drawn.
    if entry then
      UiKit.SetText('mu_assist_row' .. i .. '_text', entry.Name .. ': ' .. entry.Desc .. ' (' .. entry.When .. ')', 9,
        'FFFFFF', 'center')
    end
  end
end
function MainUI.RunAssist(i)
  local entry = MainUI.Assist and MainUI.Assist[i]
  if not entry then return end
  local fn = UiKit.Named(entry.Callback)
  MainUI.AssistRan = entry.Callback
  if type(fn) == 'function' then fn() end
end
for i = 1, 3 do MainUI['OnAssistRow' .. i] = function() MainUI.RunAssist(i) end end
-- The rankings from the rank tables: each list the ranking module offers, its labels and the
-- first label's columns, its reward; the score kinds of the point ranks.
function MainUI.OnRanks()
  MainUI.ShowPanel('mu_ranks')
  local mgr = RankMgr
  if not mgr or MainUI.Panel ~= 'mu_ranks' then return end
  local lines = {}
  MainUI.Ranks = { Lists = mgr:GetRkLsNum() }
  for i = 0, mgr:GetRkLsNum() - 1 do
    local list = mgr:GetRkLsID(i)
    local labels, cols = {}, {}
    for label = 0, mgr:GetRkLsLabelCnt(list) - 1 do labels[#labels + 1] = mgr:GetRkLsLabelDesc(list, label) end
    for c = 0, mgr:GetRkLsColCnt(list, 1) - 1 do
      cols[#cols + 1] = mgr:GetRkLsColDesc(list, 1, c) .. ' ' .. mgr:GetRkLsColWidth(list, 1, c) .. '%'
    end
    -- The list's reward: its gains id (column 9 of the rank list table) is a row of the rewards.
    local gains = SGetCfgAsTab('RankList'):GetInt(list - 1, 9)
    local rewards = SGetCfgAsTab('Rankwrd')
    local reward = rewards and gains >= 1 and gains <= rewards:GetRowNum() and rewards:GetStr(gains - 1, 1) or ''
    MainUI.Ranks[i + 1] = { Name = mgr:GetRkLsName(list), Labels = table.concat(labels, ', '),
      Cols = table.concat(cols, ', '), Reward = reward }
    lines[#lines + 1] = mgr:GetRkLsName(list) .. ' - ' .. mgr:GetRkLsDesc(list) .. '\nBy ' ..
      table.concat(labels, ', ') .. '\nColumns: ' .. table.concat(cols, ', ') .. '\nReward: ' .. reward
  end
  local kinds = SGetCfgAsTab('pointrank')
  MainUI.Ranks.Kinds = kinds and kinds:GetRowNum() or 0
  lines[#lines + 1] = 'Score kinds: ' .. MainUI.Ranks.Kinds
  MainUI.RanksText = table.concat(lines, '\n')
  UiKit.SetText('mu_ranks_text', MainUI.RanksText, 11)
  -- The first list's first page comes from the server under its first label.
  if mgr:GetRkLsNum() > 0 then mgr:ReqRkLs(mgr:GetRkLsID(0), 1) end
end
-- A page of a list's label: its rows as the ranking module set them, one line each under the rank
-- tables.
MainUI.RankPages = MainUI.RankPages or {}
UiKit.On('OnPlayerEvent', 'OnSearchRank', function(list, count, label)
  local mgr = RankMgr
  if not mgr then return end
  local rows = {}
  for i = 0, count - 1 do
    local row = mgr:GetRkLsRecord(list, i)
    local cells = {}
    for c = 0, mgr:GetRkLsColCnt(list, label) - 1 do cells[#cells + 1] = row and row:GetColInfo(c) or '' end
    rows[#rows + 1] = table.concat(cells, '  ')
  end
  MainUI.RankPages[list .. ':' .. label] = rows
  if MainUI.Panel == 'mu_ranks' and MainUI.RanksText and count > 0 then
    UiKit.SetText('mu_ranks_text', MainUI.RanksText .. '\n' .. table.concat(rows, '\n'), 11)
  end
end)
-- The ranks of the first instance group's instance at its normal level, by the page's Hollow
-- button: its first kill and its best time as the server keeps them. The ranking module holds a
-- record once told and answers a later tap from it.
function MainUI.OnHollowRanks()
  local mgr = RankMgr
  local map = SGetMapSet():GetInstacneGroupMapID(1)
  if not mgr or MainUI.Panel ~= 'mu_ranks' or not map or map == 0 then return end
  MainUI.HollowRanks = { Name = SGetMapSet():GetInstanceGroupName(1), Asked = ((MainUI.HollowRanks or {}).Asked or 0) + 1 }
  mgr:ReqFirstKill(map, 0)
  mgr:ReqInstTime(map, 0)
end
function MainUI.InstRankTeam(rec)
  local names = {}
  for i = 0, math.min(rec.MemNum, 5) - 1 do
    local p = rec:GetInfo(i)
    if p then names[#names + 1] = p.Name .. (p.IsCaptain ~= 0 and ' (leader)' or '') end
  end
  return table.concat(names, ', ')
end
function MainUI.ShowHollowRanks()
  local r = MainUI.HollowRanks
  if not r or MainUI.Panel ~= 'mu_ranks' then return end
  r.Text = r.Name .. '\nFirst cleared ' .. (r.First or '-') .. '\nBest time ' .. (r.Best or '-')
  UiKit.SetText('mu_ranks_text', r.Text, 11)
end
UiKit.On('OnPlayerEvent', 'OnFirstKill', function(rec)
  local r = MainUI.HollowRanks
  if not r or not rec then return end
  r.First = rec.FormatStr .. ' by ' .. MainUI.InstRankTeam(rec)
  MainUI.FirstKillsTold = (MainUI.FirstKillsTold or 0) + 1
  MainUI.ShowHollowRanks()
end)
UiKit.On('OnPlayerEvent', 'OnInstTime', function(rec)
  local r = MainUI.HollowRanks
  if not r or not rec then return end
  r.Best = string.format('%d:%02d', math.floor(rec.OpTime / 60), rec.OpTime % 60) .. ' by ' .. MainUI.InstRankTeam(rec)
  MainUI.InstTimesTold = (MainUI.InstTimesTold or 0) + 1
  MainUI.ShowHollowRanks()
end)
-- The mail: a note to the Guide written in the editor (Return starts a new line); what is in the
-- mailbox is told by the mail manager's events and counted in the panel's title.
function MainUI.OnMail()
  MainUI.MailHopping(false)
  MainUI.ShowPanel('mu_mail')
end
-- A new mail while the mail panel is shut: its button hops up and down until the panel opens.
MainUI.MailHop = MainUI.MailHop or { Started = 0, Stopped = 0 }
function MainUI.MailHopping(on)
  local b = UiKit.Win('mu_mail_button')
  local hop = MainUI.MailHop
  if not b or (hop.On or false) == on then return end
  hop.On = on
  if on then
    hop.HomeTop = b:getUnclippedOuterRect().top
    hop.Started = hop.Started + 1
    b:startAutoToAndFro(2)
  else
    hop.Stopped = hop.Stopped + 1
    b:stopAutoToAndFro()
  end
end
function MainUI.OnMailKeyboard() UiKit.Keyboard('mu_mail_body') end
function MainUI.OnMailClose()
  UiKit.HideKeyboard()
  MainUI.ShowPanel(nil)
end
MainUI.MailBox = MainUI.MailBox or { New = 0 }
UiKit.On('OnMailEvent', 'OnNewMail', function()
  MainUI.MailBox.New = MainUI.MailBox.New + 1
  if MainUI.Panel ~= 'mu_mail' then MainUI.MailHopping(true) end
end)
UiKit.On('OnMailEvent', 'OnMailList', function(page, count, total)
  MainUI.MailBox.Page, MainUI.MailBox.Count, MainUI.MailBox.Total = page, count, total
  -- The count in brackets and a size smaller than the bare heading's, so the title keeps to its
  -- line beside the Inbox button.
  UiKit.SetText('mu_mail_title', 'Mail to the Guide (' .. total .. ')', 12, 'E0B030')
end)
-- The sign-in calendar: today's month (the server's clock), the days signed marked. Sign claims
-- the day's login reward; the server's sign-in marks the day. Goal claims the first target's
-- reward.
MainUI.Signed = MainUI.Signed or {}
function MainUI.Calendar()
  local w = UiKit.Win('mu_calendar')
  return w and tolua.cast(w, 'ZGUI::SDate')
end
function MainUI.Now()
  local t = SSvrUnixTimeStamp()
  return t > 0 and t or SUnixTimeStamp()
end
function MainUI.OnSignInPanel()
  MainUI.ShowPanel('mu_signin')
  local calendar = MainUI.Calendar()
  if not calendar or MainUI.Panel ~= 'mu_signin' then return end
  local size = calendar:getPixelSize()
  calendar:setProperty('DayImgSize', string.format('w:%d h:%d', math.floor((size.width - 6) / 7),
    math.floor((size.height - 18) / 6)))
  calendar:SetCurTime(MainUI.Now())
  calendar:ClearAllMark()
  for _, t in ipairs(MainUI.Signed) do calendar:SetMarked(t) end
  MainUI.RefreshGoal()
  MainUI.RefreshVip()
  MainUI.RefreshActivities()
end
-- The calendar's activities by their tasks: the camp fire with its daily start from the activity
-- table, the harvest fair; each open or closed by its task's open-time rule as the page is shown.
MainUI.Activities = { { Task = 3, Activity = 1 }, { Task = 4 } }
function MainUI.RefreshActivities()
  local tasks, names = SGetTaskMgr(), SGetCfgAsTab('task')
  if not tasks or not names then return end
  local parts = {}
  -- The device's clock as the rules read it, for the check.
  MainUI.ActivityAt = string.format('%02d:%02d', tasks:GetCurDayHour(), tasks:GetCurMinitue())
  MainUI.ActivityStates = {}
  for _, a in ipairs(MainUI.Activities) do
    local state = { Open = tasks:IsTaskEnable(a.Task) == 1, Day = tasks:GetTaskDayState(a.Task),
      Name = names:GetStr(a.Task - 1, 1) }
    local text = state.Name
    if a.Activity then
      local start = tasks:GetActivityStartTime(a.Activity)
      state.Start = string.format('%02d:%02d', STaskTimeObj:GetHourByTimeStamp(start),
        STaskTimeObj:GetMinuteByTimeStamp(start))
      text = text .. ' from ' .. state.Start
    end
    MainUI.ActivityStates[a.Task] = state
    local joined = tasks:GetCurSignupTaskId() == a.Task
    parts[#parts + 1] = text .. (joined and ': joined' or state.Open and ': open' or ': closed')
  end
  MainUI.ActivityText = table.concat(parts, '   ')
  UiKit.SetText('mu_signin_activity', MainUI.ActivityText, 11)
end
-- A tap on the activities signs the role up to the first open one, another tap signs it off.
function MainUI.OnActivityTap()
  local tasks = SGetTaskMgr()
  if not tasks or not MainUI.ActivityStates then return end
  -- The clock of the states the first tap acted on, for the check.
  MainUI.ActivityTapAt = MainUI.ActivityTapAt or MainUI.ActivityAt
  if tasks:GetCurSignupTaskId() ~= 0 then return tasks:Signup(0, 0) end
  for _, a in ipairs(MainUI.Activities) do
    local state = MainUI.ActivityStates[a.Task]
    if state and state.Open then return tasks:Signup(a.Task, 0) end
  end
end
-- The activities the server switches on are the task module's to recommend: the calendar's may
-- be received (at the role's own level, as the task table has it).
TaskEnv = TaskEnv or {}
function TaskEnv.CanActivityRcv(id)
  for _, a in ipairs(MainUI.Activities) do
    if a.Task == id then return 1 end
  end
  return 0
end
-- The application entries the task module shows and hides: the recommended tasks' (entry 7) is the
-- Goals button; the first entry shown after the role came in is the one pointed out.
local RecommendedApp = 7
MainUI.Apps = MainUI.Apps or { Shown = {}, Adds = 0, Rmvs = 0, On = {}, Listed = 0 }
UiKit.On('OnAppEvent', 'Add', function(app, param)
  MainUI.Apps.Shown[app] = param
  MainUI.Apps.Adds = MainUI.Apps.Adds + 1
  if app == RecommendedApp then UiKit.Show('mu_app_tasks', true) end
end)
UiKit.On('OnAppEvent', 'Rmv', function(app)
  MainUI.Apps.Shown[app] = nil
  MainUI.Apps.Rmvs = MainUI.Apps.Rmvs + 1
  if app == RecommendedApp then UiKit.Show('mu_app_tasks', false) end
end)
UiKit.On('OnAppEvent', 'Guid', function(app) MainUI.Apps.Guided = app end)
UiKit.On('OnTaskEvent', 'OnRecommanded', function(...) MainUI.Apps.Activities = { ... } end)
UiKit.On('OnTaskEvent', 'OnActivityOn', function(id) MainUI.Apps.On[id] = true end)
UiKit.On('OnTaskEvent', 'OnActivityOff', function(id) MainUI.Apps.On[id] = nil end)
-- The Goals button lists the recommended tasks in the chat: each by name, what it is and the
-- level it is for.
function MainUI.OnRecommended()
  local tasks, names = SGetTaskMgr(), SGetCfgAsTab('task')
  if not tasks or not names then return end
  local list = {}
  tasks:RestartIterRecommand()
  local id = tasks:NextRecommand()
  while id ~= 0 do
    list[#list + 1] = id
    id = tasks:NextRecommand()
  end
  MainUI.Recommended = list
  MainUI.Apps.Listed = MainUI.Apps.Listed + 1
  if #list == 0 then return MainUI.AddChat('No task is recommended now') end
  for _, task in ipairs(list) do
    MainUI.AddChat('Recommended: ' .. names:GetStr(task - 1, 1) .. ', ' .. tasks:GetTaskSimpDesc(task) .. ' (level ' ..
                   tasks:GetTaskRecommandLv(task) .. ')')
  end
end
UiKit.On('OnPlayerEvent', 'ActivityChg', function()
  MainUI.SignupsSeen = (MainUI.SignupsSeen or '') .. SGetTaskMgr():GetCurSignupTaskId()
  MainUI.RefreshActivities()
end)
function MainUI.SignedIn(t)
  MainUI.Signed[#MainUI.Signed + 1] = t
  local calendar = MainUI.Calendar()
  if calendar then calendar:SetMarked(t) end
end
function MainUI.OnSignIn()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not me then return end
  MainUI.SignAsked = (MainUI.SignAsked or 0) + 1
  me:GetReward():ReqLoginReward()
end
UiKit.On('OnPlayerEvent', 'OnSignupSuc', function()
  local now = MainUI.Now()
  for _, t in ipairs(MainUI.Signed) do
    if math.floor(t / 86400) == math.floor(now / 86400) then return end
  end
  MainUI.SignedIn(now)
  MainUI.AddChat(MainUI.DayLine(now))
  MainUI.AddChat(MainUI.DatesLine())
end)
-- The activities' dates, told after the day signed: the day and time the camp fire's period began
-- (the activity table's start) and how long until today's start or since it passed; the harvest
-- fair's next 1 January, its weekday and the days until it.
MainUI.Months = { 'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
                  'November', 'December' }
function MainUI.Span(seconds)
  local h, m = math.floor(seconds / 3600), math.floor(seconds % 3600 / 60)
  return (h > 0 and (h .. ' h ') or '') .. m .. ' min'
end
function MainUI.DatesLine()
  local tasks, T = SGetTaskMgr(), STaskTimeObj
  local start = tasks:GetActivityStartTime(1)
  local fire = { Stamp = start, Weekday = T:GetWeekDayByTimeStamp(start), Day = T:GetDayByTimeStamp(start),
                 Month = T:GetMonthByTimeStamp(start), Year = T:GetYearByTimeStamp(start),
                 Hour = T:GetHourByTimeStamp(start), Minute = T:GetMinuteByTimeStamp(start),
                 Second = T:GetSecondByTimeStamp(start) }
  fire.Left = tasks:GetCurLeftTimeTo(fire.Hour, fire.Minute)
  -- The fair is today on 1 January, else on the next one.
  local today = tasks:GetCurMonth() == 1 and tasks:GetCurDay() == 1
  local year = tasks:GetCurYear() + (today and 0 or 1)
  local stamp = T:GetTimeStampByDateTime(year, 1, 1, 0, 0, 0)
  local fair = { Stamp = stamp, Year = T:GetYearByTimeStamp(stamp), Weekday = T:GetWeekDayByTimeStamp(stamp),
                 Days = T:GetDeltaDate(year, 1, 1) }
  MainUI.Dates = { Fire = fire, Fair = fair, Now = SUnixTimeStamp() }
  local at = string.format('%s %d %s %02d:%02d:%02d', MainUI.Weekdays[fire.Weekday] or '', fire.Day,
    MainUI.Months[fire.Month] or '', fire.Hour, fire.Minute, fire.Second)
  local left = fire.Left >= 0 and ('in ' .. MainUI.Span(fire.Left)) or ('burning ' .. MainUI.Span(-fire.Left))
  local on = (MainUI.Weekdays[fair.Weekday] or '') .. ' 1 January ' .. fair.Year
  return 'The camp fire from ' .. at .. ', ' .. left .. '; the harvest fair on ' .. on ..
    (fair.Days == 0 and ', today' or (', in ' .. fair.Days .. ' day' .. (fair.Days == 1 and '' or 's')))
end
-- The day signed, told in the chat box: the weekday and time, how long until the camp fire
-- burns (its daily start from the activity table), and whether it is the harvest fair's day
-- (1 January, every year).
MainUI.Weekdays = { [0] = 'Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday' }
function MainUI.DayLine(now)
  local tasks = SGetTaskMgr()
  local start = tasks:GetActivityStartTime(1)
  local at = STaskTimeObj:GetHourByTimeStamp(start) * 3600 + STaskTimeObj:GetMinuteByTimeStamp(start) * 60
  local wait = (at - tasks:GetCurDayHour() * 3600 - tasks:GetCurMinitue() * 60) % 86400
  local day = { Weekday = MainUI.Weekdays[SGetWeakday()], Time = STimeToTimeStr(now),
                Wait = STimeIntrvalToStr(wait), Fair = SChkInMonthDayRange(1, 1, 1, 1) }
  MainUI.Day = day
  return 'Signed in on ' .. (day.Weekday or '') .. ', ' .. day.Time .. '. The camp fire ' ..
    (day.Wait ~= '' and ('burns in ' .. day.Wait) or 'burns now') ..
    (day.Fair and '; the harvest fair is today.' or '; the harvest fair comes on 1 January.')
end
function MainUI.RefreshGoal()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local taken = me and me:GetReward():ChkHasRcvedTargetReward(1) == 1
  UiKit.SetText('mu_signin_goal_text', taken and 'Taken' or 'Goal', 14, 'FFFFFF', 'center')
end
function MainUI.OnGoal()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not me then return end
  MainUI.GoalAsked = 1
  me:GetReward():ReqRcvTargetReward(1)
end
-- The gift of the role's VIP level (its character's VIP value): offered while not taken, then
-- told taken and no longer tappable; no button below the first level.
function MainUI.RefreshVip()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local level = me and me:GetVipLv() or 0
  local state = level > 0 and me:GetIBProvider():GetVipGiftState(level) or 0
  MainUI.Vip = { Level = level, State = state, Text = state == 2 and 'Taken' or ('VIP ' .. level) }
  UiKit.Show('mu_signin_vip', state > 0)
  local button = UiKit.Win('mu_signin_vip')
  if button then button:setEnabled(state == 1) end
  UiKit.SetText('mu_signin_vip_text', MainUI.Vip.Text, 13, 'FFFFFF', 'center')
end
function MainUI.OnVipGift()
  local vip = MainUI.Vip
  if not vip or vip.State ~= 1 then return end
  MainUI.VipAsked = (MainUI.VipAsked or 0) + 1
  SGetLocalPlayer():GetIBProvider():ReqVipGift(vip.Level)
end
UiKit.On('OnPlayerEvent', 'VIPGiftChged', function() MainUI.RefreshVip() end)
UiKit.On('OnPlayerEvent', 'VipNpcHeadChged', function() MainUI.RefreshVip() end)
-- The camera's turning speed: three choices in the settings' list, the chosen one handed to the
-- application as the pointer's sensitivity.
-- The camera speeds the settings offer, named with their values in the game's UI settings; read
-- once through the configuration helpers (the manager keeps what they read).
function MainUI.LoadCameraSpeeds()
  if MainUI.CameraSpeeds then return end
  local make = SCreateAutoDelIniCfgCreator('./settings/ui/cameraspeed.ini')
  if not make then return end
  make:BeginDecSection('CameraSpeed')
  for i = 0, 2 do
    make:DecKeyStr('Name' .. i, 16)
    make:DecKeyInt('Speed' .. i)
  end
  make:EndDecSection()
  local ini = make:DoCreate()
  if not ini then return end
  local speeds = {}
  for i = 0, 2 do
    local speed = ini:GetInt(0, 2 * i + 1)
    if speed > 0 then speeds[#speeds + 1] = { ini:GetStr(0, 2 * i), speed } end
  end
  MainUI.CameraSpeeds = speeds
end
function MainUI.CameraCombo()
  local w = UiKit.Win('mu_camera')
  return w and tolua.cast(w, 'ZGUI::SComboBox')
end
-- The camera speed is the player's own choice: kept in the user's settings file, so that the next
-- start turns the camera as the last one did.
function MainUI.UserConfigs()
  local cfg = GameUI.SUIGameConfigs:GetUserConfigs()
  -- Read once: a load that found no file would empty what was set since.
  if not MainUI.UserConfigsRead then
    cfg:Load('interface')
    MainUI.UserConfigsRead = true
  end
  return cfg
end
function MainUI.RestoreCameraSpeed()
  if MainUI.Sensitivity then return end
  local saved = MainUI.UserConfigs():GetUInt('Camera', 'Speed', 0)
  if saved == 0 then return end
  MainUI.Sensitivity = saved
  GameUI.SUIAppController:Instance():SetMouseSensitivity(saved)
end
function MainUI.SetUpCamera()
  local combo = MainUI.CameraCombo()
  if not combo or combo:getItemCount() > 0 then return end
  MainUI.RestoreCameraSpeed()
  MainUI.LoadCameraSpeeds()
  for _, s in ipairs(MainUI.CameraSpeeds or {}) do combo:addItem(UiKit.ComboRow(s[1], s[2])) end
  combo:SetItemSelectStateByID(MainUI.Sensitivity or 50, true)
end
function MainUI.OnCameraOpen()
  local combo = MainUI.CameraCombo()
  if combo then combo:showDropList() end
end
-- The finger lifted on the list: the row it selected becomes the choice.
function MainUI.OnCameraChosen()
  local combo = MainUI.CameraCombo()
  if not combo then return end
  local item = combo:getSelectedItem()
  -- A finger lifted off the rows closes the list on the choice it had: the open list holds every
  -- touch, and would leave the rest of the screen dead. The list closes first: closing puts back
  -- the row it last accepted, which a choice made while it is open would not outlive.
  local id = item and item:getID() or MainUI.Sensitivity or 50
  combo:hideDropList()
  combo:clearAllSelections()
  combo:SetItemSelectStateByID(id, true)
  if not item then return end
  MainUI.Sensitivity = id
  GameUI.SUIAppController:Instance():SetMouseSensitivity(id)
  local cfg = MainUI.UserConfigs()
  cfg:SetUInt('Camera', 'Speed', id)
  MainUI.CameraSaved = cfg:Save()
  GameUI.GetUiLogger():WriteLog('camera speed ' .. id .. ' kept in the user settings')
end
function MainUI.HideLogo() UiKit.Show('slogo_root', false) end
function MainUI.NotifyDeviceLost() end
function MainUI.Deactivate() end
function MainUI:GetViewUpPos()
  GameUI.SUIAppController:Instance():SetViewUpPos(UiKit.ViewUpPos())
end
-- In the game: the login screens go, the account is remembered where the device keeps accounts
-- (never a password).
UiKit.On('OnLoginEvent', 'LoginDone', function()
  LoginScreen.Show(false)
  RoleScreen.Show(false, false)
  local app = GameUI.SUIAppController:Instance()
  MainUI.AccountKept = app:RecordAccount() ~= 0
  if MainUI.AccountKept then app:SetStringConfig('LoginInfo', 'Account', LoginScreen.Account or '') end
  app:SetUIntConfig('LoginInfo', 'WhetherFirstPlays', 0)
  local settings = app:GetDisplaySettings(0)
  app:SetMusicVolumeFactor(settings.nMusicVolume)
  app:SetSoundVolumeFactor(settings.nSoundVolume)
  app:SetMainVolume(settings.nMainVolume)
  app:SaveConfigs()
end)
-- A load ends: the game's screen shows while a role is logged in and stands in the world, not
-- when the login's backdrop loads after the world was left.
UiKit.On('OnPlayerEvent', 'StopLoad', function()
  local me = SGetLocalPlayer()
  if LoginMgr:IsPlaying() == 1 and me and me:GetNpc() then MainUI.Show() end
end)
UiKit.On('OnPlayerEvent', 'LifeChged', function() MainUI.RefreshSelf() end)
UiKit.On('OnPlayerEvent', 'SelfAttrChged', function() MainUI.RefreshSelf() end)
UiKit.On('OnChatEvent', 'ShowSysMsg', function(text) MainUI.AddChat(text) end)
-- A loudspeaker's line shows once, under the loudspeaker: its channel's own event that follows
-- it adds nothing more.
UiKit.On('OnChatEvent', 'BigSpeakerMsg', function(name, x, text)
  MainUI.BigSpeaker = { Name = name, Text = text, Count = (MainUI.BigSpeaker and MainUI.BigSpeaker.Count or 0) + 1 }
  MainUI.BigSpeakerShown = true
  MainUI.AddChatMessage('Loudspeaker', name, text)
end)
UiKit.On('OnChatEvent', 'ShowMsgInChannel', function(name, x, text, channel)
  if channel == 8 and MainUI.BigSpeakerShown then
    MainUI.BigSpeakerShown = nil
    return
  end
  MainUI.AddChatMessage(MainUI.ChannelName(channel), name, text)
end)
-- The room a line came in as the chat names it: as the game told it, else as the room chooser above
-- the chat box names the sample's rooms (a line said in the room for all read "Channel 1" under a
-- chooser that reads "All").
function MainUI.ChannelName(channel)
  local told = MainUI.Channels[channel]
  if told and told ~= '' then return told end
  local own = ChatRoom and ChatRoom.Names and ChatRoom.Names[channel]
  return own or ('Channel ' .. tostring(channel))
end
-- A private line, the role's own or said to it: under the partner's name in place of a channel.
UiKit.On('OnChatEvent', 'ShowMsgP2P', function(from, to, y, text)
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local mine = me and me:GetName() == from
  MainUI.Private = (MainUI.Private or 0) + 1
  -- A line said to the role makes its speaker the latest chat partner.
  if not mine then MainUI.WhisperFrom = { From = from, Text = text, Partner = SocietyUtility:BeginItrRecentTouch() } end
  MainUI.AddChatMessage(mine and ('To ' .. tostring(to)) or ('From ' .. tostring(from)), from, text)
end)
UiKit.On('OnPlayerEvent', 'RuntimeMessage', function(text) MainUI.AddChat(text) end)
UiKit.On('OnPlayerEvent', 'MessageToPlayer', function(name, text) MainUI.AddChat(text) end)
-- Fights: the combat's cooldowns sweep over the skill slots; the result goes to the chat box.
MainUI.Cooldowns = MainUI.Cooldowns or {}
function MainUI.SkillSlot(i)
  local w = UiKit.Win('mu_skill' .. i)
  return w and tolua.cast(w, 'ZGUI::SGameObject')
end
UiKit.On('OnSkillEvent', 'EnterCombat', function()
  MainUI.InFight = true
  MainUI.FightResult = nil
  MainUI.AddChat('A fight begins')
  -- The character tapped before is no foe: the frame waits for the fight's first foe.
  MainUI.Target, MainUI.TargetId, MainUI.TargetIsPlayer = nil, nil, nil
  UiKit.Show('mu_target', false)
  MainUI.ShowFoe()
  MainUI.ShowRobot()
end)
UiKit.On('OnSkillEvent', 'AddSkillCD', function(pos, skill, seconds)
  MainUI.Cooldowns[skill] = seconds
  local slot = MainUI.SkillSlot(MainUI.LastSkillSlot or 1)
  if slot and seconds and seconds > 0 then slot:StartCoolDown(seconds) end
  MainUI.RefreshSkillTips()
end)
UiKit.On('OnSkillEvent', 'OnCombatResult', function(result)
  MainUI.FightResult = result
  UiKit.Show('mu_target', false)
  MainUI.AddChat('The fight ended')
  MainUI.ShowFightGain(result)
  -- Each fight's end is kept by its fight id: the foe its target frame showed, what its rounds,
  -- its fight line and its gain showed, and the last foe its selector struck.
  local combat = SGetMapSet():GetClientMap():GetCombatMgr()
  MainUI.FightEnds = MainUI.FightEnds or {}
  MainUI.FightEnds[combat:GetFightId()] = { Result = result, Foe = MainUI.Target, RoundsLeft = MainUI.RoundsLeft, Line = MainUI.FightLine,
    Gain = MainUI.FightGain, Struck = SkillSel and { Rec = SkillSel.LastRec, Percent = SkillSel.LastPercent } }
  -- The fight scene is left: the world and its characters come back.
  combat:Stop()
end)
UiKit.On('OnSkillEvent', 'LeaveCombat', function()
  MainUI.InFight = false
  UiKit.Show('mu_robot_button', false)
  UiKit.Show('mu_skills_button', true)
  MainUI.FoePick, MainUI.FighterPick = nil, nil
end)
-- The fight's Auto button: the role's side fights by itself while it is on, gold then; a second
-- tap gives the choices back to the player. The robot flag outlasts the fight, so the button
-- tells it in every fight. It takes the skills panel's button's place.
function MainUI.ShowRobot()
  local on = SGetLocalPlayer():GetCombat():IsRobotEnabled() ~= 0
  UiKit.SetText('mu_robot_button_text', 'Auto', 11, on and 'E0B030' or 'FFFFFF', 'center')
  UiKit.Show('mu_robot_button', MainUI.InFight == true)
  UiKit.Show('mu_skills_button', MainUI.InFight ~= true)
end
function MainUI.OnRobot()
  if not MainUI.InFight then return end
  local part = SGetLocalPlayer():GetCombat()
  part:ReqRobot(part:IsRobotEnabled() == 0 and 1 or 0)
end
-- What the switch did: its flag, and whether the role's fighter took the robot's AI.
UiKit.On('OnCombatEvent', 'RobotEnabled', function(flag)
  local map = SGetMapSet():GetClientMap()
  local combat = map and map:GetCombatMgr()
  local unit = combat and combat:IsNull() == 0 and combat:RestartIter(combat:GetSelfSide())
  local npc = unit and unit:GetNpc()
  MainUI.Robot = { Flag = flag, Fighter = npc and combat:IsRobotAI(npc) or -1, Switches = ((MainUI.Robot or {}).Switches or 0) + 1 }
  -- The robot's skills strike the foe the target frame shows, as the player's would.
  if flag ~= 0 and unit then MainUI.FighterPick = { Side = combat:GetSelfSide(), Pos = unit:GetMatrixPos() } end
  MainUI.ShowRobot()
end)
-- A cast the game refuses: the client's own message says why in the chat; the codes are kept.
UiKit.On('OnSkillEvent', 'CastFailed', function(code)
  MainUI.CastRefusals = MainUI.CastRefusals or {}
  UiKit.Record(MainUI.CastRefusals, code)
end)
-- A reward record's list beyond its experience and money, kind by kind, each with its count:
-- crystal, resources by their names, items by theirs, creatures, stigmata, upanishads, the game's
-- own rewards, VIP points and bound mall money.
function MainUI.RewardList(rwd)
  local kinds = {}
  local function add(count, what) if count and count > 0 then kinds[#kinds + 1] = count .. ' ' .. what end end
  add(rwd.Crystal, 'crystal')
  local res = SGetCfgAsTab('ResourceCfg')
  for i = 0, rwd.ResourceCnt - 1 do
    local id = rwd:GetRwdResourceByIdx(i)
    local name = res and id > 0 and id <= res:GetRowNum() and res:GetStr(id - 1, 2) or ''
    add(rwd:GetRwdResourceCntByIdx(i), name ~= '' and UiKit.Plain(name) or ('of resource ' .. id))
  end
  for i = 0, rwd.ItemCnt - 1 do
    local item = rwd:GetRwdDescItemByIdx(i)
    if item then add(rwd:GetRwdDescItemCntByIdx(i), UiKit.Plain(item:GetName())) end
  end
  for i = 0, rwd.CreatureCnt - 1 do
    local c = rwd:GetRwdCreatureByIdx(i)
    if c then add(c.Count, 'of creature ' .. c.CreatureTmpId .. ' (level ' .. c.Level .. ')') end
  end
  for i = 0, rwd.StimataCnt - 1 do
    local st = rwd:GetRwdStigmataByIdx(i)
    if st then add(rwd:GetRwdStimtaCntByIdx(i), 'of stigma ' .. st.RwdId .. ' (level ' .. st.Lv .. ')') end
  end
  for i = 0, rwd.UpanishadCnt - 1 do
    local u = rwd:GetRwdUpanishadByIdx(i)
    if u then add(rwd:GetRwdUpanishadCntByIdx(i), 'of upanishad ' .. u.UpanishadTmpId .. ' (level ' .. u.Lv .. ')') end
  end
  for i = 0, rwd.UserDefinedRwdCnt - 1 do
    local d = rwd:GetRwdUserDefinedByIdx(i)
    if d then add(rwd:GetRwdUserDefinedCntByIdx(i), 'of reward ' .. d.RwdType) end
  end
  add(rwd.VipPoint, 'VIP points')
  add(rwd.BindIB, 'bound mall money')
  return kinds
end
-- The fight's end says who won and what the fallen foes left: the combat's reward record, its
-- experience and money, then the spoils of every other kind it holds.
function MainUI.ShowFightGain(result)
  local combat = SGetMapSet():GetClientMap():GetCombatMgr()
  local won = result == combat:GetSelfSide()
  local rwd = combat:GetRwd()
  MainUI.FightGain = { Won = won, Exp = rwd.Exp, Money = rwd.Money }
  if not won then
    MainUI.AddChat((MainUI.Target or 'The foe') .. ' won')
    return
  end
  MainUI.AddChat((MainUI.Self and MainUI.Self.Name or 'You') .. ' won: gained ' .. rwd.Exp .. ' experience and ' ..
    rwd.Money .. ' money')
  MainUI.FightGain.Spoils = table.concat(MainUI.RewardList(rwd), ', ')
  if MainUI.FightGain.Spoils ~= '' then MainUI.AddChat('Spoils: ' .. MainUI.FightGain.Spoils) end
end
-- A missile's head shows while it flies. Once the Archer's has flown (its target knocked back by
-- the server), he follows its target, the Scarecrow, and attacks it with the sample skill.
-- The target's action is noted while the missile flies and when it ends: the knock-back's hurt
-- may be over (the Scarecrow landed and stood) by the time a slow frame ends the flight.
MainUI.Missiles = MainUI.Missiles or { Flying = 0, Ended = 0 }
function MainUI.Missiles.NoteTarget(target)
  if target and MainUI.Missiles.TargetDoing ~= 4 then MainUI.Missiles.TargetDoing = target:GetDoing() end
end
-- The glade's wisp, which its spawn point brings back each time its revive time after it faded:
-- how often it showed, and the seconds between its last two showings on the client's clock (a map
-- left and entered again counts anew). The map keeps how often it showed since it was loaded in its
-- first user slot, which a map loaded anew starts at 0.
MainUI.Wisp = MainUI.Wisp or { Shows = 0, Ends = 0, Stay = 0 }
function MainUI.OnWisp(show)
  local w = MainUI.Wisp
  if show == 0 then
    w.Ends = w.Ends + 1
    return
  end
  local now = SUnixTimeStamp()
  w.LastGap = (w.Last and w.LastStay == w.Stay) and (now - w.Last) or nil
  w.Last, w.LastStay = now, w.Stay
  w.Shows = w.Shows + 1
  local map = SGetMapSet():GetClientMap()
  if map then
    map:ModUserData(0, 1)
    w.StayShows = map:GetUserData(0)
  end
end
-- True once the wisp showed again after the first look.
function MainUI.WispShowsAgain()
  local w = MainUI.Wisp
  w.WatchFrom = w.WatchFrom or w.Shows
  return w.Shows > w.WatchFrom and w.LastGap ~= nil
end
UiKit.On('OnSkillEvent', 'MissleHeadShow', function(id, node, desc, show)
  if desc == 'Wisp' then return MainUI.OnWisp(show) end
  -- The server's mark on the Scarecrow stays on him until the server ends it.
  if desc == 'Mark' then
    MainUI.Missiles.Mark = show ~= 0 and 'shown' or 'ended'
    return
  end
  local map = SGetMapSet():GetClientMap()
  local target = map and map:FindNpcByTemplateId(7, 'Scarecrow')
  if show ~= 0 then
    MainUI.Missiles.Flying = MainUI.Missiles.Flying + 1
    MainUI.Missiles.Desc = desc
    MainUI.Missiles.NoteTarget(target)
    -- The Archer shoots while he dodges the Scarecrow's blow, which the server made miss.
    local caster = map and map:FindNpcByTemplateId(8, 'Archer')
    if caster and MainUI.Missiles.CasterDoing == nil then MainUI.Missiles.CasterDoing = caster:GetDoing() end
    return
  end
  MainUI.Missiles.Ended = MainUI.Missiles.Ended + 1
  local archer = map and map:FindNpcByTemplateId(8, 'Archer')
  if not archer or not target then return end
  MainUI.Missiles.NoteTarget(target)
  -- His skill 2, usable (status 2).
  if not archer:GetSkillList():FindSkill(2) then archer:GetSkillList():AddSkill(2, 2, 1) end
  archer:GetAICtrl():ActionFollowAtk(target, 100, 1, 1000, 2, 100)
  MainUI.Missiles.Chasing = archer:GetAICtrl():IsDoAction(3)
end)
-- Every fight's rounds are written to the client log, each fighter by its values.
if SCombatMgr then SCombatMgr:EnableLog(1) end
-- The fight shows its first foe in the target frame once the fighters stand (the fight's
-- step is told before they are placed).
function MainUI.ShowFoe()
  local combat = SGetMapSet():GetClientMap():GetCombatMgr()
  local side = combat:GetSelfSide() == 1 and 2 or 1
  local foe = combat:RestartIter(side)
  if not foe then return end
  MainUI.FoePick = { Side = side, Pos = foe:GetMatrixPos() }
  MainUI.Target = combat:GetCombatUnitName(side, foe:GetMatrixPos())
  MainUI.Face('Life')
  UiKit.SetText('mu_target_name', MainUI.Target or '', 16)
  UiKit.Show('mu_target_invite', false)
  UiKit.Show('mu_target_follow', false)
  MainUI.ShowFightLine()
  UiKit.Show('mu_target', true)
end
UiKit.On('OnCombatEvent', 'NotifyFightStep', function(step) MainUI.ShowFoe() end)
-- Under the foe's life in a fight: the rounds left, and the skill the foe casts or, while it
-- waits, its place in the turn order.
function MainUI.ShowFightLine()
  local combat = SGetMapSet():GetClientMap():GetCombatMgr()
  local pick = MainUI.FoePick
  local foe = pick and combat:GetCombatUnit(pick.Side, pick.Pos)
  if not foe then return end
  local left, cast = combat:GetLeftRound(), foe:CurCastSkillID()
  local skill = cast ~= 0 and SkillMgr:GetDescSkill(cast)
  -- Short enough for the frame's one line; set smaller where the frame is narrower (a screen of
  -- the 480 by 320 shape), whose wrapped turn fell below the line and was lost.
  local doing = skill and skill:GetName() or ('turn ' .. foe:GetPriority())
  MainUI.FightLine = { Left = left, Cast = cast, Text = left .. ' left, ' .. doing }
  if cast ~= 0 then MainUI.FoeCast = cast end
  UiKit.FitText('mu_target_round', MainUI.FightLine.Text, 12)
  UiKit.Show('mu_target_round', true)
end
-- Each side's fighter's life as the fight's first round ended: what that round's hits took, the
-- same however slow the frames that showed them.
function MainUI.NoteRoundLives()
  if MainUI.RoundLives then return end
  local combat = SGetMapSet():GetClientMap():GetCombatMgr()
  local own, foe = combat:RestartIter(1), combat:RestartIter(2)
  MainUI.RoundLives = (own and own:GetCurLife() or -1) .. ',' .. (foe and foe:GetCurLife() or -1)
end
UiKit.On('OnCombatEvent', 'OnEndRound', function(left)
  MainUI.RoundsLeft = left
  MainUI.NoteRoundLives()
  MainUI.ShowFightLine()
end)
-- The target's face: a foe's in the life colour, anyone else's in the mana colour, over the
-- face's black ground with its gold badge.
function MainUI.Face(image)
  local w = UiKit.Win('mu_target_face')
  local face = w and tolua.cast(w, 'ZGUI::SBlendWindow')
  if not face then return end
  if face:IsBlendImagePresent('face') == 0 then
    face:AddBlendImage('set:ZnvSession image:' .. image, 'face')
    face:SetBlendImagePosByName(0.15, 0, 0.1, 0, 'face')
    face:SetBlendImageSizeByName(0.7, 0, 0.6, 0, 'face')
    face:AddBlendImage('set:ZnvSession image:Gold', 'badge')
    face:SetBlendImagePosByName(0.55, 0, 0.72, 0, 'badge')
    face:SetBlendImageSizeByName(0.4, 0, 0.25, 0, 'badge')
  else
    face:SetBlendImageByName('face', 'set:ZnvSession image:' .. image)
  end
  MainUI.FaceImage = image
end
-- A skill slot's tap in a fight is the player's skill choice for the first fighter of its side.
MainUI.SkillIds = { 1, 1, 1, 1 }
-- A skill slot that keeps a bag cell uses its item: the item list asks the server.
function MainUI.UseQuick(i)
  local list = SGetLocalPlayer():GetItemList()
  local item = list:GetItemByPlace(1, MainUI.Quick[i] - 1)
  if not item then return end
  MainUI.UsedItem = item:GetID()
  list:ReqUseItem(item:GetID())
end
UiKit.On('OnItemEvent', 'OnCheckUseItemFailed', function(code, item)
  MainUI.UseRefused = code
  MainUI.AddChat('The item cannot be used now')
end)
-- A skill cast on the role itself (self style) goes off from its slot outside a fight: the press
-- casts it, and a charged one gathers while the finger stays; the lift lets it go (local control
-- ends only a charged cast, G_PlayerCtrl:CancelCurSkill). MainUI.Charge keeps what the hand did.
function MainUI.SelfSkillAt(i)
  if MainUI.Quick and MainUI.Quick[i] then return nil end
  local set = SGetMapSet and SGetMapSet()
  local map = set and set:GetClientMap()
  local combat = map and map:GetCombatMgr()
  if not map or (combat and combat:IsNull() == 0) then return nil end
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local skill = me and me:GetNpc() and me:GetNpc():GetSkillList():FindSkill(MainUI.SkillIds[i])
  if not skill or skill:GetStyle() ~= 2 then return nil end
  return MainUI.SkillIds[i], me:GetNpc()
end
function MainUI.SlotIndex(args)
  local e = args and tolua.cast(args, 'const ZGUI::WindowEventArgs')
  local name = e and e.window and e.window:getName() or ''
  return tonumber(string.match(name, '^mu_skill(%d)$'))
end
function MainUI.OnSkillDown(args)
  local i = MainUI.SlotIndex(args)
  local id, npc = MainUI.SelfSkillAt(i or 0)
  if not id then return false end
  local e = tolua.cast(args, 'const ZGUI::TouchEventArgs')
  if Ctrl then Ctrl.Aiming = nil end
  local cast = G_PlayerCtrl:ForceCastSkill(id, math.floor(e.position.x), math.floor(e.position.y))
  MainUI.Charge = { Slot = i, Skill = id, Cast = cast, Casting = npc:GetDoing() == 3 and cast == 1 }
  return false
end
function MainUI.OnSkillUp(args)
  local charge, i = MainUI.Charge, MainUI.SlotIndex(args)
  if not charge or charge.Slot ~= i or charge.Released ~= nil then return false end
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc = me and me:GetNpc()
  -- Still casting when let go: the cast held while the finger did.
  charge.Held = npc ~= nil and npc:GetDoing() == 3
  charge.Released = G_PlayerCtrl:CancelCurSkill()
  charge.Lifts = (charge.Lifts or 0) + 1
  return false
end
function MainUI.CastSkill(i)
  if MainUI.Quick and MainUI.Quick[i] then MainUI.UseQuick(i) return end
  -- Its press cast it already.
  if MainUI.SelfSkillAt(i) then return end
  local map = SGetMapSet():GetClientMap()
  local combat = map and map:GetCombatMgr()
  -- Outside a fight the slot aims its skill: the next tap on the world casts it there.
  if not combat or combat:IsNull() ~= 0 then
    if Ctrl and Ctrl.AimSkill then Ctrl.AimSkill(MainUI.SkillIds[i]) end
    MainUI.TellSkill(MainUI.SkillIds[i])
    return
  end
  local unit = combat:RestartIter(combat:GetSelfSide())
  if not unit then return end
  local id = MainUI.SkillIds[i]
  MainUI.SkillChosen = id
  MainUI.FighterPick = { Side = combat:GetSelfSide(), Pos = unit:GetMatrixPos() }
  MainUI.ShowFoe()
  SGetLocalPlayer():GetCombat():ReqUseSkill(unit:GetMatrixPos(), id)
end
-- A level or experience gained in the game shows the player's own values.
-- A level gained sparkles over the self panel: the sample world's effect played at the panel's
-- middle through the UI effect centre.
function MainUI.LevelEffect()
  local w = UiKit.Win('mu_self')
  if not w then return end
  local r = w:getUnclippedOuterRect()
  local centre = GameUI.SUIEffectCenter:Instance()
  MainUI.LevelEffectId = centre:CreateEffect(1, 'sparkle', 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0)
  MainUI.LevelEffects = (MainUI.LevelEffects or 0) + 1
  -- It goes with the star: up with its leap, larger as its turn ends, gone a second later.
  centre:SetEffectScriptCallback(MainUI.LevelEffectId, 'MainUI.OnLevelSparkleGone')
  centre:MoveEffect(MainUI.LevelEffectId, 0, -16, 200, 100)
end
function MainUI.LevelSparkleScale(percent)
  if not MainUI.LevelEffectId then return end
  GameUI.SUIEffectCenter:Instance():SetEffectScale(MainUI.LevelEffectId, percent)
  MainUI.LevelSparkleScales = (MainUI.LevelSparkleScales or 0) + 1
end
function MainUI.OnLevelSparkleGone(id)
  MainUI.LevelSparkleGone = id
end
-- And a star beside the name plays its frames three times, with the level-up sound; it spins a
-- whole turn meanwhile, swells and settles back, and leaps up and lands where it stood with a bounce.
-- It goes with the sparkle a second after its turn: the animation stops on its first frame and tells
-- no end, so the star stood beside the name for good.
local EventScalingFinished, EventAutoMovingFinished, EventAutoRotationFinished = 134, 135, 141
local EventTimer, SparkleTimer = 132, 7
function MainUI.StarMotions(star)
  if not MainUI.StarHeard then
    MainUI.StarHeard = true
    MainUI.StarSpins, MainUI.StarSwells, MainUI.StarHops = 0, 0, 0
    local y = star:getYPosition()
    MainUI.StarHome = { y.scale, y.offset }
    star:subscribeEvent(EventAutoMovingFinished, function()
      if MainUI.StarUp then
        MainUI.StarUp = false
        star:startAutoYMoving(MainUI.StarHome[1], MainUI.StarHome[2], 80, true)
      else
        MainUI.StarHops = MainUI.StarHops + 1
      end
    end)
    star:subscribeEvent(EventAutoRotationFinished, function()
      star:setZRotation(0)
      MainUI.StarSpins = MainUI.StarSpins + 1
      MainUI.LevelSparkleScale(150)
      star:setTimer(SparkleTimer, 1)
    end)
    star:subscribeEvent(EventTimer, function(args)
      local t = tolua.cast(args, 'const ZGUI::TimerEventArgs')
      if not t or t.id ~= SparkleTimer then return end
      star:removeTimer(SparkleTimer)
      if MainUI.LevelEffectId then GameUI.SUIEffectCenter:Instance():StopEffect(MainUI.LevelEffectId) end
      star:Stop()
      star:setVisible(false)
      MainUI.StarsGone = (MainUI.StarsGone or 0) + 1
    end)
    star:subscribeEvent(EventScalingFinished, function()
      if star:getScale() > 1 then
        star:startScaling(1, 1)
      else
        MainUI.StarSwells = MainUI.StarSwells + 1
      end
    end)
  end
  -- A level gained while the last star still shows starts its show again, the star's going with it.
  star:removeTimer(SparkleTimer)
  star:setZRotation(0)
  star:startAutozZRotation(360, 1.2)
  star:startScaling(1.5, 1)
  MainUI.StarUp = true
  star:startAutoYMoving(MainUI.StarHome[1], MainUI.StarHome[2] - 16, 80, false)
end
function MainUI.LevelStar()
  local w = UiKit.Win('mu_self_star')
  local star = w and tolua.cast(w, 'ZGUI::SAnimate')
  if not star then return end
  star:setVisible(true)
  star:Play()
  MainUI.StarMotions(star)
  MainUI.StarPlays = (MainUI.StarPlays or 0) + 1
  ZGUI.System:getSingleton():playSound('LevelUp')
  MainUI.LevelSounds = (MainUI.LevelSounds or 0) + 1
end
-- A blow of an attack animation lands: the animation's own notify line calls this.
function MainUI.OnBlowLanded()
  MainUI.BlowsLanded = (MainUI.BlowsLanded or 0) + 1
end
UiKit.On('OnPlayerEvent', 'LevelUp', function()
  MainUI.RefreshSelf()
  MainUI.LevelEffect()
  MainUI.LevelStar()
end)
UiKit.On('OnPlayerEvent', 'ExpChged', function()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if me then MainUI.ExpGained = me:GetExp() end
  MainUI.RefreshSelf()
end)
-- Each entry into the game (the first and every return after a lost link, which shows no screen
-- anew: the reconnect's notice goes here).
UiKit.On('OnCoreEvent', 'StartGame', function()
  MainUI.Entries = (MainUI.Entries or 0) + 1
  LoginScreen.Reconnected()
  MainUI.PlayIntro()
end)
-- A new role's first entry (the server's first-login flag) plays its calling's introduction film;
-- the film's end welcomes the role (NewMovieEnd).
MainUI.IntroMovies = { [0] = 135, 135, 137 }
function MainUI.PlayIntro()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if MainUI.Intro or not me or me:IsFirstLogin() == 0 or MovieMgr:IsProcess() ~= 0 then return end
  local movie = MainUI.IntroMovies[me:GetProf()]
  if not movie then return end
  MainUI.Intro = { Movie = movie }
  MainUI.Intro.Played = me:PlayMovie(movie)
end
UiKit.On('OnPlayerEvent', 'NewMovieEnd', function()
  if MainUI.Intro then MainUI.Intro.Welcomed = (MainUI.Intro.Welcomed or 0) + 1 end
end)
-- The shop's first goods by name and price, and how many goods it has.
function MainUI.ShopGoodsText(shop, goods)
  local info = goods > 0 and SGetLocalPlayer():GetBuySell():GetSaleInfoByIdx(shop, 0)
  local item = info and info.DescItem
  if not item then return tostring(goods) .. ' goods' end
  MainUI.ShopGoods = { Name = item:GetName(), Price = info.Price }
  local text = item:GetName() .. ': ' .. info.Price .. ' money'
  if goods > 1 then text = text .. ' (' .. goods .. ' goods)' end
  return text
end
-- A shop the server opens: the first goods, two at a time.
UiKit.On('OnPlayerEvent', 'OpenSale', function(shop)
  if not shop or shop < 1 then return end
  MainUI.Shop = shop
  local goods = SGetLocalPlayer():GetBuySell():GetCurShopItemNum(shop)
  UiKit.SetText('mu_shop_text', MainUI.ShopGoodsText(shop, goods), 12)
  UiKit.Show('mu_shop', true)
  -- Over what stands at its place, as the dialogue it replaces (the game menu's button).
  local panel = UiKit.Win('mu_shop')
  if panel then panel:moveToFront() end
  local wheel = MainUI.ShopWheel()
  if wheel then
    -- The wheel snaps to whole pixels: its five numbers take whole pixels each.
    wheel:setWidth(0, math.floor(wheel:getPixelSize().width / 5) * 5)
    wheel:SetCount(9)
    wheel:SetSelFirst()
  end
end)
-- How many to buy: the number in the middle of the shop's wheel.
function MainUI.ShopWheel()
  local w = UiKit.Win('mu_shop_count')
  return w and tolua.cast(w, 'ZGUI::SLoopScrollWindow')
end
function MainUI.OnShopBuy()
  if not MainUI.Shop then return end
  local wheel = MainUI.ShopWheel()
  MainUI.Bought = wheel and wheel:GetCurNum() or 1
  if MainUI.Bought < 1 then return end
  SGetLocalPlayer():GetBuySell():ReqBuy(MainUI.Shop, 1, MainUI.Bought)
end
function MainUI.OnShopClose() UiKit.Show('mu_shop', false) end
UiKit.On('OnItemEvent', 'ItemBought', function(item)
  if item then MainUI.BoughtId = item:GetID() end
  MainUI.RefreshBag()
end)
-- Sell gives one of the goods bought back to the shop; the sale ends when the server's money
-- record comes, with the goods' stack as the server left it. Goods no longer held are the item
-- module's to refuse (it tells why).
MainUI.NothingToSell = 'Nothing bought here is left to sell'
function MainUI.OnShopSell()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetItemList()
  if not list or MainUI.Selling then return end
  local held = MainUI.BoughtId and list:SearchID(MainUI.BoughtId)
  -- Nothing bought here, or nothing of it left: the shop says so (the tap answered nothing).
  if not held then UiKit.SetText('mu_shop_text', MainUI.NothingToSell, 12) end
  if not MainUI.BoughtId then return end
  me:GetBuySell():ReqSell(MainUI.BoughtId)
  if held then MainUI.Selling = { Id = MainUI.BoughtId, Money = list:GetMoney(0) } end
end
local moneyChged = OnItemEvent and OnItemEvent.MoneyChged
UiKit.On('OnItemEvent', 'MoneyChged', function(place, money)
  if moneyChged then moneyChged(place, money) end
  local sale = MainUI.Selling
  if place ~= 1 or not sale then return end
  MainUI.Selling = nil
  local list = SGetLocalPlayer():GetItemList()
  local item = list:SearchID(sale.Id)
  MainUI.Sold = { Id = sale.Id, Left = item and item:GetItemCount() or 0, Gained = list:GetMoney(0) - sale.Money }
  MainUI.Sold.Told = 'Sold for ' .. MainUI.Sold.Gained .. ' money'
  UiKit.SetText('mu_shop_text', MainUI.Sold.Told, 12)
end)
-- The role fallen dead outside a fight: the Revive button asks the server to bring it back, and
-- goes once the role lives again.
UiKit.On('OnPlayerEvent', 'Death', function()
  MainUI.Death = { Asked = 0, Revived = 0 }
  UiKit.Show('mu_revive', true)
  local button = UiKit.Win('mu_revive')
  if button then button:moveToFront() end
end)
UiKit.On('OnPlayerEvent', 'Revive', function(npc)
  UiKit.Show('mu_revive', false)
  if not MainUI.Death then return end
  MainUI.Death.Revived = MainUI.Death.Revived + 1
  MainUI.Death.Life = npc and npc:GetLife()
end)
function MainUI.OnRevive()
  if not MainUI.Death then return end
  MainUI.Death.Asked = MainUI.Death.Asked + 1
  G_PlayerCtrl:Revive()
end
-- The game menu's Camp walks the role by the auto-path to the camp of the map it stands on, the
-- revive point of that map named so, where a role back on its feet gathers itself; told in the chat.
MainUI.CampName = 'Camp'
function MainUI.OnCamp()
  LeaveGame.ShowMenu(false)
  if not MainUI.Shown or not G_PlayerCtrl then return end
  if MainUI.InFight then
    MainUI.AddChat('The camp can wait until the fight is over')
    return
  end
  -- A fallen role walks nowhere: the way is there, the legs are not.
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc = me and me:GetNpc()
  if npc and npc:IsDead() ~= 0 then
    MainUI.AddChat('The camp can wait until you are back on your feet')
    return
  end
  local maps = SGetMapSet()
  local map = maps and maps:GetClientMap()
  if not map then return end
  local tid = map:GetTemplateID()
  local camp = { Map = tid, Id = maps:FindRevivePos(tid, MainUI.CampName), Started = 0 }
  MainUI.Camp = camp
  if camp.Id == 0 then
    MainUI.AddChat('No camp on this map')
    return
  end
  camp.At = { x = maps:GetRevPosX(tid, camp.Id), y = maps:GetRevPosY(tid, camp.Id) }
  camp.Started = G_PlayerCtrl:AutoGotoByPosId(tid, camp.Id)
  -- A walk that ends where it began: the role stands at the camp already, within the auto-path's
  -- arrival of 48 units (it was told there was no way).
  local p = camp.Started ~= 1 and npc and npc:GetPos()
  camp.Here = p and (p.x - camp.At.x) ^ 2 + (p.y - camp.At.y) ^ 2 < 48 * 48 or false
  MainUI.AddChat(camp.Started == 1 and 'On the way to the camp' or camp.Here and 'You are at the camp' or
    'No way to the camp from here')
end
-- The server asks for the player's input (the meadow's bell): the Ring button, whose taps go to
-- the server as that input; it goes when the input ends (the server had enough, or the role left
-- the world).
UiKit.On('OnPlayerEvent', 'BeginSpecailInput', function(key)
  MainUI.Ring = { Key = key, Taps = 0, Ended = 0 }
  UiKit.Show('mu_ring', true)
  local button = UiKit.Win('mu_ring')
  if button then button:moveToFront() end
end)
UiKit.On('OnPlayerEvent', 'EndSpecailInput', function()
  UiKit.Show('mu_ring', false)
  if not MainUI.Ring or MainUI.Ring.Ended > 0 then return end
  MainUI.Ring.Ended = 1
  MainUI.AddChat('The bell falls silent')
end)
function MainUI.OnRing()
  if not MainUI.Ring or MainUI.Ring.Ended > 0 then return end
  MainUI.Ring.Taps = MainUI.Ring.Taps + 1
  G_PlayerCtrl:UserInput(MainUI.Ring.Key)
  -- The first ring carries to the gate: the Bandits' lookout there (template 9) hears who rang
  -- (inter-act kind 2), and his AI runs after the ringer.
  if MainUI.Ring.Taps ~= 1 then return end
  local map = SGetMapSet():GetClientMap()
  local lookout = map and map:FindNpcByTemplateId(9, 'Lookout')
  local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
  if lookout and me then
    me:SendInterActEvent(lookout, 2)
    MainUI.Ring.Heard = lookout:GetName()
  end
end
-- A cut-scene the server orders: the player's movie part plays it to its end and tells the
-- server. Its film (the video window) is only asked for and put away again.
function SessionMovie(movie)
  MainUI.Movie = movie
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not me then return end
  local w = UiKit.Win('mu_video')
  local video = w and tolua.cast(w, 'ZGUI::SVideo')
  if video then
    MainUI.Video = 'movie' .. movie
    video:setVisible(true)
    video:PlayVideo(MainUI.Video)
    video:StopVideo()
    video:setVisible(false)
  end
  MainUI.MoviePlayed = me:PlayMovie(movie)
end
-- What the cut-scene shows while it waits for the player: each role over the bindings.
function SessionMovieProbe()
  local m = MovieMgr
  local p = { Frame = m:GetCurFrame(), End = m:GetEndFrame(), Id = m:GetCurProcessMovieId(), Roles = {} }
  for _, name in ipairs({ 'Wide', 'Near', 'Director', 'Hero', 'Guide', 'Spark', 'Music', 'Subtitle', 'Card', 'Pace', 'GlobalScript' }) do
    p.Roles[name] = m:FindRole(name) ~= nil
  end
  p.Entities = {}
  m:RestartIterEntityRole()
  local role = m:NextIterEntityRole()
  while role do
    local pos = role:GetPos()
    p.Entities[#p.Entities + 1] = { Kind = role:GetRtType(), X = pos.x, Y = pos.y, Npc = role:GetNpc() ~= nil,
                                    Index = role:GetNpcIdx() }
    role = m:NextIterEntityRole()
  end
  local guide = m:FindNpcRole('Guide')
  p.Guide = guide and guide:GetName()
  p.Spark = m:FindNodeRole('Spark') ~= nil
  p.Playing, p.Stopped, p.Local, p.HideWorld = m:IsPlaying(), m:IsStoped(), m:IsCurLocal(), m:NeedHideLocalNpc()
  p.Map = m:GetCurSceneMapId()
  MainUI.MovieProbe = p
  return true
end
-- The cut-scene's subtitle under the scene.
UiKit.On('OnPlayerEvent', 'SceneSetText', function(text)
  MainUI.Subtitle = text
  MainUI.Subtitles = MainUI.Subtitles or {}
  MainUI.Subtitles[#MainUI.Subtitles + 1] = text
  UiKit.SetText('mu_subtitle', text, 14, 'FFFFFF', 'center')
  UiKit.Show('mu_subtitle', true)
  -- Over a panel opened before the scene (the bag's Lock reaches under it): it hid the line's start.
  local w = UiKit.Win('mu_subtitle')
  if w then w:moveToFront() end
end)
UiKit.On('OnPlayerEvent', 'SceneClear', function() UiKit.Show('mu_subtitle', false) end)
-- The scene's curtain: a fade in closes it over the screen in the time it names, a fade out draws
-- it back and puts it away once it is clear (the end of every film draws it back).
MainUI.Curtain = MainUI.Curtain or { Closes = 0, Opens = 0, Closed = false }
function MainUI.OnCurtainFaded()
  if not MainUI.Curtain.Closed then UiKit.Show('mu_curtain', false) end
end
local function Curtain(to, ms)
  local w = UiKit.Win('mu_curtain')
  if not w then return end
  w:stopAlphaFading()
  MainUI.Curtain.Closed = to == 1
  if to == 0 and not w:isVisible() then return end
  if to == 1 and not w:isVisible() then
    w:setAlpha(0)
    w:setVisible(true)
    w:moveToFront()
  end
  if ms <= 0 then
    w:setAlpha(to)
    if to == 0 then w:setVisible(false) end
    return
  end
  w:startAlphaFading(to, 1000 / ms)
end
UiKit.On('OnPlayerEvent', 'SceneStartFadeIn', function(ms)
  MainUI.Curtain.Closes = MainUI.Curtain.Closes + 1
  MainUI.Curtain.CloseMs = MainUI.Curtain.CloseMs or {}
  table.insert(MainUI.Curtain.CloseMs, ms)
  Curtain(1, ms)
end)
UiKit.On('OnPlayerEvent', 'SceneStartFadeOut', function(ms)
  MainUI.Curtain.Opens = MainUI.Curtain.Opens + 1
  Curtain(0, ms)
end)
-- A film's effect over the screen: played at the place it names (fractions of the screen's width
-- and height) until the film stops it.
MainUI.ScreenEffects = MainUI.ScreenEffects or { Played = 0, Stopped = 0 }
UiKit.On('OnPlayerEvent', 'PlayUIEffect', function(name, x, y, once)
  local w = UiKit.Win('mu_screen_effect')
  if not w or name == '' then return end
  local e = MainUI.ScreenEffects
  w:setUIEffectNumber(1)
  w:stopUIEffect(0)
  w:setUIEffect(0, name)
  w:setUIEffectPosition(0, x, 0, y, 0)
  w:setPlayUIEffectOnce(0, once ~= 0)
  w:setPlayUIEffect(true, 0)
  e.Played, e.Name, e.At = e.Played + 1, name, { x = x, y = y }
end)
UiKit.On('OnPlayerEvent', 'StopUIEffect', function(name)
  local w = UiKit.Win('mu_screen_effect')
  local e = MainUI.ScreenEffects
  if not w or e.Name ~= name then return end
  w:stopUIEffect(0)
  e.Stopped, e.Name = e.Stopped + 1, nil
end)
UiKit.On('OnPlayerEvent', 'EndMovie', function(flag, movie)
  MainUI.MovieEnded = movie
  -- The welcome comes before the film's end.
  if MainUI.Intro and movie == MainUI.Intro.Movie then MainUI.Intro.Ended = MainUI.Intro.Welcomed or 0 end
end)
-- A movie dialogue's lines in the dialogue panel; its first answer goes on with the dialogue.
-- The speaker is the line's character template, or the role itself where the line names none; a
-- mark at the end tells that the dialogue goes on (its next step, already current, has a line or a
-- movie).
UiKit.On('OnPlayerEvent', 'OnShowNpcDlg', function(npc, text)
  local who = npc > 0 and NpcSet:GetNpcName(npc) or (MainUI.Self and MainUI.Self.Name) or ''
  local d = MovieDialogMgr
  local more = d:GetCurMovieDialogSubTitle() ~= '' or d:GetCurMovieDialogMovieId() >= 1
  MainUI.MovieLines = MainUI.MovieLines or {}
  MainUI.MovieLines[#MainUI.MovieLines + 1] = { Npc = npc, Text = text, Who = who, More = more,
                                                Next = d:GetCurDialogNpcTmpId() }
  MainUI.ShowDialog(nil, who .. ': ' .. text .. (more and '  >' or ''))
  MainUI.DialogFigure(npc)
  MainUI.Dialog.Movie = true
end)
UiKit.On('OnPlayerEvent', 'OnNpcDlgStop', function()
  if MainUI.Dialog and MainUI.Dialog.Movie then UiKit.Show('mu_dialog', false) end
end)
-- The answer to the question the film waits on lets it play on; once the film ended the next
-- answer ends the dialogue (while the film plays, that would cut it short).
function MainUI.OnMovieAnswer()
  local m = MovieMgr
  if m:IsInputWaiting() == 1 then
    MainUI.MovieAnswered = (MainUI.MovieAnswered or 0) + 1
    MovieDialogMgr:GotoNextMovieDialog()
    m:OnUserInput()
  elseif m:IsProcess() == 0 then
    MovieDialogMgr:PlayNextMovieDialog()
  end
end
function SessionMovieDialogEnd() MainUI.MovieDialogEnded = true end
-- A character tapped in the world: its name in the target frame.
MainUI.Tapped = MainUI.Tapped or {}
-- The world's touch routing is the game's (its Ctrl script); the interface only adds to it.
Ctrl = Ctrl or {}
-- A fight's foes are picked by a press made in the fight: a character the release of a press made
-- before it picks (the press talked to him, and his talk started the fight) is no foe.
MainUI.CtrlTouchDown = MainUI.CtrlTouchDown or Ctrl.TouchDown
function Ctrl.TouchDown(...)
  MainUI.PressedInFight = MainUI.InFight
  if MainUI.CtrlTouchDown then return MainUI.CtrlTouchDown(...) end
end
function Ctrl.OnTarget(npc)
  if MainUI.InFight and not MainUI.PressedInFight then return end
  local name = npc:GetName()
  MainUI.Tapped[#MainUI.Tapped + 1] = name
  MainUI.Target = name
  MainUI.TargetId = npc:GetID()
  MainUI.TargetIsPlayer = npc:GetType() == 0
  -- The tapped character's standing moves on half a second, blended.
  local rp = npc:GetRepresent()
  if rp:IsAniPlaying(0) then
    rp:SeekActionByFrame(0, 10, 0, 1)
    MainUI.Seeked = name
  end
  MainUI.Face(MainUI.InFight and 'Life' or 'Mana')
  UiKit.SetText('mu_target_name', name, 16)
  MainUI.Focus.Shown = nil
  MainUI.RefreshInvite()
  UiKit.Show('mu_target', true)
end
-- The character in focus under a finger as it lands: while it is the one the target frame names,
-- the name lights up gold; a finger landing elsewhere puts it back in its plain colour. Not in a
-- fight, whose frame names the foe.
MainUI.Focus = MainUI.Focus or { Seen = {}, Lit = 0 }
function Ctrl.OnFocus(id)
  local f = MainUI.Focus
  f.Id = id
  if id ~= 0 then f.Seen[id] = (f.Seen[id] or 0) + 1 end
  if MainUI.InFight or not MainUI.Target then return end
  local lit = id ~= 0 and id == MainUI.TargetId
  if lit then f.Lit = f.Lit + 1 end
  if lit or f.Shown then UiKit.SetText('mu_target_name', MainUI.Target, 16, lit and 'E0B030' or nil) end
  f.Shown = lit and id or nil
end
-- A tap on the target's face watches it: the camera follows it and the role, unseen, goes with it
-- (the player's god view); a second tap ends the watch and the role is seen again where it went.
-- Not in a fight, whose camera is the fight's.
function MainUI.OnWatch()
  local me = SGetLocalPlayer()
  if not me or MainUI.InFight then return end
  local viewer = me:GetGodViewer()
  if MainUI.Watching then
    viewer:StopView()
    MainUI.Watching = nil
    MainUI.AddChat('You stop watching ' .. (MainUI.Target or 'the target'))
  elseif MainUI.TargetId then
    viewer:Focus(MainUI.TargetId)
    MainUI.Watching = MainUI.TargetId
    MainUI.AddChat('You watch ' .. (MainUI.Target or 'the target'))
  end
end
-- The target's menu: a character that invited the role into its team (the server's script call
-- 3: kind and the inviter's id) is answered with a tap on Invite, through the player's
-- invitation part. The team the server forms comes back through the team manager's events;
-- the role's team id is the player's.
MainUI.Team = MainUI.Team or { Members = 0, Joins = 0, With = {}, Invites = {} }
function SessionInvite(kind, from)
  MainUI.Team.Invites[from] = kind
  MainUI.RefreshInvite()
end
-- Another player who invited the role to nothing is gone to instead: the button reads Go to.
function MainUI.RefreshInvite()
  local teamed = MainUI.Target and MainUI.Team.With[MainUI.Target]
  local invited = MainUI.TargetId and MainUI.Team.Invites[MainUI.TargetId]
  local label = teamed and 'Team' or ((MainUI.TargetIsPlayer and not invited) and 'Go to' or 'Invite')
  UiKit.SetText('mu_target_invite_text', label, 13, 'FFFFFF', 'center')
  UiKit.Show('mu_target_invite', not MainUI.InFight)
  UiKit.Show('mu_target_follow', not MainUI.InFight)
  UiKit.Show('mu_target_round', MainUI.InFight == true)
end
function MainUI.OnInvite()
  if not MainUI.Target or MainUI.InFight or MainUI.Team.With[MainUI.Target] then return end
  local kind = MainUI.TargetId and MainUI.Team.Invites[MainUI.TargetId]
  if not kind then
    -- The role walks up to the other player, following him should he move meanwhile.
    if MainUI.TargetIsPlayer then
      MainUI.WentTo = { Id = MainUI.TargetId, Started = G_PlayerCtrl:AutoFindPlayer(MainUI.TargetId) }
    end
    return
  end
  MainUI.Invited = MainUI.Target
  MainUI.Team.Invites[MainUI.TargetId] = nil
  SGetLocalPlayer():GetComInviter():ReqRespons(kind, MainUI.TargetId, 1)
end
-- The target's Follow: the role goes after him as he walks, keeping near him (the control's
-- follow ends on a walk of the role's own or a fight).
function MainUI.OnFollow()
  if not MainUI.TargetId or MainUI.InFight then return end
  -- Only the character the frame names (a fight's foe shown there is no one to follow).
  local npc = NpcSet:FindNpcByID(MainUI.TargetId)
  if not npc or npc:GetName() ~= MainUI.Target then return end
  -- A player of the role's team is followed as its member: the walk goes where the team says he
  -- is, onto his map too, and keeps near him there. Anyone else by the plain follow, which is set
  -- first: the member's follow replaces it, also when it answers 0 because the role already stands
  -- beside him (its arrival keeps her on him at once), and leaves it to anyone the team does not hold.
  G_PlayerCtrl:FollowNpc(MainUI.TargetId)
  MainUI.Following = MainUI.Target
  if MainUI.TargetIsPlayer and SGetLocalPlayer():IsInTeam() == 1 then
    local started = G_PlayerCtrl:AutoFollowTeamMemb(MainUI.TargetId)
    MainUI.FollowedMember = { Id = MainUI.TargetId, Started = started }
    -- A walk that answers 0 beside him arrived at once and keeps her on him all the same.
    if started == 1 or MainUI.StandsBeside(npc, 200) then
      MainUI.AddChat('You follow ' .. MainUI.Target .. ' of your team')
      return
    end
  end
  MainUI.AddChat('You follow ' .. (MainUI.Target or 'the target'))
end
-- Whether the role stands within range of a character (across the ground).
function MainUI.StandsBeside(npc, range)
  local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
  if not me or not npc then return false end
  local p, q = me:GetPos(), npc:GetPos()
  return (p.x - q.x) ^ 2 + (p.y - q.y) ^ 2 <= range * range
end
UiKit.On('OnTeamEvent', 'OnAddMember', function(member)
  MainUI.Team.Members = MainUI.Team.Members + 1
end)
UiKit.On('OnTeamEvent', 'OnJoin', function(teamId)
  MainUI.Team.Id = teamId
  MainUI.Team.Joins = MainUI.Team.Joins + 1
  if MainUI.Invited then MainUI.Team.With[MainUI.Invited] = true end
  MainUI.RefreshInvite()
end)
-- Where the role stood when the world first showed, and how far it has walked from there (noted
-- whenever a finger lifts).
function MainUI.NoteWalk()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc = me and me:GetNpc()
  if not npc or not MainUI.Shown then return end
  local p = npc:GetPos()
  MainUI.Start = MainUI.Start or { x = p.x, y = p.y }
  local d = math.floor(math.sqrt((p.x - MainUI.Start.x) ^ 2 + (p.y - MainUI.Start.y) ^ 2))
  MainUI.Walked = math.max(MainUI.Walked or 0, d)
  MainUI.AddTrail(p)
end
-- The role's way on the map it stands on: a place noted once it lies 20 units from the last one,
-- drawn at one pixel for 12 units around the map's middle, where the role first stood on that map.
-- Each map keeps its own way, drawn again when the role comes back to it: another map's way, in
-- that map's units, would mark places this map's picture does not have.
MainUI.Trails = MainUI.Trails or {}
MainUI.Trail = MainUI.Trail or {}
function MainUI.TrailMapId()
  local map = SGetMapSet and SGetMapSet():GetClientMap()
  return map and map:GetTemplateID() or 0
end
function MainUI.TrailWindow()
  local w = UiKit.Win('mu_map_path')
  return w and tolua.cast(w, 'ZGUI::SPathWindow')
end
function MainUI.DrawTrailPoint(path, p)
  local start = MainUI.Trail.Start
  local x, y = (p.x - start.x) / 12 - 2, (p.y - start.y) / 12 - 2
  path:AddPoint(ZGUI.UVector2:new_local(ZGUI.UDim:new_local(0.5, x), ZGUI.UDim:new_local(0.5, y)))
end
-- The map's path window shows the way of the map the role stands on now.
function MainUI.ShowTrail()
  local id = MainUI.TrailMapId()
  MainUI.TrailMap = id
  MainUI.Trails[id] = MainUI.Trails[id] or {}
  MainUI.Trail = MainUI.Trails[id]
  local path = MainUI.TrailWindow()
  if not path then return end
  path:RemoveAllPoint()
  for _, p in ipairs(MainUI.Trail) do MainUI.DrawTrailPoint(path, p) end
end
-- A role out of the world takes its ways along: the next entry, perhaps of another role, starts
-- with none.
function MainUI.ForgetTrails()
  MainUI.Trails, MainUI.Trail, MainUI.TrailMap = {}, {}, nil
  local path = MainUI.TrailWindow()
  if path then path:RemoveAllPoint() end
end
function MainUI.AddTrail(p)
  -- A finger can lift on the new map before its arrival is told.
  if MainUI.TrailMap ~= MainUI.TrailMapId() then MainUI.ShowTrail() end
  local trail = MainUI.Trail
  trail.Start = trail.Start or { x = p.x, y = p.y }
  local last = trail[#trail]
  if last and (p.x - last.x) ^ 2 + (p.y - last.y) ^ 2 < 400 then return end
  trail[#trail + 1] = { x = p.x, y = p.y }
  local path = MainUI.TrailWindow()
  if path then MainUI.DrawTrailPoint(path, p) end
end
-- Where the role stands, told to the server at every step it asks to hear of: a shared world
-- shows the role to the other players there.
UiKit.On('OnPlayerEvent', 'Step', function()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local npc = me and me:GetNpc()
  if not npc then return end
  local p = npc:GetPos()
  SCallSvr('ReqMove', npc:GetID(), p.x, p.y, npc:GetDir())
end)
-- The characters the map announces, by name: where each came first, where it came last (back
-- into view) and where it stood when it left.
MainUI.Players = MainUI.Players or {}
UiKit.On('OnMapEvent', 'OnPlayerAdded', function(npc)
  local p = npc:GetPos()
  local seen = MainUI.Players[npc:GetName()] or {}
  seen.first = seen.first or { x = p.x, y = p.y }
  seen.came = { x = p.x, y = p.y }
  MainUI.Players[npc:GetName()] = seen
end)
UiKit.On('OnMapEvent', 'OnPlayerLeft', function(npc)
  local p = npc:GetPos()
  local seen = MainUI.Players[npc:GetName()] or {}
  seen.left = { x = p.x, y = p.y }
  MainUI.Players[npc:GetName()] = seen
  if npc:GetID() == MainUI.TargetId then MainUI.TargetLeft() end
end)
-- The target who left the view (across a gate, his client gone) leaves the frame: its buttons
-- would ask for no one, and a watch of him would keep the role unseen where he vanished.
function MainUI.TargetLeft()
  local me = SGetLocalPlayer()
  if MainUI.Watching == MainUI.TargetId then
    if me then me:GetGodViewer():StopView() end
    MainUI.Watching = nil
    MainUI.AddChat('You stop watching ' .. (MainUI.Target or 'the target'))
  end
  if MainUI.Following == MainUI.Target then MainUI.Following = nil end
  MainUI.Target, MainUI.TargetId, MainUI.TargetIsPlayer = nil, nil, nil
  UiKit.Show('mu_target', false)
end
-- How another player's character moved while it was watched, a look at each frame: the runs it
-- began, so that one unbroken walk seen without a stop counts one.
MainUI.Watched = MainUI.Watched or {}
function MainUI.WatchRun(name)
  local n = NpcSet:FindNpcByName(name)
  local w = MainUI.Watched[name] or { runs = 0, running = false }
  MainUI.Watched[name] = w
  local running = n ~= nil and n:GetDoing() == 2
  if running and not w.running then w.runs = w.runs + 1 end
  w.running = running
  return true
end
-- Whether a line of that speaker is stored (that very line, when a text is given).
function MainUI.HeardFrom(name, text)
  for _, line in ipairs(MainUI.ChatLines) do
    if text then
      if line == name .. ': ' .. text then return true end
    elseif line:sub(1, #name + 2) == name .. ': ' then return true end
  end
  return false
end
UiKit.On('OnPlayerEvent', 'BeginAutoRun', function()
  if not MainUI.AutoPath then return end
  MainUI.AutoPath.Legs = MainUI.AutoPath.Legs + 1
  MainUI.NoteWalk()
end)
UiKit.On('OnPlayerEvent', 'EndAutoRun', function()
  -- Any other walk (a team mate's follow, a Go to) arrives where it ends: a role that came onto
  -- the glade after a team mate takes its welcome once she stands there.
  if not MainUI.AutoPath then
    if not MainUI.Glowing then MainUI.GladeGlow() end
    MainUI.GladeWelcome()
    return
  end
  MainUI.AutoPath.Done = true
  -- A walk ended on entering a map arrives there once its scene is shown (see TravelArrived).
  if not MainUI.AutoPath.Entered then MainUI.WalkArrived() end
end)
function MainUI.WalkArrived()
  MainUI.NoteWalk()
  MainUI.GladeGlow()
  MainUI.GladeWelcome()
end
-- A traveller who arrives on the glade takes its glow: body effect 1, an animated cover.
function MainUI.GladeGlow()
  local map = SGetMapSet():GetClientMap()
  local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
  if not map or map:GetTemplateID() ~= 2 or not me then return end
  local rp = me:GetRepresent()
  rp:AddBodyEF(1, 1, 1)
  MainUI.Glowing = rp:HasBodyEF(1)
end
-- The glow stays on the glade: a role that came to any other map has it no more.
function MainUI.GladeGlowLeft()
  local map = SGetMapSet():GetClientMap()
  local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
  if not MainUI.Glowing or not map or map:GetTemplateID() == 2 or not me then return end
  local rp = me:GetRepresent()
  rp:RmvBodyEF(1)
  MainUI.Glowing = rp:HasBodyEF(1)
end
-- The role's first arrival on the glade plays its welcome where the role stands: a scene movie
-- loaded with its place, which leaves the world and its camera to the player once it ends.
function MainUI.GladeWelcome()
  local map = SGetMapSet():GetClientMap()
  local me = SGetLocalPlayer()
  if MainUI.GladeScene or not map or map:GetTemplateID() ~= 2 or not me or MovieMgr:IsProcess() ~= 0 then return end
  local p = me:GetNpc():GetPos()
  local m = MovieMgr
  m:LoadExt(4, 1, p.x, p.y, p.z, 0, 0, 0)
  MainUI.GladeScene = { Id = m:GetCurProcessMovieId(), Local = m:IsCurLocal(), Relative = m:IsRelativePlaying(),
                        At = { x = m:GetRelativeDPos().x, y = m:GetRelativeDPos().y } }
  m:Play()
end
-- The glade's pilgrims come out as its welcome ends: the map's spawn group, which the client
-- places itself. They go with the map when the role leaves it, so every later arrival on the
-- glade calls them out again at once, with no welcome (OnMapReload); the group is spent once
-- both stand, so a call while they do places no third.
function MainUI.CallPilgrims()
  local map = SGetMapSet():GetClientMap()
  if not map or map:GetTemplateID() ~= 2 then return end
  map:EnableSpawn('pilgrims', 1)
  MainUI.Pilgrims = MainUI.PilgrimsNear(450, 650, 120)
end
-- How many pilgrims stand on the map within range of a spot (each way).
function MainUI.PilgrimsNear(x, y, range)
  local map = SGetMapSet():GetClientMap()
  if not map then return 0 end
  local n = 0
  map:RestartIterNpc()
  for _ = 1, 256 do
    local npc = map:IterNpc('Pilgrim')
    if not npc then break end
    local p = npc:GetPos()
    if math.abs(p.x - x) <= range and math.abs(p.y - y) <= range then n = n + 1 end
  end
  return n
end
local pressed, lifted = Ctrl.TouchDown, Ctrl.TouchClick
function Ctrl.TouchDown(x, y, id)
  MainUI.NoteWalk()
  if pressed then pressed(x, y, id) end
end
function Ctrl.TouchClick(x, y, id, handled)
  -- The finger that holds the chat's page, lifted off the box (slid off it before a drag began,
  -- so the box never took it), lets the page go all the same: what came meanwhile shows.
  if MainUI.ChatHeld and (MainUI.ChatHeldBy == nil or MainUI.ChatHeldBy == id) then MainUI.OnChatRelease() end
  if lifted then lifted(x, y, id, handled) end
  MainUI.NoteWalk()
end
