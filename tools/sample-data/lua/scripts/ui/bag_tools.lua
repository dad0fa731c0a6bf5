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
  Drop = 'Drop: drag an item from the bag onto it to throw the item away',
}
function BagTools.Hint(text)
  local last = MainUI.Chat[#MainUI.Chat]
  if last and last.Text == text then return end
  MainUI.AddChat(text)
end
function BagTools.OnSplitTap() BagTools.Hint(BagTools.Hints.Split) end
function BagTools.OnDropTap() BagTools.Hint(BagTools.Hints.Drop) end
