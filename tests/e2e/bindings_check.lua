-- Run by scripts/run-local --check-script in the "Client" environment once the game is reached:
-- the bound API as the running client offers it. A failed check prints "CHECK FAIL" and fails the
-- run. Every binding package adds its checks below its own heading.

local failed = 0
local function check(name, ok, got)
  if not ok then
    failed = failed + 1
    print("CHECK FAIL " .. name .. " (got " .. tostring(got) .. ")")
  end
end
local function check_eq(name, got, want)
  check(name, got == want, got)
end

-- The package and its registration.
for global, type_name in pairs({
  SkillMgr = "SSkillMgr", MapSet = "SMapSet", G_ItemMgr = "SItemMgr", TaskMgr = "STaskMgr",
  MovieMgr = "SMovieSceneMgr", RankMgr = "SClientRankingMgr", IBMgr = "SClientIBShop",
  GMMgr = "SClientGameMasterMgr", ChatMgr = "SClientChatMgr", FrdMgr = "SClientFriendMgr",
}) do
  check_eq("tolua.type(" .. global .. ")", tolua.type(_G[global]), type_name)
end
check_eq("ZNV_MAX_COMBAT_UNITS_PERSIDE", ZNV_MAX_COMBAT_UNITS_PERSIDE, 13)
check_eq("STTL_NUM", STTL_NUM, 9)
check_eq("ib_op_result_num", ib_op_result_num, 23)
check_eq("Moviedef.movie_role_num", Moviedef.movie_role_num, 8)
check_eq("SRegScriptCallback refuses rate 9", SRegScriptCallback("x", 9), 0)

-- The local player's parts.
local player = SGetLocalPlayer()
check_eq("tolua.type(SGetLocalPlayer())", tolua.type(player), "SPlayer")
if player then
  check_eq("GetTask", tolua.type(player:GetTask()), "SPlayerTask")
  check_eq("GetItemList is one object", player:GetItemList() == player:GetItemList(), true)
  local ok, err = pcall(SPlayer.GetTask, nil)
  check("GetTask(nil) raises", not ok and string.find(tostring(err), "invalid 'self' in function 'GetTask'", 1, true), err)
end

-- The skill module.
check_eq("SkillMgr:GetSkillInitStatus(0)", SkillMgr:GetSkillInitStatus(0), 1)
check_eq("SkillMgr:GetDescSkill(0)", SkillMgr:GetDescSkill(0), nil)
check_eq("SkillMgr:CreateSkill(1, 3)", SkillMgr:CreateSkill(1, 3), nil)
do
  local ok, err = pcall(SkillMgr.GetDescSkill, SkillMgr, "x")
  check("GetDescSkill('x') raises", not ok and string.find(tostring(err), "error in function 'GetDescSkill'.", 1, true), err)
  check_eq("GetRwdCache is one record", SkillMgr:GetRwdCache() == SkillMgr:GetRwdCache(), true)
end

-- The combat manager.
do
  SCombatMgr:EnableLog(0)
  local ok, err = pcall(SCombatMgr.IsNull, nil)
  check("SCombatMgr.IsNull(nil) raises", not ok and string.find(tostring(err), "invalid 'self' in function 'IsNull'", 1, true), err)
  ok, err = pcall(SCombatUnit.GetCurLife, nil)
  check("SCombatUnit.GetCurLife(nil) raises", not ok and string.find(tostring(err), "invalid 'self' in function 'GetCurLife'", 1, true), err)
  if CurMap and CurMap.GetCombatMgr then
    check_eq("CurMap:GetCombatMgr():IsNull()", CurMap:GetCombatMgr():IsNull(), 1)
  end
end

-- Items and the crafting rule list.
do
  local ok, err = pcall(SItem.GetSlotCount, nil)
  check("SItem.GetSlotCount(nil) raises", not ok and string.find(tostring(err), "invalid 'self' in function 'GetSlotCount'", 1, true), err)
  if player then
    local rules = player:GetCompound():GetFilterRules()
    check_eq("tolua.type(GetFilterRules())", tolua.type(rules), "SClientCompound")
    if rules then
      check_eq("GetRuleIdx(-1)", rules:GetRuleIdx(-1), -1)
      check_eq("GetRuleIdx(GetNum())", rules:GetRuleIdx(rules:GetNum()), -1)
    end
  end
end

