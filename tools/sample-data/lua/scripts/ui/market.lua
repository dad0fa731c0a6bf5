-- The market, from the assistant's foot: the auction house's pages of lots and of wanted items (a
-- tap bids on the lot),
-- the item mall's ware (a tap buys it), a question to the game masters (a tap asks it, their
-- answer shows in its place, and a tap on the answer rates it), the league (a tap asks for its news, its bulletin comes in the
-- chat), and the VIP card's direct task and the league's free transfer.
Market = Market or { Bids = 0, Bought = 0, Asked = 0 }
Market.Question = 'Where is the pond?'
-- The camp fire's task, which a VIP card may hand out directly; the flag that allows the free
-- transfer.
Market.VCardTask, Market.FreeTransFlag = 3, 2
table.insert(MainUI.Panels, 'mu_market')
-- The bindings' truths come as numbers.
local function yes(v) return v == true or (type(v) == 'number' and v ~= 0) end
function Market.Row(i, text)
  UiKit.SetText('mu_market_row' .. i .. '_text', text, 11, 'FFFFFF', 'center')
end
function Market.Refresh()
  local auc = Market.Auction
  Market.Row(1, auc and ('Auction: ' .. auc.Lots .. ' lot, ' .. (Market.Wanted or 0) .. ' wanted, ' ..
    (auc.Mine == 1 and 'bid in' or 'bid ' .. Market.BidPrice .. '?')) or 'Auction: asking...')
  local ware = Market.Ware
  Market.Row(2, ware and (ware.Name .. ' for ' .. ware.Price .. (Market.Bought > 0 and ': bought' or ': buy?'))
    or 'Item mall: asking...')
  local q = Market.MyQuestion()
  Market.Row(3, q and ('GM: ' .. q.AnswerDesc .. (Market.Rated and ' Rated' or ' Rate it?')) or
    ('Ask a GM: ' .. Market.Question))
  Market.Row(4, Market.League and ('League: ' .. Market.League) or 'League: its news?')
  local me = SGetLocalPlayer()
  local ib = me and me:GetIBProvider()
  local free = ib ~= nil and yes(ib:CanFreetransLeague(Market.FreeTransFlag))
  local transfer = UiKit.Win('mu_market_trans')
  if transfer then transfer:setEnabled(free) end
  Market.RefreshMore()
end
function Market.Open()
  MainUI.ShowPanel('mu_market')
  if MainUI.Panel ~= 'mu_market' then return end
  Market.Opened = (Market.Opened or 0) + 1
  SCallSvr('AucSrch', 0)
  SCallSvr('AucReqSrch', 0)
  IBMgr:Search(0, 0, -1, 0, 0, 0, 0)
  Market.OpenMore()
  Market.ShowModel()
  Market.Refresh()
end
-- The role's figure as the mall dresses it (its try-on model, made anew as the market opens),
-- turning at the page's right end.
function Market.ShowModel()
  local w = UiKit.Win('mu_market_model')
  local view = w and tolua.cast(w, 'ZGUI::SAnimWindow')
  if not view or not NpcSet or not SGetLocalPlayer() then return end
  view:SetAnimID(0)
  IBMgr:Open(0)
  local model = NpcSet:GetIBTryModelNpc()
  local node = model and model:GetRepresent():GetNodeId() or 0
  Market.ModelNode = node > 0 and node or nil
  Market.ModelWears = nil
  if not Market.ModelNode then return end
  view:SetAnimID(node)
  view:ShowAnim()
  view:StartReFrash()
  Market.ModelShown = (Market.ModelShown or 0) + 1
end
-- It goes with the page, and the mall's model with it, once another panel or none shows.
function Market.HideModel()
  local w = UiKit.Win('mu_market_model')
  local view = w and tolua.cast(w, 'ZGUI::SAnimWindow')
  if view then
    view:HideAnim()
    view:SetAnimID(0)
  end
  IBMgr:Close()
  Market.ModelNode = nil
end
local showPanels = MainUI.ShowPanels
function MainUI.ShowPanels()
  showPanels()
  if MainUI.Panel ~= 'mu_market' and Market.ModelNode then Market.HideModel() end
end
-- The bid: ten above the standing price of the page's first lot.
Market.BidPrice = 40
function Market.OnAuction()
  if not Market.Auction or Market.Auction.Lots < 1 or Market.Auction.Mine == 1 then return end
  Market.Bids = Market.Bids + 1
  SCallSvr('AucBid', 0, Market.BidPrice)
