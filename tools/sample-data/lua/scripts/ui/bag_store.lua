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