-- The bag, the item module, trade and rewards.
if player then
  local list = player:GetItemList()
  check_eq("GetItemList():GetRoomSize()", list:GetRoomSize(), 120)
  list:BeginIter()
  local walked = 0
  while list:NextIter(-1) and walked <= 400 do walked = walked + 1 end
  check("the item walk ends in nil", walked <= 400 and list:NextIter(-1) == nil, walked)
  check_eq("GetSizeByPlace(0, 2)", list:GetSizeByPlace(0, 2), 9)
  check_eq("GetBuySell():GetSaleInfoByIdx(1, -1)", player:GetBuySell():GetSaleInfoByIdx(1, -1), nil)
  check_eq("GetItemViewer():GetEquipByPart(9)", player:GetItemViewer():GetEquipByPart(9), nil)
end
check_eq("G_ItemMgr:CreateItem(1, 1, 1, 1, 0)", G_ItemMgr:CreateItem(1, 1, 1, 1, 0), -1)
check_eq("SItemStrVar(-1)", SItemStrVar(-1), "")
do
  local rwd = SkillMgr:GetRwdCache()
  local kept = rwd.ResourceCnt
  rwd.ResourceCnt = 300
  check_eq("a reward count keeps its low byte", rwd.ResourceCnt, 44)
  check_eq("GetRwdResourceByIdx(100)", rwd:GetRwdResourceByIdx(100), 0)
  rwd.ResourceCnt = kept
end

-- Skill lists, the player's combat part and statuses.
do
  check_eq("tolua.type(StatusMgr)", tolua.type(StatusMgr), "SStatusMgr")
  if StatusMgr then
    check_eq("StatusMgr:GetDescStatus(0)", StatusMgr:GetDescStatus(0), nil)
  end
  local ok, err = pcall(SNpcStatusList.BeginInterator, nil)
  check("SNpcStatusList.BeginInterator(nil) raises", not ok and string.find(tostring(err), "invalid 'self' in function 'BeginInterator'", 1, true), err)
  if player then
    local combat = player:GetCombat()
    check_eq("tolua.type(GetCombat())", tolua.type(combat), "SPlayerCombat")
    check_eq("GetCombatAttendId(0, 2)", combat:GetCombatAttendId(0, 2), -1)
    check_eq("GetCombatUnitType(8)", combat:GetCombatUnitType(8), 0)
    check("GetLeftSkillResetFreetimes() >= 0", combat:GetLeftSkillResetFreetimes() >= 0, combat:GetLeftSkillResetFreetimes())
    ok, err = pcall(combat.AddPartner, combat, nil, 100)
    check("AddPartner(nil, 100) raises", not ok and string.find(tostring(err), "error in function 'AddPartner'.", 1, true), err)
  end
end

-- The map module, the live client map and the player's instance choice.
check_eq("MapSet:GetGroupMapMaxNum()", MapSet and MapSet:GetGroupMapMaxNum(), 20)
check_eq("SGetMapSet() is MapSet", SGetMapSet() == MapSet, true)
do
  local enter = MapSet and MapSet:BasicChkCanEnter(1, SGetLocalPlayer(), 0)
  check("MapSet:BasicChkCanEnter(1, SGetLocalPlayer(), 0) is 0 or 1", enter == 0 or enter == 1, enter)
end
if player then
  local idx = player:GetInstanceChoicer():GetCurSelIdx()
  check("GetInstanceChoicer():GetCurSelIdx() is a number", type(idx) == "number", idx)
end
if CurMap then
  check_eq("CurMap:GetCombatMgr()", tolua.type(CurMap:GetCombatMgr()), "SCombatMgr")
end

-- Tasks, cut-scenes and movie dialogues on the live local player.
if player then
  check_eq("GetTask():GetTaskVal(1025)", SGetLocalPlayer():GetTask():GetTaskVal(1025), 0)
  check_eq("tolua.type(GetPlayerDlgMovie())", tolua.type(SGetLocalPlayer():GetPlayerDlgMovie()), "SPlayerMovieDialog")
end
check_eq("TaskMgr:GetTaskRwdNpcId('<N=2031>')", TaskMgr and TaskMgr:GetTaskRwdNpcId("<N=2031>"), 2031)
check_eq("tolua.type(MovieDialogMgr)", tolua.type(MovieDialogMgr), "SMovieDialogMgr")
check_eq("MovieDialogMgr:GetMovieDialogId()", MovieDialogMgr and MovieDialogMgr:GetMovieDialogId(), 0)