end
function Market.OnWare()
  local ware = Market.Ware
  if not ware or yes(IBMgr:IsBusy()) then return end
  IBMgr:AddToBox(ware.SellId, '')
  IBMgr:BuyItemsInBox()
end
-- Asked and answered, the question's row rates the answer, once: 1, a helpful one.
function Market.OnAsk()
  local q = Market.MyQuestion()
  if q then
    if not Market.Rated and GMMgr:ReqAssess(q.QuestionID, 1) == 1 then Market.Rated = q.QuestionID end
    Market.Refresh()
    return
  end
  if GMMgr:ReqCmtQue(0, Market.Question) == 1 then
    Market.Asked = Market.Asked + 1
    Market.AskPending = true
  end
end
function Market.OnLeague()
  Market.LeagueAsked = (Market.LeagueAsked or 0) + 1
  SCallSvr('ReqLgInfo')
end
function Market.OnVipTask()
  local me = SGetLocalPlayer()
  if not me then return end
  Market.VipAsked = (Market.VipAsked or 0) + 1
  me:GetIBProvider():ReqDirectRcv(Market.VCardTask)
end
function Market.OnTransfer()
  local me = SGetLocalPlayer()
  if not me then return end
  Market.Transfers = (Market.Transfers or 0) + 1
  me:GetIBProvider():IBTrans(1, 0, 0, 0)
end
UiKit.On('OnAucEvent', 'OnSearchRet', function(page, lots, pages, mine)
  Market.Auction = { Page = page, Lots = lots, Pages = pages, Mine = mine }
  Market.Refresh()
end)
-- The page of wanted items: how many the auction house lists.
UiKit.On('OnAucEvent', 'OnSearchReqRet', function(page, count)
  Market.Wanted = count
  Market.Refresh()
end)
UiKit.On('OnIBEvent', 'OnSearchRet', function(a, count, b, kind)
  local goods = count > 0 and IBMgr:GetSellItemByIdx(0)
  Market.Ware = goods and { SellId = goods.SellId, Name = goods.Name, Price = goods.Cut * goods.Price / 100 } or nil
  Market.RefreshLists()
  Market.Refresh()
end)
-- The mall's goods of the day by the lists the mall sorts them into: free, sold for a time only,
-- and of a limited count (in all, or to a role).
function Market.RefreshLists()
  local function names(count, at)
    local list = {}
    for i = 0, count - 1 do
      local goods = at(i)
      if goods then list[#list + 1] = UiKit.Plain(goods.Name) end
    end
    return #list > 0 and table.concat(list, ', ') or 'none'
  end
  local limited = names(IBMgr:GetTotalCntLimitCnt(), function(i) return IBMgr:GetTotalCntLimitByIdx(i) end)
  local perRole = names(IBMgr:GetPersonalCntLimitCnt(), function(i) return IBMgr:GetPersonalCntLimitByIdx(i) end)
  Market.ListsText = 'Free: ' .. names(IBMgr:GetFreeCnt(), function(i) return IBMgr:GetFreeByIdx(i) end) ..
    '  Timed: ' .. names(IBMgr:GetTimeLimitCnt(), function(i) return IBMgr:GetTimeLimitByIdx(i) end) ..
    '  Limited: ' .. (limited ~= 'none' and limited .. (perRole ~= 'none' and ', ' .. perRole or '') or perRole)
  UiKit.SetText('mu_market_lists', Market.ListsText, 9, 'C0C8D0')
end
UiKit.On('OnIBEvent', 'OnBuySuc', function(goods)
  Market.Bought = Market.Bought + 1
  Market.BoughtName = goods.Name
end)
UiKit.On('OnIBEvent', 'OnBuyFinished', function() Market.Refresh() end)
UiKit.On('OnIBEvent', 'OnOpRet', function(result)
  Market.Refused = result
  Market.Refresh()
end)
UiKit.On('OnGMEnv', 'OnRefQueList', function(v, n)
  Market.Answers = (Market.Answers or 0) + 1
  Market.OnGmList(v, n)
  Market.Refresh()
end)
-- The league's news: its information (the player's standing in it) and its bulletin.
UiKit.On('OnLeagueEnv', 'OnPlyLgInfoChg', function()
  Market.League = 'a member'
  Market.Refresh()
end)
UiKit.On('OnLeagueEnv', 'OnRefBulletin', function()
  Market.Bulletins = (Market.Bulletins or 0) + 1
  Market.League = 'bulletin in the chat'
  Market.Refresh()
end)

