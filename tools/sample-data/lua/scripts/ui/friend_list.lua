-- The friends panel, opened by the Friends button at the left edge: the role's friends as the
-- server lists them (a name, its level and whether it is online), a name typed and Add asks the
-- server to make that player a friend; a friend's row tapped and Remove asks it to take that
-- friend off the list, and Look shows what that friend wears. A player asking to be a friend
-- waits in the last row with Yes and No. Under the name box Gift sends the chosen friend the day's
-- fatigue gift and Take collects the one that friend sent, beside the friends held of the places the
-- role has and the gifts collected today; the last line lists the recent contacts, the people the
-- role exchanged private lines or mail with. The friend module keeps the list; the panel shows what it tells.
FriendList = FriendList or { Names = {}, Info = {}, Added = 0, Syncs = 0, Seen = 0, Asking = {}, Gifts = {} }
table.insert(MainUI.Panels, 'mu_friends')
FriendList.Rows = 3
function FriendList.OnFriends()
  MainUI.ShowPanel('mu_friends')
  if MainUI.Panel ~= 'mu_friends' then UiKit.HideKeyboard() end
  FriendList.Refresh()
end
function FriendList.OnClose()
  UiKit.HideKeyboard()
  MainUI.ShowPanel(nil)
end
function FriendList.Has(name)
  for _, n in ipairs(FriendList.Names) do
    if n == name then return true end
  end
  return false
end
function FriendList.Refresh()
  FriendList.RefreshCounts()
  FriendList.RefreshRecent()
  local asker = FriendList.Asking[1]
  UiKit.Show('mu_friend_ask', asker ~= nil)
  FriendList.AskText = asker and (asker .. ': be friends?') or nil
  if asker then UiKit.SetText('mu_friend_ask_text', FriendList.AskText, 11, 'E0B030') end
  for i = 1, FriendList.Rows do
    local name = (not asker or i < FriendList.Rows) and FriendList.Names[i] or nil
    local row = 'mu_friend_row' .. i
    UiKit.Show(row, name ~= nil)
    UiKit.Show(row .. '_mark', name ~= nil and name == FriendList.Chosen)
    if name then
      local info = FriendList.Info[name] or {}
      UiKit.SetText(row .. '_text', name .. '  level ' .. (info.Level or 0) .. '  ' ..
        ((info.Online or 0) ~= 0 and 'online' or 'offline'), 12, (info.Online or 0) ~= 0 and '80E080' or 'C0C0C0')
    end
  end
end
function FriendList.OnRow(i)
  FriendList.Chosen = FriendList.Names[i]
  FriendList.Refresh()
end
for i = 1, FriendList.Rows do FriendList['OnRow' .. i] = function() FriendList.OnRow(i) end end
function FriendList.OnKeyboard() UiKit.Keyboard('mu_friend_name') end
-- A friend request names a player (kind 1: into the friends); the module refuses its own name, a
-- friend already listed or a full list, and tells why in the chat.
function FriendList.OnAdd()
  UiKit.HideKeyboard()
  local name = UiKit.TrimmedText('mu_friend_name')
  if name == '' then return end
  FriendList.AddAsked = name
  if FrdMgr:ReqAddFrd(name, 1) == 1 then UiKit.ClearEdit('mu_friend_name') end
end
function FriendList.OnRemove()
  local name = FriendList.Chosen
  if not name then
    MainUI.AddChat('Tap a friend, then Remove')
    return
  end
  FriendList.RemoveAsked = name
  FrdMgr:ReqRmvFrd(name)
end
-- Look shows the chosen friend's equipment: the server sends it with the friend's look, and the
-- chat tells what the friend wears, each piece of an armour set with the set's name.
function FriendList.OnLook()
  local name = FriendList.Chosen
  local me = SGetLocalPlayer()
  if not name or not me then
    MainUI.AddChat('Tap a friend, then Look')
    return
  end
  FriendList.LookAsked = name
  me:GetItemViewer():ReqViewEquipByName(name, 0, 0)