-- Chat and contacts, ranking, the item mall, game-master questions and compound values.
check_eq("tolua.type(SocietyUtility)", tolua.type(SocietyUtility), "SClientSocietyUtiliyMgr")
check_eq("IBMgr:GetAmountCount()", IBMgr and IBMgr:GetAmountCount(), 4)
do
  -- 1 until a question list arrives; the local server's list is empty (0 questions).
  local pages = GMMgr and GMMgr:GetPageCnt()
  check("GMMgr:GetPageCnt() is 1 before the empty list, 0 after it", pages == 1 or pages == 0, pages)
end
check_eq("RankMgr:ReqRkLs(999)", RankMgr and RankMgr:ReqRkLs(999), 0)
do
  local first = SocietyUtility and SocietyUtility:BeginItrRecentTouch()
  check("SocietyUtility:BeginItrRecentTouch() is nil or a text", first == nil or type(first) == "string", first)
  check_eq("SCompoundVar():Get(3)", SCompoundVar():Get(3), 0)
end

-- The toolkit package on the shared state, and a script line through the UI system; a line that
-- fails to run is logged by the UI's script module, which fails the run.
check_eq("ZGUI.EventUser", ZGUI and ZGUI.EventUser, 170)
check_eq("ZGUI.Key.MediaSelect", ZGUI and ZGUI.Key.MediaSelect, 237)
do
  local system = ZGUI and ZGUI.System:getSingleton()
  check("ZGUI.System:getSingleton()", system ~= nil, system)
  if system then
    -- Into the UI's own table: the login movie's scripts leave the global guard on.
    UiKit.LineRan = nil
    system:executeScriptString("UiKit.LineRan = ZGUI.Key.Decimal")
    check_eq("System:executeScriptString", UiKit.LineRan, 83)
  end
end

-- The toolkit's value types, and the sample imageset found by walking the imageset manager.
if ZGUI then
  check_eq("ZGUI.UDim(0.5, 10):asAbsolute(200)", ZGUI.UDim(0.5, 10):asAbsolute(200), 110)
  check_eq("ZGUI.String npos", ZGUI.String.npos, 4294967295)
  local manager = ZGUI.ImagesetManager:getSingleton()
  check("ZGUI.ImagesetManager:getSingleton()", manager ~= nil, manager)
  if manager then
    local logo, walked = nil, 0
    local it = manager:getIterator()
    for hash, set in it:iterator() do
      walked = walked + 1
      if set:getName() == "ZnvLogo" then logo = set end
    end
    check("the imageset walk reaches ZnvLogo", logo ~= nil, walked)
    check_eq("the imageset walk ends at the end", it:isAtEnd(), true)
    if logo then
      check_eq("ZnvLogo by name", rawequal(manager:get("ZnvLogo"), logo), true)
      for _, name in ipairs({ "First", "Second" }) do
        check_eq("ZnvLogo image " .. name, logo:isImageDefined(name) and logo:getImageWidth(name), 6)
      end
    end
    check_eq("a missing imageset is nil", manager:get("NoSuchImageset"), nil)
  end
end

-- The GameUI package on the shared state, and the live UI services.
check_eq("GameUI.SLT_Num", GameUI and GameUI.SLT_Num, 14)
check_eq("ZGUI.SUIE_ContainerChildMove", ZGUI and ZGUI.SUIE_ContainerChildMove, 187)
if GameUI and GameUI.SInputKeysNameMap then
  local keys = GameUI.SInputKeysNameMap:Instance()
  check_eq("SInputKeysNameMap:GetKeyName(1)", keys:GetKeyName(1), "Esc")
  check_eq("SInputKeysNameMap:GetSysKeyName(3)", keys:GetSysKeyName(3), "")
  check_eq("SUITranslator:ParseCommand", GameUI.SUITranslator:Instance():ParseCommand("/say hi x"), 2)
  check_eq("SUILableParser:ParseText unknown tag", GameUI.SUILableParser:Instance():ParseText("<ZZ=1>").m_Type, -1)
end

-- The application controller over the live shell, and the SApp module.
if GameUI and GameUI.SUIAppController then
  local app = GameUI.SUIAppController:Instance()
  check_eq("SUIAppController:AppBreak(41)", app:AppBreak(41), 42)
  local width = app:GetDisplaySettings(0).uWidth
  check("SUIAppController:GetDisplaySettings(0).uWidth > 0", width > 0, width)
