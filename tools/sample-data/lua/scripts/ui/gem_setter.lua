-- The bag's Gem: the first gem of the gem room goes into the first empty gem slot of what the role
-- wears. The server is asked; its script call sets the gem into the slot, and the chat tells what
-- the piece now holds and what the gem gives its wearer (the gem table's attribute and value).
Gems = Gems or { Asked = 0 }
function Gems.List()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  return me and me:GetItemList()
end
function Gems.OnGem()
  local list = Gems.List()
  if not list then return end
  local gem = list:GetItemByPlace(10, 0)
  for s = 0, 8 do
    local gear = list:GetEquipment(s)
    for i = 0, (gear and gear:GetSlotCount() or 0) - 1 do
      if gem and gear:IsSlotEmpty(i) == 1 then
        Gems.Asked = Gems.Asked + 1
        SCallSvr('ReqInlay', gear:GetID(), i, gem:GetID())
        return
      end
    end
  end
  MainUI.AddChat(gem and 'Nothing worn has an empty gem slot' or 'The gem room holds no gem')
end
-- The server set a gem (genre, detail, particular, level) into a slot of a worn piece.
function Gems.Inlaid(id, slot, g, d, p, l)
  local list = Gems.List()
  local gear = list and list:SearchID(id)
  if not gear or gear:Inlay(g, d, p, l, slot) ~= 1 then return end
  local gem = G_ItemMgr:GetDescItemByItemIdStr(gear:GetInlaidGemStr(slot))
  local attr = gem and G_ItemMgr:GetGemAttr(gem)
  Gems.Set = { Gear = gear:GetName(), Gem = gem and gem:GetName(), Slot = slot, Inlaid = gear:GetInlayedCount(),
    Empty = gear:GetEmptySlotCount(), Kind = attr and attr.nType, Value = attr and attr.nVal,
    Image = gem and G_ItemMgr:GetGemTipImage(gem) }
  MainUI.AddChat(tostring(Gems.Set.Gem) .. ' set into the ' .. Gems.Set.Gear .. ': +' .. tostring(Gems.Set.Value) ..
    ' to its wearer')
end
-- The gem slots the server gives a piece (its id, how many, the gem in the first or zeros): the
-- bag's cells show them in the piece's tooltip.
function Gems.Slots(id, slots, g, d, p, l)
  local list = Gems.List()
  local gear = list and list:SearchID(id)
  if not gear then return end
  gear:SetSlotCount(slots)
  if g and g ~= 0 then gear:Inlay(g, d, p, l, 0) end
  Gems.Slotted = { Id = id, Slots = gear:GetSlotCount(), Inlaid = gear:GetInlayedCount(), Empty = gear:GetEmptySlotCount() }
  MainUI.RefreshBag()
end
-- A tooltip's line of a piece's gem slots: each gem by name and what it gives, an empty slot as
-- empty; nothing for an item without slots.
function Gems.SlotsLine(item)
  local n = item:GetSlotCount()
  if n <= 0 then return '' end
  local slots = {}
  for s = 0, n - 1 do
    local gem = item:IsSlotEmpty(s) ~= 1 and G_ItemMgr:GetDescItemByItemIdStr(item:GetInlaidGemStr(s))
    local attr = gem and G_ItemMgr:GetGemAttr(gem)
    slots[#slots + 1] = gem and (UiKit.Plain(gem:GetName()) .. (attr and (' +' .. attr.nVal) or '')) or 'empty'
  end
  return '\nGem slots: ' .. table.concat(slots, ', ')
end
-- The gem room's cells, under the bag's lock: sixteen open at first; the row asks the server for
-- one more, and the server's answer (S2C[15], how many it opened) opens them in the client's room.
function Gems.RefreshRoom()
  local list = Gems.List()
  if not list then return end
  local opened = list:GetOpenedGemSpace()
  Gems.RoomText = 'Gem room: ' .. (16 + opened) .. ' cells, ' .. opened .. ' opened'
  UiKit.SetText('mu_bag_gem_room_text', Gems.RoomText, 11, 'FFFFFF', 'center')
end
function Gems.OnMoreRoom()
  Gems.RoomAsked = (Gems.RoomAsked or 0) + 1
  SCallSvr('ReqGemRoom', 1)
end
function Gems.RoomOpened(n)
  local list = Gems.List()
  if not list or not n or n < 1 then return end
  list:OpenGemSpace(n)
  Gems.RoomOpens = (Gems.RoomOpens or 0) + 1
  Gems.RefreshRoom()
  MainUI.AddChat(Gems.RoomText)
end
