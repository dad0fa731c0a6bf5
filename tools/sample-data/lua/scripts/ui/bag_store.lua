-- The bag's Store: a hundred of the bag's money goes into the warehouse at once, and the server is
-- told; its money record then says what the bag and the warehouse hold.
BagStore = BagStore or { Amount = 100, Stored = 0 }
function BagStore.OnStore()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetItemList()
  if not list then return end
  if list:ReqMoveMoney(1, 2, BagStore.Amount) ~= 1 then
    MainUI.AddChat('The bag holds less than ' .. BagStore.Amount .. ' money to store')
    return
  end
  BagStore.Stored = BagStore.Stored + 1
  MainUI.RefreshMoney()
  MainUI.AddChat('Stored ' .. BagStore.Amount .. ' money: ' .. list:GetMoneyByPlace(2) .. ' in the warehouse')
end
local changed = OnItemEvent and OnItemEvent.MoneyChged
UiKit.On('OnItemEvent', 'MoneyChged', function(place, money)
  if changed then changed(place, money) end
  if place == 2 then BagStore.Warehouse = money end
end)
-- Store and Take under the bag's lock: ten of the bag's bound money goes into the warehouse, or ten
-- of the warehouse's back, and the server is told; its bound money record then says what the bag
-- and the warehouse hold. The warehouse's bound money shows on the row.
BagStore.BoundAmount = 10
BagStore.BoundMoves = BagStore.BoundMoves or { Stored = 0, Taken = 0, Refused = 0 }
function BagStore.RefreshBound()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetItemList()
  if not list then return end
  BagStore.BoundText = 'Take ' .. BagStore.BoundAmount .. ' bound (' .. list:GetBindMoney(1) .. ' kept)'
  UiKit.FitText('mu_bag_bound_take_text', BagStore.BoundText, 11, 'FFFFFF', 'center')
end
local function moveBound(from, to, kind, why)
  local me = SGetLocalPlayer and SGetLocalPlayer()
  local list = me and me:GetItemList()
  if not list then return end
  if list:ReqMoveBindMoney(from, to, BagStore.BoundAmount) ~= 1 then
    BagStore.BoundMoves.Refused = BagStore.BoundMoves.Refused + 1
    MainUI.AddChat(why)
    return
  end
  BagStore.BoundMoves[kind] = BagStore.BoundMoves[kind] + 1
  MainUI.RefreshMoney()
  BagStore.RefreshBound()
end
function BagStore.OnStoreBound()
  moveBound(1, 2, 'Stored', 'The bag holds less than ' .. BagStore.BoundAmount .. ' bound money to store')
end
function BagStore.OnTakeBound()
  moveBound(2, 1, 'Taken', 'The warehouse keeps less than ' .. BagStore.BoundAmount .. ' bound money')
end
local boundChanged = OnItemEvent and OnItemEvent.BindMoneyChged
UiKit.On('OnItemEvent', 'BindMoneyChged', function(place, money)
  if boundChanged then boundChanged(place, money) end
  if place == 2 then BagStore.BoundWarehouse = money end
  BagStore.RefreshBound()
end)
