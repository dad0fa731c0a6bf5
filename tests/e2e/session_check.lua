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
check("the Bandit tapped", has_line(MainUI.Tapped, "Bandit"), table.concat(MainUI.Tapped or {}, "|"))
check_eq("the Guide's AI answered the tap", NpcAi and NpcAi.Answered, "Guide")
check("the role walked from where it entered", (MainUI.Walked or 0) >= 300, MainUI.Walked)
check_eq("G_PlayerCtrl:IsAutoPathing()", G_PlayerCtrl:IsAutoPathing(), 0)

-- The fight: the Bandit in the target frame, the skill slot's tap sent as the role's choice, the
-- cooldown started and the server's result (1, the role's side wins) shown.
check_eq("the foe in the target frame", MainUI.Target, "Bandit")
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

if failed == 0 then
  print("session check: all passed")
end
