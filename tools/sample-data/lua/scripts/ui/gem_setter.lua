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
