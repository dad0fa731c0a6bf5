-- The tabs under the bag's foot that take a stack dropped on them: Split halves it into the bag's
-- first free cell, Drop throws it away. The server answers both; the bag shows what it sends.
BagTools = BagTools or { Splits = 0, Throws = 0 }
-- The bag cell (from 1) of the dragged item, and the item held there.
function BagTools.Dropped(args)
  local e = args and tolua.cast(args, 'const ZGUI::DragDropEventArgs')
  local cell = tonumber(string.match(e and e.dragDropItem and e.dragDropItem:getName() or '', '^mu_bag_drag(%d+)$'))
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetItemList()
  local item = cell and list and list:GetItemByPlace(1, cell - 1)
  return cell, item, list
end
function BagTools.OnSplit(args)
  local cell, item, list = BagTools.Dropped(args)
  if not item or item:GetItemCount() < 2 then return end
  for i = 1, 16 do
    if not list:GetItemByPlace(1, i - 1) then
      local half = math.floor(item:GetItemCount() / 2)
      BagTools.Split = { From = cell, To = i, Count = half }
      list:ReqMoveItem(1, cell - 1, 1, i - 1, half)
      BagTools.Splits = BagTools.Splits + 1
      return
    end
  end
end
function BagTools.OnDrop(args)
  local cell, item, list = BagTools.Dropped(args)
  if not item then return end
  BagTools.Thrown = { Cell = cell, Id = item:GetID(), Name = item:GetName() }
  list:ReqThrow(item:GetID())
  BagTools.Throws = BagTools.Throws + 1
end
-- A plain tap on a tab takes nothing: the chat box tells how the tab is used, once while it is
-- the newest line.
BagTools.Hints = {
  Split = 'Split: drag a stack from the bag onto it to halve the stack',
  Drop = 'Drop: drag an item from the bag onto it to throw the item away, tap it to take the last one back',
}
function BagTools.Hint(text)
  local last = MainUI.Chat[#MainUI.Chat]
  if last and last.Text == text then return end
  MainUI.AddChat(text)
end
function BagTools.OnSplitTap() BagTools.Hint(BagTools.Hints.Split) end
-- What is thrown away the warehouse keeps a while: each item it takes joins the restore list, and
-- a tap on Drop asks the newest one back into the bag; a cell the warehouse empties leaves the list.
BagTools.Restores = BagTools.Restores or 0
function BagTools.List()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  return me and me:GetItemList()
end
function BagTools.RestoreNames(list)
  local names = {}
  for i = 0, list:GetRestoreCnt() - 1 do
    local item = list:GetRestoreItem(i)
    names[#names + 1] = item and (item:GetName() .. ' x' .. item:GetItemCount()) or '?'
  end
  return table.concat(names, ', ')
end
BagTools.RestoreCodes = {
  [1] = 'Nothing thrown away to take back',
  [2] = 'The bag has no room to take it back',
  [3] = 'The gem room has no room to take it back',
}
function BagTools.OnDropTap()
  local list = BagTools.List()
  local n = list and list:GetRestoreCnt() or 0
  if n == 0 then
    BagTools.Hint(BagTools.Hints.Drop)
    return
  end
  local item = list:GetRestoreItem(n - 1)
  local code = list:ReqGetRestoreItem(n - 1)
  if code ~= 0 then
    MainUI.AddChat(BagTools.RestoreCodes[code] or ('Not taken back: ' .. code))
    return
  end
  for c = 0, 11 do
    local kept = list:GetItemByPlace(2, c)
    if kept and kept:GetID() == item:GetID() then
      -- A gem goes back into the gem room, anything else into the bag.
      list:ReqAutoMoveItem(2, c, item:GetGenre() == 5 and 10 or 1)
      BagTools.Restores = BagTools.Restores + 1
      BagTools.Restoring = item:GetName()
      return
    end
  end
end
local boxChanged = OnItemEvent and OnItemEvent.ItemBoxChged
UiKit.On('OnItemEvent', 'ItemBoxChged', function(place, col, item, ...)
  if boxChanged then boxChanged(place, col, item, ...) end
  local list = place == 2 and BagTools.List()
  if not list then return end
  if item then
    list:SyncRestoreItem(item:GetID())
    BagTools.Kept = BagTools.RestoreNames(list)
    MainUI.AddChat('Kept in the warehouse: ' .. BagTools.Kept .. ' (tap Drop to take it back)')
    return
  end
  for i = list:GetRestoreCnt() - 1, 0, -1 do
    if not list:GetRestoreItem(i) then list:RemoveFromRestore(i) end
  end
  if BagTools.Restoring then
    MainUI.AddChat('Taken back: ' .. BagTools.Restoring)
    BagTools.Restored, BagTools.Restoring = BagTools.Restoring, nil
  end
end)
