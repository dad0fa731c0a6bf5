-- The chat room a line said goes to, chosen in a list above the chat box: the sample's own room for
-- all first, then the rooms the game tells the player is in, in their numbers' order. A room the
-- game takes away leaves the list; if it was the chosen one, lines go to the first room again.
ChatRoom = ChatRoom or { Told = {} }
ChatRoom.All = 1
ChatRoom.Names = { [1] = 'All', [2] = 'World', [3] = 'Nearby', [5] = 'Team', [7] = 'League' }

function ChatRoom.Combo()
  local w = UiKit.Win('mu_chat_room')
  return w and tolua.cast(w, 'ZGUI::SComboBox')
end
function ChatRoom.Name(channel, name)
  return (name and name ~= '' and name) or ChatRoom.Names[channel] or ('Room ' .. channel)
end
-- The room lines go to: the chosen row's, else the sample's room for all.
function ChatRoom.Id()
  local combo = ChatRoom.Combo()
  local row = combo and combo:getSelectedItem()
  return row and row:getID() or ChatRoom.All
end

function ChatRoom.Choose(combo, row)
  combo:clearAllSelections()
  if row then combo:setItemSelectState(row, true) end
  ChatRoom.Chosen = row and row:getID()
end

function ChatRoom.Add(channel, name)
  local combo = ChatRoom.Combo()
  if not combo then return end
  local text = ChatRoom.Name(channel, name)
  -- A room told again (a link lost and back tells them all again) keeps its one row.
  if combo:findItemWithText(text, nil) then return end
  local before
  for i = 0, combo:getItemCount() - 1 do
    local row = combo:getListboxItemFromIndex(i)
    if row:getID() > channel then
      before = row
      break
    end
  end
  local item = UiKit.ComboRow(text, channel)
  if before then combo:insertItem(item, before) else combo:addItem(item) end
end

function ChatRoom.Remove(channel)
  local combo = ChatRoom.Combo()
  local list = combo and combo:getDropList()
  local row = list and list:getListboxItemByID(channel)
  if not row then return end
  local chosen = row:isSelected()
  combo:removeItem(row)
  ChatRoom.Removed = (ChatRoom.Removed or 0) + 1
  if chosen then ChatRoom.Choose(combo, combo:getListboxItemFromIndex(0)) end
end

-- The list holds the sample's room and every room told so far (the game may tell them before the
-- interface shows).
function ChatRoom.Fill()
  ChatRoom.Add(ChatRoom.All, nil)
  for channel, name in pairs(ChatRoom.Told) do ChatRoom.Add(channel, name) end
  local combo = ChatRoom.Combo()
  if combo and not combo:getSelectedItem() then ChatRoom.Choose(combo, combo:getListboxItemFromIndex(0)) end
end

function ChatRoom.OnOpen()
  local combo = ChatRoom.Combo()
  if combo then combo:showDropList() end
end
-- The finger lifted on the list: the row it selected becomes the room; lifted off the rows, the
-- list closes on the room it had. The list closes first: closing puts back the row it last
-- accepted, which a choice made while it is open would not outlive.
function ChatRoom.OnChosen()
  local combo = ChatRoom.Combo()
  if not combo then return end
  local row = combo:getSelectedItem()
  combo:hideDropList()
  local list = combo:getDropList()
  ChatRoom.Choose(combo, row or (list and ChatRoom.Chosen and list:getListboxItemByID(ChatRoom.Chosen)))
  if row then ChatRoom.Picks = (ChatRoom.Picks or 0) + 1 end
end

if not ChatRoom.Hooked then
  ChatRoom.Hooked = true
  local added = OnChatEvent and OnChatEvent.AddChannel
  UiKit.On('OnChatEvent', 'AddChannel', function(channel, name, ...)
    if added then added(channel, name, ...) end
    ChatRoom.Told[channel] = name
    ChatRoom.Add(channel, name)
  end)
  local removed = OnChatEvent and OnChatEvent.RmvChannel
  UiKit.On('OnChatEvent', 'RmvChannel', function(channel, ...)
    if removed then removed(channel, ...) end
    if MainUI.Channels then MainUI.Channels[channel] = nil end
    ChatRoom.Told[channel] = nil
    ChatRoom.Remove(channel)
  end)
  local shown = MainUI.Show
  function MainUI.Show(...)
    shown(...)
    ChatRoom.Fill()
  end
end
