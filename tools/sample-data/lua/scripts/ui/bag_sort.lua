-- The bag's Sort: the item list asks the server to arrange the bag and arranges its own the same
-- way at once (the server moves nothing of it): stacks of one kind merged, the items in order from
-- the first cell. What the bag held before and after stays noted, and the chat tells how many cells
-- it frees.
BagSort = BagSort or {}
function BagSort.Cells(list)
  local cells, used = {}, 0
  for i = 1, 16 do
    local item = list:GetItemByPlace(1, i - 1)
    local slot = UiKit.Win('mu_bag_slot' .. i)
    local drag = UiKit.Win('mu_bag_drag' .. i)
    cells[i] = { Genre = item and item:GetGenre(), Count = item and item:GetItemCount(),
      Tip = slot and tostring(slot:getTooltipText()) or '', Lifts = drag and drag:getProperty('ContainerDraggingEnabled') }
    if item then used = used + 1 end
  end
  return cells, used
end
function BagSort.OnSort()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetItemList()
  if not list then return end
  local before, usedBefore = BagSort.Cells(list)
  BagSort.Before = before
  list:ReqArange(1)
  list:DoArange(1)
  MainUI.RefreshBag()
  local after, used = BagSort.Cells(list)
  BagSort.After = after
  BagSort.Sorted = (BagSort.Sorted or 0) + 1
  BagSort.Freed = usedBefore - used
  MainUI.AddChat('The bag sorted: ' .. used .. ' cells hold its items, ' .. BagSort.Freed .. ' freed')
  -- The sorted items begin at the first cell: the bag shows its first page at once, without a
  -- slide, and its first tab with it.
  local pages = MainUI.BagPages()
  if pages then
    BagSort.FromPage = pages:GetSelPageIdx()
    pages:DirectMovePage(0, 0)
    BagSort.ToPage, BagSort.Moving = pages:GetSelPageIdx(), pages:GetMovingState()
    local tab = UiKit.Win('mu_bag_tab1')
    if tab and tab:getProperty('Selected') ~= 'True' then tab:setProperty('Selected', 'True') end
  end
end