-- What more the market offers beside its rows.

-- The questions the role asked the game masters before, ten to a page: the first page is asked for
-- when the market opens, a tap on the pages' button shows the next (held pages from the module,
-- the others from the server); the role's own question is the one the answer to its asking brought.
function Market.MyQuestion()
  if not GMMgr or not Market.MineId then return nil end
  for i = 0, GMMgr:GetCurQueNum() - 1 do
    local q = GMMgr:GetQueDesc(i)
    if q and q.QuestionID == Market.MineId then return q end
  end
  return nil
end
function Market.AskPage(page)
  Market.PageAsked = page
  if GMMgr:ReqGetQue(page) ~= 1 then Market.PageAsked = nil end
end
function Market.OpenMore()
  if GMMgr and GMMgr:GetCurQueNum() == 0 then Market.AskPage(0) end
end
function Market.OnGmPage()
  local pages = GMMgr:GetPageCnt()
  if pages < 1 or Market.PageAsked then return end
  Market.PageTaps = (Market.PageTaps or 0) + 1
  Market.AskPage(Market.GmPage and (Market.GmPage + 1) % pages or 0)
end
-- A list the role asked for is that page; else the answer to its question, at the front.
function Market.OnGmList(v, n)
  if Market.PageAsked and v == Market.PageAsked then
    Market.PageAsked = nil
    Market.GmPage, Market.GmOnPage = v, n
    Market.GmPages = (Market.GmPages and Market.GmPages .. ',' or '') .. v .. ':' .. n
  elseif Market.AskPending and n > 0 then
    Market.AskPending = nil
    local q = GMMgr:GetQueDesc(0)
    Market.MineId = q and q.QuestionID
  end
end
-- The mall's price lists, for money and for its own currency, asked for by a tap beside its ware,
-- the second once the first came (a search waits while another is under way).
function Market.OnPrices()
  if yes(IBMgr:IsBusy()) then return end
  Market.PriceTaps = (Market.PriceTaps or 0) + 1
  IBMgr:Search(0, 1, -1, 0, 0, 0, 0)
end
UiKit.On('OnIBEvent', 'OnSearchMoneyRet', function(a, count, b, c)
  Market.MoneyOffers = count
  IBMgr:Search(0, 2, -1, 0, 0, 0, 0)
  Market.Refresh()
end)
UiKit.On('OnIBEvent', 'OnSearchIBRet', function(a, count, b, c)
  Market.CreditOffers = count
  Market.Refresh()
end)
-- The mall's hood tried on: a tap puts a copy of it into the try-on box, carrying its ware and the
-- price the role would pay; a second tap takes it off.
function Market.Wearable()
  for i = 0, IBMgr:GetSellItemsCnt() - 1 do
    local goods = IBMgr:GetSellItemByIdx(i)
    local item = goods and goods.SellItem
    if item and item:GetResType() ~= -1 then return goods end
  end
  return nil
end
function Market.OnTryOn()
  local me = SGetLocalPlayer()
  if not me or yes(IBMgr:IsBusy()) then return end
  Market.TryTaps = (Market.TryTaps or 0) + 1
  if Market.TriedOn then
    IBMgr:ClearTryed()
    if Market.ModelPart then IBMgr:OnlyClearTryed(Market.ModelPart) end
  else
    local goods = Market.Wearable()
    if goods then
      IBMgr:Try(goods.SellId)
      IBMgr:OnlyTry(goods.SellId)
    end
  end
  local tried = me:GetItemList():GetItemByPlace(11, 0)
  Market.TriedOn = tried and { Name = tried:GetName(), SellId = tried:GetSellId(), Price = tried:GetUserPrice() } or nil
  if Market.TriedOn then
    Market.TriedText = Market.TriedOn.Name .. ' ' .. Market.TriedOn.SellId .. ' ' .. Market.TriedOn.Price
  end
  Market.Refresh()
end
-- What the figure beside the rows wears of the mall's: the ware tried on, nothing once taken off.
local function modelPart(part)
  local model = NpcSet and NpcSet:GetIBTryModelNpc()
  return model and model:GetRepresent():GetFigurePart(part)
