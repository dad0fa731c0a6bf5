-- Run by scripts/run-local --session in the "Client" environment once the player's input ended:
-- the state the session left, read over the bindings and the sample UI's script tables. A failed
-- check prints "CHECK FAIL" and fails the run.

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
local function has_line(lines, text)
  for _, line in ipairs(lines or {}) do
    if string.find(line, text, 1, true) then return true end
  end
  return false
end

-- The login: the typed account, the tapped server, the chosen role.
check_eq("the account typed on the login screen", LoginScreen and LoginScreen.Account, "tester")
check_eq("LoginMgr:GetAccount()", LoginMgr:GetAccount(), "tester")
check_eq("the server tapped", LoginScreen and LoginScreen.Server, 0)
local server = LoginMgr:GetSvrInfo(0)
check_eq("the listed server", server and server.ServerName, "Local world")
check_eq("LoginMgr:IsPlaying()", LoginMgr:IsPlaying(), 1)
check_eq("the role entered", RoleScreen and RoleScreen.Entering, "Hero")
check("the local player", SGetLocalPlayer() ~= nil, SGetLocalPlayer())

-- The game interface: shown over the world with the role's name and level, the login screens
-- hidden, the bag opened by its button, the chat box with the server's notice and the line said.
check_eq("MainUI.Shown", MainUI.Shown, true)
check_eq("the role's level on entering", MainUI.EntryLevel, 10)
check_eq("the role's name", MainUI.Self and MainUI.Self.Name, "Hero")
local function visible(name)
  local w = UiKit.Win(name)
  return w and w:isVisible() or false
end
check_eq("the login screen hidden", visible("ls_root"), false)
check_eq("the role screen hidden", visible("rs_root"), false)
check_eq("the game interface visible", visible("mu_root"), true)
check_eq("the bag open", visible("mu_bag"), true)
check_eq("the chat line said", MainUI.Said, "hello world")
check("the server's notice in the chat box", has_line(MainUI.ChatLines, "Welcome to the local world"),
  table.concat(MainUI.ChatLines or {}, "|"))

-- The server's scenario (tests/e2e/session.scenario): the line said comes back from the server
-- with its Guide's answer, and the items it gives lie in the bag.
local lines = table.concat(MainUI.ChatLines or {}, "|")
check("the line said, stored from the server", has_line(MainUI.ChatLines, "Hero: hello world"), lines)
check("the Guide's answer stored", has_line(MainUI.ChatLines, "Guide: Welcome to the meadow, Hero!"), lines)
check("items in the bag", (MainUI.BagItems or 0) >= 1, MainUI.BagItems)
local list = SGetLocalPlayer() and SGetLocalPlayer():GetItemList()
check("the bag's first cell holds an item", list and list:GetItemByPlace(1, 0) ~= nil, list)
check_eq("the task accepted in the dialogue", MainUI.TaskAsked, 1)
local task = SGetLocalPlayer() and SGetLocalPlayer():GetTask()
check("the task held", task and task:IsTaskProc(1) ~= 0, task and task:IsTaskProc(1))
check_eq("the task tracker's first task", MainUI.Tasks and MainUI.Tasks[1], 1)

-- The world's touches: the Guide tapped and talked to, the role walked by a held press, the
-- Bandit tapped in the fight; each tapped character became the role's target.
check("the Guide tapped", has_line(MainUI.Tapped, "Guide"), table.concat(MainUI.Tapped or {}, "|"))
-- A run without drawing taps blind: nothing there has shown the fighters where the tap aims.
if not SessionHeadless then
  check("the Bandit tapped", has_line(MainUI.Tapped, "Bandit"), table.concat(MainUI.Tapped or {}, "|"))
end
check_eq("the Guide's AI answered the tap", NpcAi and NpcAi.Answered, "Guide")
check("the role walked from where it entered", (MainUI.Walked or 0) >= 300, MainUI.Walked)
-- The Guide, once talked to, walks his round by his own AI whenever he appears again (after the
-- broken records); his AI's script is told each point he reaches.
check("the Guide's round walked by his AI", (NpcAi and NpcAi.PathPoints or 0) >= 2, NpcAi and NpcAi.PathPoints)
check_eq("G_PlayerCtrl:IsAutoPathing()", G_PlayerCtrl:IsAutoPathing(), 0)
-- The skill aimed by its slot outside the fight, cast at the tapped point.
check_eq("the aimed skill cast at the tapped point (G_PlayerCtrl:ForceCastSkill)", Ctrl.Cast, 1)

