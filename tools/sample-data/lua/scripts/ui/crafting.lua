-- The smithy, opened by the Craft button at the left edge: its recipes as the crafting tables list
-- them (what each takes, what it makes and costs), and Craft asks the server to make the first
-- from what the role carries. The client first checks that the role has it all and tells in the
-- chat why it cannot; the server takes the materials and the money and puts what it made into the
-- bag. Bench turns the panel to the herbalist's bench, a life-skill shop, whose recipe also tells
-- the life skill it asks and what the role's standing in it gains; the client refuses its Craft
-- while the role lacks that skill. While the panel is open a tap on a bag cell chooses its item
-- for a recipe (a second tap lets it go): the client finds the shop's recipe the chosen items make
-- and what it costs, and Make asks the server to make it from them.
Crafting = Crafting or { Opened = 0, Asked = 0, Refused = {}, LifeOpened = 0, LifeRefused = {},
  Chosen = {}, ChosenAsked = 0, ChosenRefused = {} }
table.insert(MainUI.Panels, 'mu_craft')
Crafting.Shop, Crafting.Bench = 1, 2
Crafting.Open = Crafting.Shop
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
  Crafting.Open = Crafting.Shop
  Crafting.LetAllGo()
  part:OpenShop(Crafting.Shop)
end
function Crafting.OnBench()
  local part = Crafting.Part()
  if not part then return end
  Crafting.Open = Crafting.Open == Crafting.Bench and Crafting.Shop or Crafting.Bench
  part:OpenShop(Crafting.Open)