end
UiKit.On('OnItemEvent', 'RcvEquipView', function(model, value)
  local viewer = SGetLocalPlayer() and SGetLocalPlayer():GetItemViewer()
  local worn, sets = {}, {}
  for part = 0, 8 do
    local item = viewer and viewer:GetEquipByPart(part)
    if item then
      -- A piece of an armour set names its set, and the set's state on the friend its active pieces.
      local set = item:GetArmorsetID() > 0 and G_ItemMgr and G_ItemMgr:GetDescArmorset(item:GetArmorsetID())
      worn[#worn + 1] = item:GetName() .. (set and ' (' .. set:GetName() .. ')' or '')
      if set then
        local state = viewer:GetArmorsetState(item:GetArmorsetID())
        sets[#sets + 1] = set:GetName() .. ' ' .. (state and state.ActivedCount or 0) .. ' active'
      end
    end
  end
  FriendList.Viewed = { Name = model and model:GetName() or '?', Worn = table.concat(worn, ', '),
    Sets = table.concat(sets, ', ') }
  MainUI.AddChat(UiKit.Plain(FriendList.Viewed.Name) .. ' wears ' .. (#worn > 0 and FriendList.Viewed.Worn or 'nothing'))
end)
-- The players asking to be friends come whole at every entry; the first waits for Yes or No.
UiKit.On('OnFriendEvent', 'OnStartSyncAppInfo', function()
  FriendList.Asking = {}
  FriendList.Refresh()
end)
UiKit.On('OnFriendEvent', 'OnReqAddFrd', function(name)
  for _, n in ipairs(FriendList.Asking) do
    if n == name then return end
  end
  table.insert(FriendList.Asking, name)
  FriendList.Refresh()
end)
local function answerAsker(accept)
  local name = FriendList.Asking[1]
  if not name then return end
  FriendList.Answered = { Name = name, Accept = accept, Sent = FrdMgr:ReplyReqAddFrd(accept, name, 1) }
  if FriendList.Answered.Sent ~= 1 then return end
  table.remove(FriendList.Asking, 1)
  -- Turned down, the module forgets the request itself; taken, the server's friend does.
  if accept == 0 then FrdMgr:DeleteMemApplication(name) end
  FriendList.Refresh()
end
function FriendList.OnAskYes() answerAsker(1) end
function FriendList.OnAskNo() answerAsker(0) end
-- The request taken: the server made the player a friend.
UiKit.On('OnFriendEvent', 'OnReplyAddSuc', function(name)
  FriendList.Accepted = name
end)
-- The whole list comes again at every entry and after a removal: emptied, then each friend added.
UiKit.On('OnFriendEvent', 'OnStartSyncFrdInfo', function()
  FriendList.Names, FriendList.Info, FriendList.Chosen = {}, {}, nil
  FriendList.Syncs = FriendList.Syncs + 1
  FriendList.Refresh()
end)
-- Flag 1: added now (the server took the request), 0: listed by the whole list.
UiKit.On('OnFriendEvent', 'OnFriendAdded', function(name, group, info, flag)
  if group ~= 1 then return end
  if not FriendList.Has(name) then table.insert(FriendList.Names, name) end
  FriendList.Info[name] = { Level = info and info.Level or 0, Online = info and info.Online or 0 }
  if flag == 1 then
    FriendList.Added = FriendList.Added + 1
    MainUI.AddChat(UiKit.Plain(name) .. ' is now your friend')
  end
  FriendList.Refresh()
end)
UiKit.On('OnFriendEvent', 'OnFriendRmved', function(group, name)
  for i, n in ipairs(FriendList.Names) do
    if n == name then table.remove(FriendList.Names, i) break end
  end
  FriendList.Refresh()
end)
-- A friend or a recent contact coming into the game or leaving it: the row and the recent line
-- show it and the chat tells it.
UiKit.On('OnFriendEvent', 'OnFriendOnline', function(name, online)
  if FriendList.Info[name] then FriendList.Info[name].Online = online end
  local partner = FriendList.Partners and FriendList.Partners[name]
  if partner then partner.Online = online end
  FriendList.Seen = FriendList.Seen + 1
  MainUI.AddChat(UiKit.Plain(name) .. (online ~= 0 and ' is online' or ' went offline'))
  FriendList.Refresh()
  FriendList.RefreshRecent()
end)
-- The friends held of the places the role's level and the places bought give, and the fatigue
-- gifts collected today.
function FriendList.RefreshCounts()
  FriendList.CountText = 'Friends ' .. FrdMgr:GetRealFriendNum() .. '/' .. FrdMgr:GetRealFriendLimit() ..
    '  gifts ' .. FrdMgr:GetFatigueCnt()
  UiKit.SetText('mu_friend_counts', FriendList.CountText, 11, 'C0C0C0')
end
-- The recent contacts, newest first, each with the level and state the friend module reported.
function FriendList.RefreshRecent()
  local parts = {}
  local name = SocietyUtility:BeginItrRecentTouch()
  while name do
    parts[#parts + 1] = name
    name = SocietyUtility:NextRecentTouch()
  end
  for i, n in ipairs(parts) do
    local info = FriendList.Partners and FriendList.Partners[n]
    if info then parts[i] = n .. ' ' .. info.Level .. (info.Online ~= 0 and ' on' or ' off') end
  end
  FriendList.RecentText = 'Recent: ' .. (#parts > 0 and table.concat(parts, ', ') or 'none')
  UiKit.SetText('mu_friend_recent', FriendList.RecentText, 11, 'A0C0E0')
end
-- A partner's data reported (a private line's speaker the server listed among the contacts): read
-- once here, as the module marks a partner wanted whenever its data is asked.
UiKit.On('OnChatEvent', 'ChaterInfoChg', function(name)
  FriendList.Partners = FriendList.Partners or {}
  FriendList.Partners[name] = { Level = SocietyUtility:GetLv(name), Online = SocietyUtility:GetOnlineState(name) }
  FriendList.PartnerReports = (FriendList.PartnerReports or 0) + 1
  FriendList.RefreshRecent()
end)
-- The chosen friend's fatigue gift: Gift sends the day's one, Take collects the one the friend
-- sent; the module refuses a gift already sent or none waiting, and tells why in the chat.
local function AskForChosen(button, ask)
  local name = FriendList.Chosen
  if not name then
    MainUI.AddChat('Tap a friend, then ' .. button)
    return nil
  end
  return { Name = name, Sent = ask(name) }
end
function FriendList.OnGift()
  FriendList.GiftAsked = AskForChosen('Gift', function(name) return FrdMgr:ReqGiveFatigue(name) end) or FriendList.GiftAsked
end
function FriendList.OnTake()
  FriendList.TakeAsked = AskForChosen('Take', function(name) return FrdMgr:ReqReceiveFatigue(name) end) or FriendList.TakeAsked
end
UiKit.On('OnFriendEvent', 'OnSendFatigue', function(name)
  FriendList.Gifts.Sent = name
  MainUI.AddChat('Fatigue gift sent to ' .. UiKit.Plain(name))
  FriendList.Refresh()
end)
UiKit.On('OnFriendEvent', 'OnReceiveFatigue', function(name)
  FriendList.Gifts.Taken = name
  MainUI.AddChat('Fatigue gift taken from ' .. UiKit.Plain(name))
  FriendList.Refresh()
end)
UiKit.On('OnFriendEvent', 'OnReceiveNewFatigue', function(name)
  FriendList.Gifts.Waiting = name
  FriendList.Refresh()
end)