end
check_eq("SApp.SGetHostIP('127.0.0.1')", SApp and SApp.SGetHostIP("127.0.0.1"), "127.0.0.1")

-- Windows and their events: the root sheet from the window manager, its user number, and a
-- closure with a self value subscribed to a child's event and fired from the script.
if ZGUI then
  local root = ZGUI.WindowManager:getSingleton():getWindow("Root")
  check("the root window", root ~= nil, root)
  if root then
    root:setUserUInt(7)
    check_eq("root:getUserUInt()", root:getUserUInt(), 7)
    local child = root:getChildAtIdx(0)
    check("a child of the root", child ~= nil, root:getChildCount())
    if child then
      local owner, got_self, got_name = {}, nil, nil
      child:subscribeEvent(162, function(s, args)
        got_self = s
        got_name = ZGUI.toWindowEventArgs(args).window:getName()
      end, owner)
      child:fireEvent(162, ZGUI.WindowEventArgs(child))
      check_eq("the handler's self value", got_self, owner)
      check_eq("the handler's window", got_name, child:getName())
      child:removeEvent(162)
    end
  end
end

-- The window manager on the sample login layout: loaded under a prefix, found by name, refused
-- under the same prefix again, then destroyed with its children; the System and the conversions.
if ZGUI then
  local wm = ZGUI.WindowManager:getSingleton()
  local root = wm:loadWindowLayout("login.layout", "e2e_")
  check("loadWindowLayout('login.layout', 'e2e_')", root ~= nil, root)
  if root then
    local found = wm:getWindow("e2e_login_root")
    check_eq("getWindow('e2e_login_root')", found and found:getName(), "e2e_login_root")
    check_eq("the prefixed button", wm:isWindowPresent("e2e_login_button"), true)
    check_eq("the same prefix twice", wm:loadWindowLayout("login.layout", "e2e_"), nil)
    wm:destroyWindow(found)
    check_eq("the destroyed root", wm:isWindowPresent("e2e_login_root"), false)
    check_eq("the destroyed root's button", wm:isWindowPresent("e2e_login_button"), false)
  end
  local system = ZGUI.System:getSingleton()
  check_eq("System:combineNumbers(1, 2, 3, 4)", system:combineNumbers(1, 2, 3, 4), 16909060)
  check_eq("System:playSound('zz')", system:playSound("zz"), "zz")
  local ok, err = pcall(system.setDefaultFont, system, "NoSuchFont")
  check("setDefaultFont('NoSuchFont') raises", not ok and string.find(tostring(err), "Exception of type", 1, true), err)
  check_eq("PropertyHelper:udimToString", ZGUI.PropertyHelper:udimToString(ZGUI.UDim(0.5, 10)), "{0.5,10}")
end

-- A list box of the sample scheme's type through the window manager: three script-made rows,
-- the third selected, then the window destroyed with its rows.
if ZGUI and ZGUI.WindowManager.createWindow then
  local wm = ZGUI.WindowManager:getSingleton()
  local list = wm:createWindow("Znv/Listbox", "ZnvCheckList")
  check("the sample list box", list ~= nil, list)
  if list then
    list = list:toListbox()
    for _, text in ipairs({ "one", "two", "three" }) do list:addItem(ZGUI.createListboxTextItem(text)) end
    list:setItemSelectState(2, true)
    local row = list:getFirstSelectedItem()
    check_eq("getFirstSelectedItem():getAnsiText()", row and row:getAnsiText(), "three")
    check_eq("the sample list box's scroll bar", list:getVertScrollbar() ~= nil, true)
    wm:destroyWindow(list)
  end
elseif ZGUI then
  print("bindings check: the list box check waits for WindowManager:createWindow")
end