end
UiKit.On('OnPlayerEvent', 'OpenCompound', function(shop, kind)
  Crafting.Opened = Crafting.Opened + 1
  if MainUI.Panel ~= 'mu_craft' then MainUI.ShowPanel('mu_craft') end
  Crafting.Refresh()
end)
-- A life-skill shop opens without naming itself: the shop asked for is the open one.
UiKit.On('OnPlayerEvent', 'OnLifeProduceOpen', function()
  Crafting.LifeOpened = Crafting.LifeOpened + 1
  if MainUI.Panel ~= 'mu_craft' then MainUI.ShowPanel('mu_craft') end
  Crafting.Refresh()
end)
-- What a life-skill recipe gains the role, by its standing in the skill (GetGainCond).
Crafting.Gains = { [0] = 'not learnt', [1] = 'no gain', [2] = 'little gain', [3] = 'full gain' }
-- A recipe: its words, then what it takes and makes, then its cost.
function Crafting.Recipe(rules, i)
  local takes = {}
  for k = 0, rules:GetMaterialNum(i) - 1 do
    local m = rules:GetMaterial(i, k)
    if m then takes[#takes + 1] = m:GetName() .. ' x' .. m:GetItemCount() end
  end
  local result = rules:GetResult(i)
  local skill = rules:GetLifeSkillId(i)
  local life = skill > 0 and ('\nLife skill ' .. skill .. ' at ' .. rules:GetExcLifeSkillLv(i) .. ': ' ..
    (Crafting.Gains[rules:GetGainCond(i)] or '?') .. ', +' .. rules:GetProfencyGain(i)) or ''
  return rules:GetRuleDesc(i) .. '\n' .. table.concat(takes, ', ') .. ' make ' .. (result and result:GetName() or '?') ..
    '\nCost: ' .. rules:GetMoneyVal(i, 0) .. ' money, ' .. rules:GetFatigueCost(i) .. ' fatigue' .. life
end
function Crafting.Refresh()
  local part = Crafting.Part()
  if not part then return end
  local rules = part:FilterRules()
  local lines = {}
  for i = 0, rules:GetNum() - 1 do lines[#lines + 1] = Crafting.Recipe(rules, i) end
  local name, text = part:GetCurShopName(), table.concat(lines, '\n')
  -- The smithy's and the bench's recipes, each as the panel last showed it.
  if Crafting.Open == Crafting.Bench then
    Crafting.LifeRules, Crafting.LifeText, Crafting.LifeShopName = rules:GetNum(), text, name
  else
    Crafting.Rules, Crafting.Text, Crafting.ShopName = rules:GetNum(), text, name
  end
  UiKit.SetText('mu_craft_title', name, 16, 'E0B030')
  UiKit.SetText('mu_craft_text', text, 10)
  UiKit.SetText('mu_craft_bench_text', Crafting.Open == Crafting.Bench and 'Smithy' or 'Bench', 18, 'FFFFFF', 'center')
  Crafting.ShowChosen()
end
Crafting.Why = { [1] = 'The materials do not fit the recipe', [2] = 'You lack the item to work on',
  [3] = 'You lack the materials', [4] = 'No such recipe here', [6] = 'You lack the money',
  [18] = 'You are too tired' }
Crafting.WhyLife = 'You have not learnt the life skill this recipe asks'
function Crafting.OnCraft()
  local part = Crafting.Part()
  local rules = part and part:GetFilterRules()
  if not rules or rules:GetNum() < 1 then return end
  local entry = rules:GetRuleIdx(0)
  -- Without what the recipe takes the request would gather in vain: the check says why first.
  local code = part:ChkRuleExceptSrc(entry, 1)
  if code ~= 0 then
    local refused = Crafting.Open == Crafting.Bench and Crafting.LifeRefused or Crafting.Refused
    refused[#refused + 1] = code
    -- Code 4 also stands for a life skill the role lacks or holds too low.
    local unlearnt = code == 4 and rules:GetLifeSkillId(0) > 0 and rules:GetGainCond(0) == 0
    MainUI.AddChat(unlearnt and Crafting.WhyLife or Crafting.Why[code] or ('Crafting failed (' .. code .. ')'))
    return
  end
  Crafting.Asked = Crafting.Asked + 1
  part:ReqCompound(entry, 1)
end
UiKit.On('OnItemEvent', 'CompoundResult', function(code)
  local refused = Crafting.Making and Crafting.ChosenRefused or Crafting.Refused
  refused[#refused + 1] = code
  if code ~= 0 then MainUI.AddChat(Crafting.Why[code] or ('Crafting failed (' .. code .. ')')) end
end)
-- The items chosen from the bag, by id in the order tapped; the requests take seven, 0 for none.
-- The panel's list shows a row for each, in their bag cells' order: a row comes and goes with its
-- item, the list is never filled anew.
Crafting.MaxChosen = 7
Crafting.Cells = Crafting.Cells or {}
Crafting.RowsIn, Crafting.RowsOut = Crafting.RowsIn or 0, Crafting.RowsOut or 0
function Crafting.ChosenIds()
  local ids = {}
  for k = 1, Crafting.MaxChosen do ids[k] = Crafting.Chosen[k] or 0 end
  return ids
end
function Crafting.ChosenList()
  local w = UiKit.Win('mu_craft_chosen_list')
  return w and tolua.cast(w, 'ZGUI::Listbox')
end
-- The row of a chosen item goes before the first row of a later cell.
function Crafting.AddRow(id, name, cell)
  local list = Crafting.ChosenList()
  if not list then return end
  Crafting.Cells[id] = cell
  local before
  for i = 0, list:getItemCount() - 1 do
    local row = list:getListboxItemFromIndex(i)
    if (Crafting.Cells[row:getID()] or 0) > cell then
      before = row
      break
    end
  end
  local row = ZGUI.createListboxTextItem(name, id)
  if before then list:insertItem(row, before) else list:addItem(row) end
  Crafting.RowsIn = Crafting.RowsIn + 1
end
function Crafting.RemoveRow(id)
  local list = Crafting.ChosenList()
  local row = list and list:getListboxItemByID(id)
  if not row then return end
  list:removeItem(row)
  Crafting.RowsOut = Crafting.RowsOut + 1
end
-- The rows' names in the list's order.
function Crafting.RowNames()
  local list, names = Crafting.ChosenList(), {}
  for i = 0, (list and list:getItemCount() or 0) - 1 do names[#names + 1] = list:getListboxItemFromIndex(i):getAnsiText() end
  return table.concat(names, ',')
end
function Crafting.OnBagCell(args)
  local part = Crafting.Part()
  if MainUI.Panel ~= 'mu_craft' or not part then return end
  local e = args and tolua.cast(args, 'const ZGUI::WindowEventArgs')
  local cell = tonumber(string.match(e and e.window and e.window:getName() or '', '^mu_bag_drag(%d+)$'))
  local item = cell and SGetLocalPlayer():GetItemList():GetItemByPlace(1, cell - 1)
  if not item then return end
  local id = item:GetID()
  for k, chosen in ipairs(Crafting.Chosen) do
    if chosen == id then
      table.remove(Crafting.Chosen, k)
      Crafting.RemoveRow(id)
      Crafting.Match()
      return
    end
  end
  if #Crafting.Chosen >= Crafting.MaxChosen then return end
  Crafting.Chosen[#Crafting.Chosen + 1] = id
  Crafting.AddRow(id, item:GetName(), cell)
  Crafting.Match()
end
-- Every chosen item let go, its row with it.
function Crafting.LetAllGo()
  for _, id in ipairs(Crafting.Chosen) do Crafting.RemoveRow(id) end
  Crafting.Chosen = {}
end
-- The recipe the chosen items make (ReqPreCompound's code, 0 when one does) and its cost, which
-- the client tells by an event.
function Crafting.Match()
  local part = Crafting.Part()
  Crafting.ChosenCode, Crafting.ChosenCost = nil, nil
  if part and #Crafting.Chosen > 0 then
    local ids = Crafting.ChosenIds()
    Crafting.ChosenCode = part:ReqPreCompound(unpack(ids))
    if Crafting.ChosenCode == 0 then
      ids[#ids + 1], ids[#ids + 2] = 0, 0
      part:ReqGetCost(unpack(ids))
    end
  end
  Crafting.ShowChosen()
end
UiKit.On('OnItemEvent', 'CmpGetCostResult', function(cost, kind)
  Crafting.ChosenCost = { Money = cost, Kind = kind, Rows = Crafting.RowNames() }
  Crafting.ShowChosen()
end)
-- Where a recipe's cost is paid from, by its kind.
Crafting.Purses = { [1] = 'bound or bag money', [2] = 'bag money' }
function Crafting.ShowChosen()
  local text
  if #Crafting.Chosen == 0 then
    text = 'Tap bag items to choose them'
  elseif Crafting.ChosenCode ~= 0 then
    text = 'No recipe here takes these'
  elseif Crafting.ChosenCost then
    text = 'Cost: ' .. Crafting.ChosenCost.Money .. ' ' .. (Crafting.Purses[Crafting.ChosenCost.Kind] or 'money')
  else
    text = ''
  end
  Crafting.ChosenText = text
  UiKit.SetText('mu_craft_chosen', text, 11)
end
-- Make: the request goes out with the chosen items once the client matched them to a recipe; the
-- server takes what the recipe asks and puts what it makes into the bag.
function Crafting.OnMakeChosen()
  local part = Crafting.Part()
  if not part then return end
  if #Crafting.Chosen == 0 then
    MainUI.AddChat('Tap the bag items to craft from while the smithy is open')
    return
  end
  local ids = Crafting.ChosenIds()
  ids[#ids + 1], ids[#ids + 2] = 0, 0
  Crafting.Making = true
  part:ReqCompound(unpack(ids))
  Crafting.Making = false
end
-- The request went out: the source the client found among the chosen items.
UiKit.On('OnItemEvent', 'OnMatchSrcItemId', function(id)
  Crafting.ChosenAsked = Crafting.ChosenAsked + 1
  Crafting.Source = id
  Crafting.LetAllGo()
  Crafting.ShowChosen()
end)
