-- Things lying on the ground: each one the server throws down is offered on the Pick up button; a
-- tap on it sends the role to pick it up, and once picked it flies into the bag's button.
GroundLoot = GroundLoot or { Lying = {}, Added = 0, Picked = 0 }
function GroundLoot.First()
  local first
  for id in pairs(GroundLoot.Lying) do
    if not first or id < first then first = id end
  end
  return first
end
function GroundLoot.Refresh()
  local id = GroundLoot.First()
  if id then UiKit.SetText('mu_pick_text', 'Pick up ' .. GroundLoot.Lying[id], 13, 'FFFFFF', 'center') end
  UiKit.Show('mu_pick', id ~= nil)
  -- Over a panel opened before it (the bag's Lock reaches over its left end and hid its start).
  local button = id and UiKit.Win('mu_pick')
  if button then button:moveToFront() end
end
function GroundLoot.OnPick()
  local id = GroundLoot.First()
  if not id or not G_PlayerCtrl then return end
  GroundLoot.Asked = id
  G_PlayerCtrl:PickupObject(id)
end
UiKit.On('OnRepresentEvent', 'ObjAdd', function(obj)
  GroundLoot.Lying[obj:GetID()] = UiKit.Plain(obj:GetName())
  GroundLoot.Added = GroundLoot.Added + 1
  GroundLoot.Refresh()
end)
UiKit.On('OnRepresentEvent', 'ObjRmv', function(obj)
  local id = obj:GetID()
  GroundLoot.Gone = GroundLoot.Lying[id] or GroundLoot.Gone
  GroundLoot.Lying[id] = nil
  GroundLoot.Refresh()
end)
-- A thing picked up flies to the bag's button (its middle on the screen, in pixels).
UiKit.On('OnRepresentEvent', 'ObjTryMove', function(id, kind)
  local bag = UiKit.Win('mu_bag_button')
  if not bag then return 0, 0, 100 end
  local convert, middle = ZGUI.CoordConverter, ZGUI.UDim(0.5, 0)
  local x, y = math.floor(convert:windowToScreenX(bag, middle)), math.floor(convert:windowToScreenY(bag, middle))
  GroundLoot.FlewTo = { X = x, Y = y }
  return x, y, 100
end)
UiKit.On('OnPlayerEvent', 'OnPickUp', function()
  GroundLoot.Picked = GroundLoot.Picked + 1
  GroundLoot.PickedName = GroundLoot.Gone
end)
-- The nearest thing within reach of the role, or nil.
UiKit.On('OnPlayerEvent', 'OnPlayerFocused', function(obj)
  GroundLoot.Focused = obj and obj:GetID() or nil
end)