-- The fight: the Bandit in the target frame, the skill slot's tap sent as the role's choice, the
-- cooldown started and the server's result (1, the role's side wins) shown.
if not SessionHeadless then check_eq("the foe in the target frame", MainUI.Target, "Bandit") end
check_eq("the skill chosen through the skill bar", MainUI.SkillChosen, 1)
check("the skill's cooldown started", (MainUI.Cooldowns and MainUI.Cooldowns[1] or 0) > 0, MainUI.Cooldowns and MainUI.Cooldowns[1])
check_eq("the fight's result from the server", MainUI.FightResult, 1)
local combat = SGetMapSet():GetClientMap():GetCombatMgr()
check_eq("the combat's result", combat:GetResult(), 1)
check_eq("the target frame hidden after the fight", visible("mu_target"), false)

-- The shop's goods bought through its button, in the bag with the money paid.
check_eq("the shop opened", MainUI.Shop, 1)
check_eq("the goods bought", MainUI.Bought, 2)
local bought = list and list:GetItemByPlace(1, 1)
check("the goods in the bag's second cell", bought ~= nil, bought)
check_eq("the goods' count", bought and bought:GetItemCount(), 2)

-- The level gained, the cut-scene played, and the game entered again after each broken record
-- with the bag and the task back from the server.
check_eq("the role's level after the level gain", MainUI.Self and MainUI.Self.Level, 11)
local me = SGetLocalPlayer()
check_eq("Me:GetLevel()", me and me:GetLevel(), 11)
check_eq("Me:GetName()", me and me:GetName(), "Hero")
check_eq("the experience gained, from Me:GetExp()", MainUI.ExpGained, 12000)
check_eq("the cut-scene ordered", MainUI.Movie, 1)
check_eq("the cut-scene played by Me:PlayMovie()", MainUI.MoviePlayed, 1)
check_eq("the entries into the game", MainUI.Entries, 3)
check_eq("LoginMgr:IsPlaying() after the faults", LoginMgr:IsPlaying(), 1)
list = SGetLocalPlayer() and SGetLocalPlayer():GetItemList()
check("the bag's item back", list and list:GetItemByPlace(1, 0) ~= nil, list)
task = SGetLocalPlayer() and SGetLocalPlayer():GetTask()
check("the task back", task and task:IsTaskProc(1) ~= 0, task and task:IsTaskProc(1))
check("the chat line still stored", has_line(MainUI.ChatLines, "Hero: hello world"), lines)

-- The game interface's services and widgets: the chat laid out by the chat store with the Guide's
-- item link read by the label parser and scrolled back by its scrollbar; the skill bar's slots
-- typed as skills, their tooltips and the bag's made of game text through the translator, shown
-- in the default tooltip while a finger rested on the second skill slot.
check("the chat pages laid out by the chat store", (MainUI.ChatLayouts or 0) >= 1, MainUI.ChatLayouts)
check("the Guide's item link read by the label parser", (MainUI.ChatLinks or 0) >= 1, MainUI.ChatLinks)
check("the chat scrolled by its scrollbar", (MainUI.ChatScrolls or 0) >= 1, MainUI.ChatScrolls)
check_eq("the chat page scrolled back to the first message", MainUI.ChatFirst, 1)
check_eq("the chat page held where it was scrolled", MainUI.ChatFollow, false)
local chatBar = UiKit.Win("mu_chat_scroll")
chatBar = chatBar and tolua.cast(chatBar, "ZGUI::Scrollbar")
check_eq("the chat scrollbar's position at the page's first message", chatBar and chatBar:getScrollPosition(),
  MainUI.ChatFirst and MainUI.ChatFirst - 1)