-- The game widget package on the sample login layout's object slot, and a rich-text element of
-- the SLayout package.
if ZGUI then
  local wm = ZGUI.WindowManager:getSingleton()
  local root = wm:loadWindowLayout("login.layout", "e2e_w1_")
  check("loadWindowLayout('login.layout', 'e2e_w1_')", root ~= nil, root)
  if root then
    local slot = tolua.cast(wm:getWindow("e2e_w1_login_slot"), "ZGUI::SGameObject")
    check("the sample slot", slot ~= nil, slot)
    if slot then
      slot:Clear()
      check_eq("SGameObject:GetGenre() after Clear()", slot:GetGenre(), -1)
      check_eq("SGameObject:GetObjType() after Clear()", slot:GetObjType(), 0)
    end
    wm:destroyWindow(wm:getWindow("e2e_w1_login_root"))
  end
  local elem = SLayout.SLOElemInfo()
  elem:SetColor("255,0,0")
  check_eq("SLOElemInfo:SetColor('255,0,0')", elem:Get16HexColor(), 0xFFFF0000)
  check_eq("SLOElemInfo:SetElemType(7)", (function() elem:SetElemType(7) return elem:GetElemType() end)(), 1)
end

-- The game's table on the sample login layout: a text item placed by the script, the selection
-- read back as a number.
if ZGUI and ZGUI.CreateTableTextItem then
  local wm = ZGUI.WindowManager:getSingleton()
  local root = wm:loadWindowLayout("login.layout", "e2e_w2t_")
  check("loadWindowLayout('login.layout', 'e2e_w2t_')", root ~= nil, root)
  if root then
    local servers = tolua.cast(wm:getWindow("e2e_w2t_login_servers"), "ZGUI::STable")
    check("the sample table", servers ~= nil, servers)
    if servers then
      local line = servers:AddLine()
      local item = ZGUI.CreateTableTextItem("realm")
      check_eq("STable:SetItem(item, line, 0)", servers:SetItem(item, line, 0), nil)
      check_eq("the placed item", line:GetItem(0) and line:GetItem(0):GetAnsiText(), "realm")
      local idx = servers:GetSelectedLineIdx()
      check("GetSelectedLineIdx() is a number", type(idx) == "number", idx)
      check_eq("GetSelectedLineIdx() without a selection", idx, servers:GetLineCount())
      local ok, err = pcall(ZGUI.STable.GetSelectedLineIdx, nil)
      check("STable.GetSelectedLineIdx(nil) raises",
            not ok and string.find(tostring(err), "invalid 'self' in function 'GetSelectedLineIdx'", 1, true), err)
    end
    wm:destroyWindow(wm:getWindow("e2e_w2t_login_root"))
  end
end

-- The blend window and the paged container of the game widget packages on the sample login
-- layout, and the paged container's moving states.
if ZGUI and GameUI then
  local states = GameUI.SContainerWindow or {}
  for name, value in pairs({ SMovingState_None = 0, SMovingState_Moving = 1, SMovingState_TopOrLeft = 2,
                             SMovingState_BottomOrRight = 3 }) do
    check_eq("GameUI.SContainerWindow." .. name, states[name], value)
  end
  local wm = ZGUI.WindowManager:getSingleton()
  local root = wm:loadWindowLayout("login.layout", "e2e_w2_")
  check("loadWindowLayout('login.layout', 'e2e_w2_')", root ~= nil, root)
  if root then
    local pages = tolua.cast(wm:getWindow("e2e_w2_login_pages"), "ZGUI::SContainerWindowEx")
    check("the sample paged container", pages ~= nil, pages)
    if pages then
      check_eq("SContainerWindow:GetMovingState()", pages:GetMovingState(), states.SMovingState_None)
      check_eq("SContainerWindow:GetSelPageIdx() is a number", type(pages:GetSelPageIdx()), "number")
      check_eq("SContainerWindow:RemoveChild(99, 0)", pages:RemoveChild(99, 0), 0)
      check_eq("SContainerWindowEx:GetAutoPage()", pages:GetAutoPage():getName(),
               "e2e_w2_login_pages__auto_container_page__")
    end
    local blend = tolua.cast(wm:getWindow("e2e_w2_login_blend"), "ZGUI::SBlendWindow")
    check("the sample blend window", blend ~= nil, blend)
    if blend then
      check_eq("SBlendWindow:AddBlendImage(image, name)", blend:AddBlendImage("set:ZnvLogo image:Second", "e2e"),
               "set:ZnvLogo image:Second")
      check_eq("SBlendWindow:IsBlendImagePresent('e2e')", blend:IsBlendImagePresent("e2e"), 1)
    end
    wm:destroyWindow(wm:getWindow("e2e_w2_login_root"))
  end
end

if failed == 0 then
  print("bindings check: all passed")
end
