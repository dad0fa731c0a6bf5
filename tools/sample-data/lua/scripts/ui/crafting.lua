-- The smithy, opened by the Craft button at the left edge: its recipes as the crafting tables list
-- them (what each takes, what it makes and costs), and Craft asks the server to make the first
-- from what the role carries. The client first checks that the role has it all and tells in the
-- chat why it cannot; the server takes the materials and the money and puts what it made into the
-- bag.
Crafting = Crafting or { Opened = 0, Asked = 0, Refused = {} }
table.insert(MainUI.Panels, 'mu_craft')
Crafting.Shop = 1
function Crafting.Part()
  local me = SGetLocalPlayer()
  return me and me:GetCompound()
end
function Crafting.OnCraftButton()
  local part = Crafting.Part()
  if MainUI.Panel == 'mu_craft' or not part then
    MainUI.ShowPanel(nil)
    return
  end
  part:OpenShop(Crafting.Shop)
end
UiKit.On('OnPlayerEvent', 'OpenCompound', function(shop, kind)
  Crafting.Opened = Crafting.Opened + 1
  if MainUI.Panel ~= 'mu_craft' then MainUI.ShowPanel('mu_craft') end
  Crafting.Refresh()
end)
-- A recipe: its words, then what it takes and makes, then its cost.
function Crafting.Recipe(rules, i)
  local takes = {}
  for k = 0, rules:GetMaterialNum(i) - 1 do
    local m = rules:GetMaterial(i, k)
    if m then takes[#takes + 1] = m:GetName() .. ' x' .. m:GetItemCount() end
  end
  local result = rules:GetResult(i)
  return rules:GetRuleDesc(i) .. '\n' .. table.concat(takes, ', ') .. ' make ' .. (result and result:GetName() or '?') ..
    '\nCost: ' .. rules:GetMoneyVal(i, 0) .. ' money, ' .. rules:GetFatigueCost(i) .. ' fatigue'
end
function Crafting.Refresh()
  local part = Crafting.Part()
  if not part then return end
  local rules = part:FilterRules()
  local lines = {}
  Crafting.Rules = rules:GetNum()
  for i = 0, Crafting.Rules - 1 do lines[#lines + 1] = Crafting.Recipe(rules, i) end
  Crafting.Text = table.concat(lines, '\n')
  Crafting.ShopName = part:GetCurShopName()
  UiKit.SetText('mu_craft_title', Crafting.ShopName, 16, 'E0B030')
  UiKit.SetText('mu_craft_text', Crafting.Text, 12)
end
Crafting.Why = { [1] = 'The materials do not fit the recipe', [2] = 'You lack the item to work on',
  [3] = 'You lack the materials', [4] = 'No such recipe here', [6] = 'You lack the money',
  [18] = 'You are too tired' }
function Crafting.OnCraft()
  local part = Crafting.Part()
  local rules = part and part:GetFilterRules()
  if not rules or rules:GetNum() < 1 then return end
  local entry = rules:GetRuleIdx(0)
  -- Without what the recipe takes the request would gather in vain: the check says why first.
  local code = part:ChkRuleExceptSrc(entry, 1)
  if code ~= 0 then
    Crafting.Refused[#Crafting.Refused + 1] = code
    MainUI.AddChat(Crafting.Why[code] or ('Crafting failed (' .. code .. ')'))
    return
  end
  Crafting.Asked = Crafting.Asked + 1
  part:ReqCompound(entry, 1)
end
UiKit.On('OnItemEvent', 'CompoundResult', function(code)
  Crafting.Refused[#Crafting.Refused + 1] = code
  if code ~= 0 then MainUI.AddChat(Crafting.Why[code] or ('Crafting failed (' .. code .. ')')) end
end)
