-- What the role wears, by a row under the bag's lock: Take off moves the first worn piece into the
-- bag (a stack of the same item with room, else the first free cell), and the row's Wear then puts
-- that piece back into the slot of its kind. The item list picks the places; the server moves it.
BagWear = BagWear or { Moves = 0, Asked = 0, Full = 0 }
function BagWear.List()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  return me and me:GetItemList()
end
-- The piece taken off, while the bag still holds it: its bag cell (from 0).
function BagWear.OffCell(list)
  if not BagWear.Off then return end
  for cell = 0, 15 do
    local item = list:GetItemByPlace(1, cell)
    if item and item:GetID() == BagWear.Off then return cell, item end
  end
end
function BagWear.Worn(list)
  for slot = 0, 8 do
    local item = list:GetEquipment(slot)
    if item then return slot, item end
  end
end
function BagWear.Refresh()
  local list = BagWear.List()
  if not list then return end
  local cell, off = BagWear.OffCell(list)
  local slot, worn = BagWear.Worn(list)
  if off then
    BagWear.Text = 'Wear ' .. UiKit.Plain(off:GetName())
  elseif worn then
    BagWear.Text = 'Take off ' .. UiKit.Plain(worn:GetName())
  else
    BagWear.Text = 'Nothing worn'
  end
  UiKit.SetText('mu_bag_wear_text', BagWear.Text, 11, 'FFFFFF', 'center')
  BagWear.RefreshRepair(list, off or worn)
end
-- What a repair of the row's piece costs (the durability it lost, at its colour's price) and of
-- everything worn; the piece in the bag counts for itself only.
function BagWear.RefreshRepair(list, piece)
  local all = list:CalcRepaireAllMoney()
  if piece then
    BagWear.RepairText = 'Repair ' .. UiKit.Plain(piece:GetName()) .. ': ' .. list:CalcRepairMoney(piece:GetID()) ..
      ', all worn: ' .. all
  else
    BagWear.RepairText = 'Repair all worn: ' .. all
  end
  UiKit.SetText('mu_bag_repair', BagWear.RepairText, 10, 'C0C8D0')
end
-- A held item's attribute changed (a fight wore the charm down): the cost follows.
local changed = OnItemEvent and OnItemEvent.ItemBoxChged
UiKit.On('OnItemEvent', 'ItemBoxChged', function(...)
  if changed then changed(...) end
  BagWear.Refresh()
end)
function BagWear.OnTap()
  local list = BagWear.List()
  if not list then return end
  local cell, off = BagWear.OffCell(list)
  if off then
    list:ReqAutoMoveItem(1, cell, 0)
    BagWear.Asked = BagWear.Asked + 1
    return
  end
  local slot, worn = BagWear.Worn(list)
  if not worn then return end
  BagWear.Off = worn:GetID()
  list:ReqAutoMoveItem(0, slot, 1)
  BagWear.Asked = BagWear.Asked + 1
end
-- A piece moved between the slots and the bag (as the server moved it): the row follows.
local moved = OnItemEvent and OnItemEvent.OnEquipMov
UiKit.On('OnItemEvent', 'OnEquipMov', function(...)
  if moved then moved(...) end
  BagWear.Moves = BagWear.Moves + 1
  local list = BagWear.List()
  if list and BagWear.Off and not BagWear.OffCell(list) then BagWear.Off = nil end
  BagWear.Refresh()
end)
-- No cell of the bag takes the piece: nothing was asked of the server.
local full = OnItemEvent and OnItemEvent.BackpackFull
UiKit.On('OnItemEvent', 'BackpackFull', function()
  if full then full() end
  BagWear.Full = BagWear.Full + 1
  BagWear.Off = nil
  MainUI.AddChat('The bag has no room for it')
end)