check_eq("the chat scrollbar's document", chatBar and chatBar:getDocumentSize(), #(MainUI.Chat or {}))
check("the chat page scrolled back from the newest messages",
  (MainUI.ChatLast or 0) < #(MainUI.Chat or {}), tostring(MainUI.ChatFirst) .. "-" .. tostring(MainUI.ChatLast))
local tip = ZGUI.System:getSingleton():getDefaultTooltip()
check("the default tooltip", tip ~= nil, tip)
local skillSlot = MainUI.SkillSlot(2)
check_eq("the skill slot's type", skillSlot and skillSlot:getProperty("GameObjectType"), "5")
local skillTip = skillSlot and tostring(skillSlot:getTooltipText()) or ""
check("the skill's tooltip with its cooldown", string.find(skillTip, "cooldown", 1, true) ~= nil, skillTip)
local bagSlot = UiKit.Win("mu_bag_slot1")
local bagTip = bagSlot and tostring(bagSlot:getTooltipText()) or ""
check("the bag item's tooltip names it", string.find(bagTip, "[", 1, true) ~= nil, bagTip)
check("game text read by the translator", (MainUI.GameTexts or 0) >= 5, MainUI.GameTexts)

-- The settings: the sound switched off through its switch button, the volume one step down on
-- its slider, both handed to the application.
local app = GameUI.SUIAppController:Instance()
check_eq("the settings open", visible("mu_settings"), true)
check_eq("the sound switched off", MainUI.SoundOn, false)
check_eq("the application muted", app:IsMute(), 1)
check_eq("the volume set on the slider", MainUI.Volume, 75)
local volume = UiKit.Win("mu_volume")
check_eq("the slider's value", volume and tonumber(volume:getProperty("SliderCurrentValue")), 0.75)

-- The chat line's history button brought the line said back from the chat store.
check_eq("the line said, back from the chat history", UiKit.EditText("mu_chat_line"), "hello world")

-- The bag's second tab chosen: its page selected in the paged container.
check_eq("the bag's tab chosen", MainUI.BagTab, 2)
local bagPages = UiKit.Win("mu_bag_pages")
bagPages = bagPages and tolua.cast(bagPages, "ZGUI::SContainerWindowEx")
check_eq("the bag's page shown", bagPages and bagPages:GetSelPageIdx(), 1)

-- The reward tables, the VIP table and the player's reward and VIP parts over their script
-- faces (the sample data's one row of each table: numbers 1, texts "sample").
check_eq("RewardMgr:GetTargetRewardTotalNum()", RewardMgr and RewardMgr:GetTargetRewardTotalNum(), 1)
check_eq("the first target's name and task", RewardMgr and (RewardMgr:GetTargetRewardName(1) .. " " ..
  RewardMgr:GetTargetRewardTaskId(1)), "sample 1")
check_eq("login reward items a day", RewardMgr and RewardMgr:GetLoginRewardItemMaxNum(), 5)
local me = SGetLocalPlayer()
check_eq("the role's sign-ins, a number", me and type(me:GetReward():GetSignupTimes()), "number")
check_eq("the first VIP level's score line", me and me:GetIBProvider():GetVipScoreLine(1), 1)
check_eq("no ninth VIP level", me and me:GetIBProvider():GetVipGiftState(9), 0)

-- Reach: every game window type the UI manager registers has a window the sample UI made, told
-- by its class name (a class's own name, not one a subclass also answers to). The types the
-- sample UI does not use yet, or that cannot be told by a class name, with the reason.
local gameTypes = {
  { "ZGUI/AnimWindow", "SAnimWindow" }, { "ZGUI/Animate", "SAnimate" }, { "ZGUI/BlendWindow", "SBlendWindow" },
  { "ZGUI/SComboBox" }, { "ZGUI/CommonWindow", "SCommonWindow" }, { "ZGUI/SDate", "SDate" },
  { "ZGUI/LayoutEditBox" }, { "ZGUI/SHelpButton", "SHelpButton" }, { "ZGUI/GameObject", "GameObject" },
  { "ZGUI/Lable", "Lable" }, { "ZGUI/SMultiLineEditor" }, { "ZGUI/SMultiProgressBar", "SMultiProgressBar" },
  { "ZGUI/SProgressBar", "SProgressBar", "SMultiProgressBar" }, { "ZGUI/SPushButton", "SPushButton" },
  { "ZGUI/Table", "Table" }, { "ZGUI/GameTooltip", "STooltip" }, { "ZGUI/GameTooltipPage", "STooltipPage" },
  { "ZGUI/STree", "STree" }, { "ZGUI/Video", "SVideo" }, { "ZGUI/ContainerPage", "SContainerPage" },
  { "ZGUI/ContainerWindow", "SContainerWindow", "SContainerWindowEx" },
  { "ZGUI/ContainerWindowEx", "SContainerWindowEx" }, { "ZGUI/LoopScrollWindow", "SLoopScrollWindow" },
  { "ZGUI/SPathWindow", "SPathWindow" }, { "ZGUI/SSwitchWindow", "SSwitchWindow" },
  { "ZGUI/STabButton", "STabButton" }, { "ZGUI/SSwitchButton", "SSwitchButton" },
}
local notYet = {
  ["ZGUI/AnimWindow"] = "no model view on the role screen yet",
  ["ZGUI/Animate"] = "no frame animation in the sample UI yet",
  ["ZGUI/BlendWindow"] = "no blend window in the sample UI yet",
  ["ZGUI/SComboBox"] = "the settings have no choice list yet; it answers to no class name of its own",
  ["ZGUI/CommonWindow"] = "the settings are a plain panel",
  ["ZGUI/SDate"] = "no sign-in calendar yet",
  ["ZGUI/LayoutEditBox"] = "answers to no class name of its own; the account and chat boxes are checked above",
  ["ZGUI/SHelpButton"] = "no help button yet",
  ["ZGUI/SMultiLineEditor"] = "no mail panel yet; it answers to no class name of its own",
  ["ZGUI/SMultiProgressBar"] = "no experience bar yet",
  ["ZGUI/SPushButton"] = "the sample buttons are plain windows that take taps",
  ["ZGUI/Table"] = "the server list is rows of labels, not a table yet",
  ["ZGUI/STree"] = "no tree in the sample UI yet",
  ["ZGUI/Video"] = "no video in the sample UI",
  ["ZGUI/ContainerWindow"] = "the bag's pages lie in the container with an auto page",
  ["ZGUI/LoopScrollWindow"] = "the chat scrolls with the toolkit's scrollbar",
  ["ZGUI/SPathWindow"] = "no auto-path window yet",
  ["ZGUI/SSwitchWindow"] = "the settings are a plain panel",
}
local made = {}
local it = ZGUI.WindowManager:getSingleton():getIterator()
while not it:isAtEnd() do
  local w = it:value()
  for _, t in ipairs(gameTypes) do
    if t[2] and w:testClassName(t[2]) and not (t[3] and w:testClassName(t[3])) then
      made[t[1]] = (made[t[1]] or 0) + 1
    end
  end
  it:next()
end
for _, t in ipairs(gameTypes) do
  if notYet[t[1]] then
    check("the exception " .. t[1] .. " still unused (" .. notYet[t[1]] .. ")", made[t[1]] == nil, made[t[1]])
  else
    check("a window of " .. t[1] .. " made by the sample UI", (made[t[1]] or 0) >= 1, made[t[1]])
  end
end

-- The head plates: the characters' head events made a plate for the role and the Guide through the
-- billboards, and a fighter's life change showed its life bar.
check("the hero's head plate", HeadInfo and HeadInfo.Shown and HeadInfo.Shown["Hero"] ~= nil, HeadInfo)
check("the Guide's head plate", HeadInfo and HeadInfo.Shown and HeadInfo.Shown["Guide"] ~= nil, HeadInfo)
check("a fighter's life bar on its plate", (HeadInfo and HeadInfo.Bloods or 0) >= 1, HeadInfo and HeadInfo.Bloods)
check("plates made through the billboards", ZGUI.SBillBoard:Instance():GetCreatedCount() >= 2,
  ZGUI.SBillBoard:Instance():GetCreatedCount())

if failed == 0 then
  print("session check: all passed")
end