end
UiKit.On('OnIBEvent', 'OnlyTrySucess', function(item)
  Market.ModelWears = item and item:GetName() or nil
  Market.ModelPart = item and item:GetResType() or nil
  Market.ModelWorn = Market.ModelWears
end)
UiKit.On('OnIBEvent', 'OnlyClearTryedSucess', function(part)
  Market.ModelWears, Market.ModelPart = nil, nil
  Market.ModelCleared = part .. ':' .. tostring(modelPart(part))
end)
-- The league's members, asked for by a tap beside its row: the server's page of them, with how many
-- are online.
function Market.OnMembers()
  Market.MembersAsked = (Market.MembersAsked or 0) + 1
  SCallSvr('ReqLgMem')
end
UiKit.On('OnLeagueEnv', 'OnRefMemLs', function(page, pages, online)
  Market.Members = { Page = page, Pages = pages, Online = online }
  Market.Refresh()
end)
function Market.RefreshMore()
  local m = Market.Members
  Market.MembersText = m and ('Members: ' .. m.Online .. ' on') or 'Members'
  UiKit.FitText('mu_market_members_text', Market.MembersText, 11, 'FFFFFF', 'center')
  UiKit.FitText('mu_market_try_text', Market.TriedOn and ('Hood on: ' .. Market.TriedOn.Price) or 'Try on', 11,
    'FFFFFF', 'center')
  Market.PricesText = Market.MoneyOffers and
    ('Prices: ' .. Market.MoneyOffers .. ' / ' .. (Market.CreditOffers or '...')) or 'Price lists'
  UiKit.FitText('mu_market_prices_text', Market.PricesText, 11, 'FFFFFF', 'center')
  local pages = GMMgr and GMMgr:GetPageCnt() or 0
  Market.GmPageText = Market.GmPage and ('Page ' .. (Market.GmPage + 1) .. '/' .. pages .. ': ' .. Market.GmOnPage) or
    'Asked before'
  UiKit.FitText('mu_market_gmpage_text', Market.GmPageText, 11, 'FFFFFF', 'center')
end

-- The mall's box beyond the ware's purchase: what is tried on moves into it by a tap under the
-- league's members (the figure takes it off with the try-on box), and the row under that shows
-- the box's newest entry and how many it holds; its tap takes that entry out again. The names are
-- the market's own, newest first as the box keeps its entries; a purchase takes its entries from
-- the back, or all of them when the server refuses.
Market.BoxNames = Market.BoxNames or {}
function Market.OnToBox()
  local me = SGetLocalPlayer()
  if not me or not Market.TriedOn or yes(IBMgr:IsBusy()) then return end
  local name, before = Market.TriedOn.Name, IBMgr:GetCurBoxItemCnt()
  IBMgr:MoveAllTryedToBox('')
  if IBMgr:GetCurBoxItemCnt() == before then return end
  table.insert(Market.BoxNames, 1, name)
  Market.Boxed = (Market.Boxed or 0) + 1
  Market.TriedOn = me:GetItemList():GetItemByPlace(11, 0) and Market.TriedOn or nil
  if Market.ModelPart then IBMgr:OnlyClearTryed(Market.ModelPart) end
  Market.Refresh()
  Market.BoxShown = Market.BoxText
end
function Market.OnBoxRow()
  if IBMgr:GetCurBoxItemCnt() < 1 or yes(IBMgr:IsBusy()) then return end
  local before = IBMgr:GetCurBoxItemCnt()
  IBMgr:DelFromBox(0)
  if IBMgr:GetCurBoxItemCnt() == before then return end
  table.remove(Market.BoxNames, 1)
  Market.Unboxed = (Market.Unboxed or 0) + 1
  Market.Refresh()
end
local onWare = Market.OnWare
function Market.OnWare()
  local before = IBMgr:GetCurBoxItemCnt()
  local name = Market.Ware and Market.Ware.Name
  onWare()
  if IBMgr:GetCurBoxItemCnt() > before then table.insert(Market.BoxNames, 1, name) end
end
local refreshMore = Market.RefreshMore
function Market.RefreshMore()
  refreshMore()
  local held = IBMgr:GetCurBoxItemCnt()
  while #Market.BoxNames > held do table.remove(Market.BoxNames) end
  UiKit.FitText('mu_market_tobox_text', 'To the box', 11, 'FFFFFF', 'center')
  Market.BoxText = held > 0 and ('Box: ' .. (Market.BoxNames[1] or '?') .. ' (' .. held .. ')') or 'Box empty'
  UiKit.FitText('mu_market_boxrow_text', Market.BoxText, 11, 'FFFFFF', 'center')
  local tobox = UiKit.Win('mu_market_tobox')
  if tobox then tobox:setEnabled(Market.TriedOn ~= nil) end
end
