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
-- A cell of the bag (from 1) as it stood before the bag's Sort near the session's end: the bag's
-- facts of the session's first half are read there.
local function bag_before(i) return BagSort and BagSort.Before and BagSort.Before[i] or {} end

-- The login: the typed account, the tapped server, the chosen role.
check_eq("the account typed on the login screen", LoginScreen and LoginScreen.Account, "tester")
check_eq("LoginMgr:GetAccount()", LoginMgr:GetAccount(), "tester")
check_eq("the device keeps accounts (RecordAccount)", MainUI.AccountKept, true)
check_eq("the account remembered in the common settings (GetCommonConfigs)",
  GameUI.SUIGameConfigs:GetCommonConfigs():GetString("LoginInfo", "Account", ""), "tester")
check_eq("the server tapped", LoginScreen and LoginScreen.Server, 0)
-- The login's password: the wrong one typed first was refused in the game's words for its code,
-- the right one logged in (twice: after the log-out it was typed again); the box shows marks only
-- and keeps nothing once its text went.
check_eq("the logins refused (a wrong password)", LoginScreen and LoginScreen.Refusals, 1)
check_eq("the refusal told on the login screen (LoginCode2Msg 10)", LoginScreen and LoginScreen.RefusalText,
  "The account or its password is wrong")
check_eq("LoginCode2Msg(10)", SGetStringRes():LoginCode2Msg(10), "The account or its password is wrong")
check_eq("the last login answer", LoginScreen and LoginScreen.Answer, 1)
check_eq("the password box masked", UiKit.Win('ls_password') and UiKit.Win('ls_password'):getProperty('MaskText'), "True")
-- (Their lengths only, should they fail: no line tells a password.)
check("the password box emptied", UiKit.EditText('ls_password') == "", #UiKit.EditText('ls_password'))
local remembered = GameUI.SUIGameConfigs:GetCommonConfigs():GetString("LoginInfo", "Password", "")
check("no password remembered in the common settings", remembered == "", #remembered)
check_eq("the news page fetched by the News button (OpenIE, OnPlayerEvent.IERet)",
  LoginScreen and LoginScreen.NewsText, "Market day on the meadow: the traders stay until dusk.")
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
-- The team's chat room, added when the role joined the Guide's team, named from the string table
-- as the chat shows it before the room's lines.
check_eq("the team's chat room named", MainUI.Channels and MainUI.Channels[5], "Team")
check_eq("SGetStringRes():ChatRoomName(7)", SGetStringRes():ChatRoomName(7), "League")
check("the server's notice in the chat box", has_line(MainUI.ChatLines, "Welcome to the local world"),
  table.concat(MainUI.ChatLines or {}, "|"))

-- The server's scenario (tests/e2e/session.scenario): the line said comes back from the server
-- with its Guide's answer, and the items it gives lie in the bag.
local lines = table.concat(MainUI.ChatLines or {}, "|")
check("the line said, stored from the server", has_line(MainUI.ChatLines, "Hero: hello world"), lines)
check("the Guide's answer stored", has_line(MainUI.ChatLines, "Guide: Welcome to the meadow, Hero!"), lines)
-- His answer's coloured word and the role's name as a player, read by the label parser.
check_eq("the Guide's coloured word in its colour", MainUI.ChatColour, "40C040")
check_eq("the player named in the Guide's answer", MainUI.ChatPlayer, "Hero")
-- The line said to the Guide alone went out privately; his private answer made him the latest
-- chat partner.
check_eq("the private line said", MainUI.Whispered and MainUI.Whispered.To .. ": " .. MainUI.Whispered.Text,
  "Guide: where is the pond?")
check("the private line stored from the server", has_line(MainUI.ChatLines, "Hero: where is the pond?"), lines)
check("the Guide's private answer stored", has_line(MainUI.ChatLines, "Guide: I hear you, Hero."), lines)
check_eq("the Guide's private answer's speaker the latest chat partner (SocietyUtility)",
  MainUI.WhisperFrom and MainUI.WhisperFrom.Partner, "Guide")
check("items in the bag", (MainUI.BagItems or 0) >= 1, MainUI.BagItems)
local list = SGetLocalPlayer() and SGetLocalPlayer():GetItemList()
check("the bag's first cell holds an item", list and list:GetItemByPlace(1, 0) ~= nil, list)
check_eq("the task accepted in the dialogue", MainUI.TaskAsked, 1)
check_eq("the dialogue's greeting from the dialogue texts the update put in the store", MainUI.Dialog and MainUI.Dialog.Greeting,
  "Well met, traveller")
check("the dialogue's words rolled in to their end (RollText)", (MainUI.DialogRolled or 0) >= 1 and
  MainUI.DialogRolls >= MainUI.DialogRolled, MainUI.DialogRolled)
check_eq("the Guide's task offer headed by its numbered dialogue script", MainUI.DialogHeadings and
  MainUI.DialogHeadings[1], "Bandits on the meadow")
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
-- The view dragged up: the camera stopped level with the point it looks at (a pitch of 0, angles
-- counted from 0 to 65535), not under the ground looking up.
local function signed_angle(a) return a and (a > 32768 and a - 65536 or a) end
local dragUp, dragFrom = signed_angle(MainUI.DragUpPitch), signed_angle(MainUI.DragFromPitch)
check("the drag up stopped the camera level", dragUp ~= nil and dragFrom ~= nil and dragUp >= -2 and dragUp < dragFrom,
  tostring(MainUI.DragUpPitch) .. " from " .. tostring(MainUI.DragFromPitch))
-- The Guide, once talked to, walks his round by his own AI whenever he appears again (after the
-- broken records); his AI's script is told each point he reaches.
check("the Guide's round walked by his AI", (NpcAi and NpcAi.PathPoints or 0) >= 2, NpcAi and NpcAi.PathPoints)
-- He stood by for the role's word after its fight, the server's next steps waiting for that talk.
check_eq("the Guide talked to after the fight", NpcAi and NpcAi.TalkedAfterFight, true)
check_eq("G_PlayerCtrl:IsAutoPathing()", G_PlayerCtrl:IsAutoPathing(), 0)
-- The skill aimed by its slot outside the fight, cast at the tapped point.
check_eq("the aimed skill cast at the tapped point (G_PlayerCtrl:ForceCastSkill)", Ctrl.Cast, 1)
-- The third slot's charged skill: cast by the slot's press, still casting when the finger lifted
-- two seconds later (its motion alone lasts one), let go by the lift (G_PlayerCtrl:CancelCurSkill).
local charge = MainUI.Charge or {}
check_eq("the charged skill of the third slot", charge.Skill, 5)
check("the charged skill cast by the slot's press", charge.Casting == true, charge.Cast)
check("the charged cast held while the finger stayed", charge.Held == true, charge.Held)
check_eq("the charged cast let go by the lift (G_PlayerCtrl:CancelCurSkill)", charge.Released, 1)

-- The fight: the Bandit in the target frame, the skill slot's tap sent as the role's choice, the
-- cooldown started and the server's result (1, the role's side wins) shown.
-- (As the fight ended: a later talk takes the target frame to the one talked to.)
if not SessionHeadless then
  check_eq("the foe in the target frame", MainUI.FightEnds and MainUI.FightEnds[1] and MainUI.FightEnds[1].Foe, "Bandit")
end
check_eq("the skill chosen through the skill bar", MainUI.SkillChosen, 1)
check("the blows landed told the interface by the attack's notify line (SNotifyLogicTrigger)",
  (MainUI.BlowsLanded or 0) >= 1, MainUI.BlowsLanded)
check("the skill's cooldown started", (MainUI.Cooldowns and MainUI.Cooldowns[1] or 0) > 0, MainUI.Cooldowns and MainUI.Cooldowns[1])
check_eq("the fight's result from the server", MainUI.FightResult, 1)
-- What the server's fight (fight 1) showed at its end; a later fight shows its own.
local fight1 = MainUI.FightEnds and MainUI.FightEnds[1] or {}
check_eq("the server's fight's result", fight1.Result, 1)
-- The first round's blows landed, each hit once, however slow the frames that showed them: the
-- role's life and the Bandit's as that round ended.
check_eq("the lives after the first round's hits (the role's, the Bandit's)", MainUI.RoundLives, "99,499")
-- The combat's own result (1) is waited for in the session, on the meadow: the session ends on
-- the glade, whose combat has none.
check_eq("the target frame hidden after the fight", visible("mu_target"), false)
-- The target frame's fight line: the rounds left once the first ended, the Bandit's cast as it
-- acted at the round's end.
check("the rounds left told at the first round's end", (fight1.RoundsLeft or 50) < 50 and (fight1.RoundsLeft or 0) > 0,
  fight1.RoundsLeft)
check_eq("the fight line's rounds left, the combat's own count", fight1.Line and fight1.Line.Left, fight1.RoundsLeft)
check_eq("the foe's cast in the fight line", MainUI.FoeCast, 1)
-- The skill's targets chosen and struck by its selector functions: the Bandit, the only foe.
check("the skill's targets chosen by its selector", (SkillSel and SkillSel.Chosen or 0) >= 1, SkillSel and SkillSel.Chosen)
check("the skill's foes struck through its apply selector", (SkillSel and SkillSel.Struck or 0) >= 1,
  SkillSel and SkillSel.Struck)
check_eq("the first foe the selector struck", SkillSel and SkillSel.First, "Bandit")
check_eq("the foe of the target frame picked by the role's skill (SelTarget)", SkillSel and SkillSel.Aimed, "Bandit")
check("the struck foe's record and its full share", fight1.Struck and fight1.Struck.Rec == 0 and fight1.Struck.Percent == 100,
  fight1.Struck and fight1.Struck.Percent)
-- The skill slots hold the role's using slots (or its normal skill); their tooltips tell the
-- skill's standing in the role's skill list.
local skills = SGetLocalPlayer():GetNpc():GetSkillList()
check("the first skill slot holds the role's first using slot", skills:GetUsingSkillId(0, 0) ~= 0 and
  MainUI.SkillIds[1] == skills:GetUsingSkillId(0, 0), MainUI.SkillIds[1])
check_eq("an empty using slot's skill slot holds the normal skill", MainUI.SkillIds[4],
  skills:GetUsingSkillId(0, 3) ~= 0 and skills:GetUsingSkillId(0, 3) or skills:GetNormSkillId())
local tipSkill = MainUI.SkillTip or {}
check("the skill's level of its most", tipSkill.Lv == 1 and tipSkill.Max >= 1, tipSkill.Max)
check_eq("the skill usable", tipSkill.Usable, 1)
-- (As the tooltip stood before the skills panel spent the point, below.)
local pointTip = MainUI.SkillTipWithPoints or {}
check_eq("the skill point the level brought", pointTip.Points, 1)
check_eq("the skill cannot rise now, the point notwithstanding", pointTip.Up, 0)
-- The skills panel's Rise: the role's second skill rose to its top with that point, as the
-- server's answer had the skill list raise it (LevelUpSkill, "SkillLvUp", ProcessSkillLevelUp).
local before = SkillWindow and SkillWindow.Before or {}
check_eq("the second skill as Rise found it (level, top, can rise, points)",
  before.Lv and (before.Lv .. " " .. before.Max .. " " .. before.Up .. " " .. before.Points), "1 2 1 1")
-- (It rose again after the reset of the skill points, below.)
check_eq("the rise asked and raised before and after the reset", SkillWindow and (SkillWindow.Asked .. " " ..
  table.concat(SkillWindow.Raised, ",")), "2 4,4")
check_eq("the second skill's level now", skills:FindSkill(4) and skills:FindSkill(4):GetLevel(), 2)
check_eq("the point spent", skills:GetSkillPoint(), 0)
check_eq("the tooltip's points after the rise", tipSkill.Points, 0)
check_eq("the second skill at its top rises no more", skills:CanLevelUpSkill(4, 0), 0)
-- The role's power in the self panel, as the client reckons it from the role's attributes, slotted
-- skills and partners (GetCombatVal), told anew as the skill rose (RefreshCombatVal,
-- OnPlayerEvent.OnCombatValChged).
check_eq("the power told anew as the skill rose, before and after the reset", SkillWindow and SkillWindow.PowerRetold, 2)
check("the role's power told in the self panel", (MainUI.PowerTold or 0) >= 1 and (MainUI.Power or 0) > 0 and
  string.find((MainUI.StatusTip or '') .. ',', '^Fatigue %d+, Power ' .. tostring(MainUI.Power) .. ',') ~= nil, MainUI.StatusTip)
-- Beside it the role's calling and sex in the string table's words (ProfName, SexName).
check("the role's calling in the self panel", MainUI.Calling == "Warrior (male)" and
  string.find(MainUI.StatusTip or '', ', Warrior (male)', 1, true) ~= nil, MainUI.Calling)
-- The skill aimed outside the fight was told in the chat box: its description, cost and cooldown.
local told = MainUI.SkillTold or {}
check_eq("the aimed skill's cooldown (GetCoolDown)", told.Cools, 30)
check("the aimed skill's cost (GetTotalCost)", type(told.Cost) == "number" and told.Cost >= 0, told.Cost)
check_eq("the aimed skill's description (GetTipDesc)", told.Desc, "Strikes every foe, twice")
check("the aimed skill told in the chat box", has_line(MainUI.ChatLines, ": Strikes every foe, twice. Costs "),
  table.concat(MainUI.ChatLines or {}, "|"))
-- The fight's end: the fallen Bandit's drop in the combat's reward record, said in the chat box.
local gain = fight1.Gain or {}
check_eq("the fight won", gain.Won, true)
check_eq("the experience the fight gained", gain.Exp, 50)
check_eq("the money the fight gained", gain.Money, 30)
local said_end = false
for _, line in ipairs(MainUI.ChatLines or {}) do said_end = said_end or line == "The fight ended" end
check("the fight's end and gain in the chat box", said_end
  and has_line(MainUI.ChatLines, "Hero won: gained 50 experience and 30 money"), table.concat(MainUI.ChatLines or {}, "|"))
-- The strike: the Archer's missile flew (its head shown, then gone), its target was in the hurt
-- action of the server's knock-back, and the Archer took up the chase of it (the session's input
-- waited, on the meadow, for his follow-attack to bring him to it and cast his skill at it).
local missiles = MainUI.Missiles or {}
check("a missile flew", (missiles.Flying or 0) >= 1, missiles.Flying)
check("the missile ended", (missiles.Ended or 0) >= 1, missiles.Ended)
check_eq("the missile's name", missiles.Desc, "Arrow")
check_eq("the Scarecrow knocked back (hurt action)", missiles.TargetDoing, 4)
check_eq("the Archer dodging the Scarecrow's blow as he shoots (dodge action)", missiles.CasterDoing, 13)
check_eq("the Archer's follow-attack", missiles.Chasing, 1)
check_eq("the server's mark on the Scarecrow ended by the server", missiles.Mark, "ended")

-- The server's refusal of a cast of the role's, told in the chat box in the sample's words and its
-- code heard by the interface.
check("the refused cast told in the chat box", has_line(MainUI.ChatLines, "The way to the target is blocked"),
  table.concat(MainUI.ChatLines or {}, "|"))
local refusals = table.concat(MainUI.CastRefusals or {}, ",")
check("the refused cast's code heard (OnSkillEvent.CastFailed)", string.find("," .. refusals .. ",", ",9,", 1, true),
  refusals)
-- The first fight's Auto button switched the robot on (the role's fighter on the robot's AI),
-- which chose the waiting round, and off again: the next round and the later fights were the
-- player's own.
local robot = MainUI.Robot or {}
check_eq("the robot chose the round it was switched on in, and no other", NpcAi and NpcAi.Robot and NpcAi.Robot.Choices, 1)
check_eq("the robot switched on and off in the fight (ReqRobot)", robot.Switches, 2)
check_eq("the robot off after the fight's second tap (IsRobotEnabled)", SGetLocalPlayer():GetCombat():IsRobotEnabled(), 0)
check_eq("the role's fighter back on its own AI", robot.Fighter, 0)
-- The second fight, judged by this client: the role's partner named by the server joined the
-- role's side, the client decided the result and reported it, and the partner left after.
local judge = JudgeFight or {}
check_eq("the second fight judged by the client (IsJurger)", judge.Judged, 1)
check_eq("the role's partner named by the server (GetPartnerName)", judge.Partner, "Hound")
check_eq("the partner brought to the role's side (RefPlayerFollowAlly)", judge.Partners, 1)
check_eq("the Bandit's lookout called to his side by the fight's script (RefNpc)", judge.Called, "Lookout")
check_eq("the result the client decided and reported", judge.Result, 1)
check_eq("the partner gone after the fight", SGetLocalPlayer():GetCombat():GetPartnerName(0), "")

-- The shop's goods bought through its button, in the bag with the money paid.
check_eq("the shop opened", MainUI.Shop, 1)
check_eq("the goods bought", MainUI.Bought, 3)
-- (They came into the bag's second cell; the player moved them later, see below.)
-- What the shop and the bag tell a player: the goods' name and price, the count in their cell.
check("the shop's goods named", MainUI.ShopGoods and (MainUI.ShopGoods.Name or '') ~= '', MainUI.ShopGoods and MainUI.ShopGoods.Name)
check("the shop's goods priced", MainUI.ShopGoods and (MainUI.ShopGoods.Price or 0) > 0, MainUI.ShopGoods and MainUI.ShopGoods.Price)
check_eq("the bag cell's count", bag_before(4).Count, 2)
-- One of the three sold back by the shop's Sell (ReqSell): the server took it from the stack and
-- paid the ore's price.
check_eq("the goods sold back (ReqSell)", MainUI.Sold and (MainUI.Sold.Id .. " " .. MainUI.Sold.Left .. " " .. MainUI.Sold.Gained),
  "5002 2 3")
check_eq("the sale told in the shop", MainUI.Sold and MainUI.Sold.Told, "Sold for 3 money")

-- The level gained, the cut-scene played, and the game entered again after each broken record
-- with the bag and the task back from the server.
check_eq("the role's level after the level gain", MainUI.Self and MainUI.Self.Level, 11)
local me = SGetLocalPlayer()
check_eq("Me:GetLevel()", me and me:GetLevel(), 11)
check_eq("Me:GetName()", me and me:GetName(), "Hero")
check_eq("the experience gained, from Me:GetExp()", MainUI.ExpGained, 12000)
check_eq("the cut-scene ordered", MainUI.Movie, 3)
check_eq("the cut-scene played by Me:PlayMovie()", MainUI.MoviePlayed, 1)
check_eq("the entries into the game", MainUI.Entries, 5)
-- Before all that, the role went back to the role list and entered again, then logged out and
-- logged in again from the login screen.
check_eq("the role list asked for in the game", LeaveGame and LeaveGame.RoleLists, 1)
check_eq("logged out in the game", LeaveGame and LeaveGame.LogOuts, 1)
check_eq("the login screen shown after the log out", LeaveGame and LeaveGame.LoginShown, 1)
-- The platform's account service, started once as the login screen first showed, kept the texts
-- it was given (SDKInit) and said the hidden servers stay hidden: the client runs the published
-- version (ShowHiddenServer); it heard each login from the login screen (SDKLogin), the log out
-- (SDKLogout) and the menu's openings (SDKGamePause).
local platform = LoginScreen and LoginScreen.Platform or {}
check_eq("the platform service's kept texts (SDKInit)", platform.Kept, "Zenvor|sample|local|en|")
check_eq("the hidden servers hidden (ShowHiddenServer)", platform.Hidden, 0)
check("each login told (SDKLogin)", (platform.Logins or 0) >= 2 and platform.LoginKept == "tester", platform.Logins)
check_eq("the log out told (SDKLogout)", platform.LogOuts, LeaveGame and LeaveGame.LogOuts)
check("the menu's openings pause it (SDKGamePause)", (platform.Pauses or 0) >= 2, platform.Pauses)
check_eq("the world left twice", LeaveGame and LeaveGame.Exits, 2)
local played = LeaveGame and LeaveGame.Played or ""
check("the menu told the time played", played:find("^Played %d+ seconds?$") or played:find("^Played %d+ minutes?$"),
  played)
check_eq("LoginMgr:IsPlaying() after the faults", LoginMgr:IsPlaying(), 1)
-- Each lost link told in the chat while the client reconnected; the notice left the box once the
-- role was back.
local function line_count(lines, text)
  local n = 0
  for _, line in ipairs(lines or {}) do
    if line == text then n = n + 1 end
  end
  return n
end
check_eq("the reconnects told in the chat", line_count(MainUI.ChatLines, "The link was lost: reconnecting"), 2)
-- The News button's notice, fetched from the update server and told in the chat.
local news = "Market day on the meadow: the traders stay until dusk."
check_eq("the news fetched once by each News button", NewsBoard and NewsBoard.Asked, 2)
check_eq("the news told", NewsBoard and NewsBoard.Text, news)
check_eq("the news in the chat", line_count(MainUI.ChatLines, "News: " .. news), 1)
local notices = 0
for _, m in ipairs(MainUI.Chat or {}) do
  if m.Text == "The link was lost: reconnecting" then notices = notices + 1 end
end
check_eq("the reconnect notices gone from the chat box", notices, 0)
check_eq("no reconnect left pending", LoginScreen and LoginScreen.Reconnecting, nil)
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
check("new chat lines added to the page, not the page laid out anew", (MainUI.ChatAppends or 0) >= 1,
  MainUI.ChatAppends)
check("the Guide's item link read by the label parser", (MainUI.ChatLinks or 0) >= 1, MainUI.ChatLinks)
check_eq("the item link named as the item's table names it", MainUI.ChatLink, "Healing herb")
-- The Guide's link tapped in the chat: the item it names asked of the server by its owner and id
-- (ReqViewItem), shown by its answer (RcvItemView) and told in the chat.
check_eq("the link's owner and item (PickupElem)", MainUI.ItemViewAsked and
  (MainUI.ItemViewAsked.Owner .. "/" .. MainUI.ItemViewAsked.Id), "1001/5001")
check_eq("the item the link names, as the server shows it", MainUI.ItemViewed and
  (MainUI.ItemViewed.Name .. " x" .. MainUI.ItemViewed.Count), "Healing herb x3")
check("the item shown told in the chat", has_line(MainUI.ChatLines, "Shown: Healing herb x3"),
  table.concat(MainUI.ChatLines or {}, "|"))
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
local itemTip = MainUI.ItemTips and MainUI.ItemTips["Healing herb"] or {}
check("the bag item's tooltip tells what it is and its price (GetIntro, GetSellPrice)",
  itemTip.Intro == "Heals a little life" and itemTip.Price == 5 and string.find(bagTip, "Sells for 5", 1, true) ~= nil and
  string.find(bagTip, "Heals a little life", 1, true) ~= nil, bagTip)
check_eq("the bag item's icon from its template (GetImage)", UiKit.Win("mu_bag_slot1"):getProperty("ObjImage"),
  "set:ZnvSession image:Item")
check_eq("the bag's money beside its title (GetMoney)", MainUI.Money, list and list:GetMoney(0))
check("game text read by the translator", (MainUI.GameTexts or 0) >= 5, MainUI.GameTexts)

-- The settings: the sound switched off through its switch button, the volume one step down on
-- its slider, both handed to the application.
local app = GameUI.SUIAppController:Instance()
check_eq("the settings closed again by their button", visible("mu_settings"), false)
check_eq("the sound switched off", MainUI.SoundOn, false)
check_eq("the application muted", app:IsMute(), 1)
check_eq("the volume set on the slider", MainUI.Volume, 75)
local volume = UiKit.Win("mu_volume")
check_eq("the slider's value", volume and tonumber(volume:getProperty("SliderCurrentValue")), 0.75)

-- The chat line's history button brought the line said back from the chat store.
check_eq("the line said, back from the chat history", UiKit.EditText("mu_chat_line"), "hello world")
check_eq("the history stepped forward to the next line said (NextMessage)", MainUI.ChatForward, "/n lovely day")
-- The chat lines' commands and the words after them, read by the game-text translator.
local read = MainUI.CommandsRead or {}
check_eq("the whisper's name read (ParseCommand)", read.w, "Guide")
check_eq("the word after the line said nearby", read.n, "lovely")
check_eq("the word after the line cried", read.s, "fair")
check_eq("the word after the last statistics line", read.stat, "0")

-- The bag's second tab chosen: its page selected in the paged container.
check_eq("the bag's tab chosen", MainUI.BagTab, 2)
local bagPages = UiKit.Win("mu_bag_pages")
bagPages = bagPages and tolua.cast(bagPages, "ZGUI::SContainerWindowEx")
check_eq("the bag's page shown", bagPages and bagPages:GetSelPageIdx(), 1)

-- The bag's first item dragged onto the fourth skill slot: the slot holds it as an item, its drag
-- container back in its cell; the bag's help button ran its script with its line and column; the
-- bag's button flashed while items came into the closed bag and stopped once it was opened.
local quick = MainUI.SkillSlot(4)
local first = list and list:GetItemByPlace(1, 0)
check_eq("the item dropped on the skill bar", MainUI.Dropped, 1)
check_eq("the bag's page stayed while the item was dragged", MainUI.DroppedFromPage, 0)
check_eq("a cell with an item lifts it", UiKit.Win("mu_bag_drag1"):getProperty("ContainerDraggingEnabled"), "True")
check_eq("an empty cell lifts nothing", UiKit.Win("mu_bag_drag16"):getProperty("ContainerDraggingEnabled"), "False")
check("the bag item's tooltip on its cell's drag container",
  tostring(UiKit.Win("mu_bag_drag1"):getTooltipText()) == bagTip and bagTip ~= "", bagTip)
check_eq("the fourth skill slot keeps the bag's first cell", MainUI.Quick and MainUI.Quick[4], 1)
-- Its tap used the item through the item list's request (the server's output shows the record).
check("the item at hand used", MainUI.UsedItem ~= nil, MainUI.UsedItem)
check_eq("the item's use passed the client's check", MainUI.UseRefused, nil)
check_eq("the quick slot's type", quick and quick:GetObjType(), 2)
local countAt = quick and quick:getProperty("SCountPosition") or ""
local countX, countY = string.match(countAt, "x:([%d.]+) y:([%d.]+)")
local quickSize = quick and quick:getPixelSize()
check("the dropped item's count stands inside its slot, low on its right",
  countX and quickSize and tonumber(countX) > quickSize.width / 2 and tonumber(countX) < quickSize.width
    and tonumber(countY) > quickSize.height / 2 and tonumber(countY) < quickSize.height, countAt)
check_eq("the quick slot's item", quick and quick:GetGenre(), first and first:GetGenre())
check_eq("the quick slot's image", quick and quick:GetObjImage(), "set:ZnvSession image:Item")
local holder = UiKit.Win("mu_bag_drag1")
check("the dragged item back in its cell", holder and holder:getParent():getName() == "mu_bag_slot1_frame",
  holder and holder:getParent():getName())
-- The goods dragged from the bag's second cell onto its empty fourth: moved by the server's answer
-- to the item list's move request, and shown there by the bag.
list = SGetLocalPlayer() and SGetLocalPlayer():GetItemList()
check_eq("the bag's move asked by the drag", MainUI.BagMove and (MainUI.BagMove.From .. "-" .. MainUI.BagMove.To), "2-4")
check_eq("the bag's second cell emptied by the move", bag_before(2).Genre, nil)
check_eq("the goods' count in the bag's fourth cell", bag_before(4).Count, 2)
check_eq("the fourth cell lifts the moved goods", bag_before(4).Lifts, "True")
check_eq("the emptied cell lifts nothing", bag_before(2).Lifts, "False")
check("the moved goods' tooltip on the fourth cell", string.find(bag_before(4).Tip or "", "x2", 1, true) ~= nil,
  bag_before(4).Tip)
check_eq("the help asked by the bag's help button", MainUI.HelpAsked, "1-2")
check("the help line in the chat", has_line(MainUI.ChatLines, "Drag an item from the bag"), table.concat(MainUI.ChatLines or {}, "|"))
check("the bag button flashed for new items", (MainUI.BagFlashes or 0) >= 1, MainUI.BagFlashes)
local bagButton = UiKit.Win("mu_bag_button")
bagButton = bagButton and tolua.cast(bagButton, "ZGUI::SPushButton")
check_eq("the bag button's flash over with the bag open", bagButton and bagButton:isSelected(), false)
-- The bag's sounds as it opens (its layout's) and as it closes (set by the script); run-local finds
-- both played in the log.
local bagPanel = UiKit.Win("mu_bag")
check_eq("the bag's opening sound", bagPanel and bagPanel:getProperty("ShownSoundEffect"), "BagOpen")
check_eq("the bag's closing sound (setHidenSoundEffect)", bagPanel and bagPanel:getProperty("HidenSoundEffect"), "BagClose")
-- The level gained played its effect through the UI effect centre.
check("the level-up effect played", (MainUI.LevelEffects or 0) >= 1 and MainUI.LevelEffectId ~= nil, MainUI.LevelEffects)
-- It grew as the star's turn ended (SetEffectScale) and was gone a second later: its script
-- callback named it, whether the star's timer stopped it (StopEffect) or it had ended first.
check("the level-up sparkle grew with the star's turn", (MainUI.LevelSparkleScales or 0) >= 1, MainUI.LevelSparkleScales)
check_eq("the level-up sparkle's callback told it gone", MainUI.LevelSparkleGone, MainUI.LevelEffectId)
-- The hero's figure made for the self panel's model view on each entry into the world.
check("the hero's figure in the model view", (MainUI.HeroShown or 0) >= 1 and MainUI.HeroNode ~= nil, MainUI.HeroShown)
-- The experience bar: the level's share gained, on its three bars (the sample data's levels give
-- no experience a level needs, so the share stays 0).
local expBar = UiKit.Win("mu_self_exp")
expBar = expBar and tolua.cast(expBar, "ZGUI::SMultiProgressBar")
check_eq("the experience bar's bars", expBar and expBar:GetProgressBarNum(), 3)
check("the experience bar shows the level's share", expBar and MainUI.ExpShown and
  math.abs(expBar:getProgress() - MainUI.ExpShown) < 0.001, expBar and expBar:getProgress())
print("the experience bar: " .. tostring(expBar and expBar:getProgress()) .. " of the level (" ..
  tostring(me and me:GetExp()) .. " of " .. tostring(me and me:GetLvExp()) .. ")")

-- The note written in the mail panel's multi-line editor; the Guide's mail of the sign-in in the
-- mailbox (the mail manager's list and new-mail events); the sign-in calendar showing today's month
-- with today signed by the server.
check_eq("the note in the mail's editor", UiKit.EditText("mu_mail_body"), "Meet me at the pond")
check_eq("the Guide's mail of the sign-in in the mailbox (OnMailEvent.OnMailList)", MainUI.MailBox and MainUI.MailBox.Total, 1)
check_eq("the mailbox's first page", MainUI.MailBox and MainUI.MailBox.Count, 1)
check("the mail told as new (OnMailEvent.OnNewMail)", (MainUI.MailBox and MainUI.MailBox.New or 0) >= 1,
  MainUI.MailBox and MainUI.MailBox.New)
-- The new mail made the mail button hop to and fro until the mail panel opened.
local hop = MainUI.MailHop or {}
check("the mail button hopped at the new mail and stopped at the panel (startAutoToAndFro, stopAutoToAndFro)",
  (hop.Started or 0) >= 1 and (hop.Stopped or 0) >= 1, tostring(hop.Started) .. "/" .. tostring(hop.Stopped))
local mailBody = UiKit.Win("mu_mail_body")
check("the mail's editor a multi-line editor", mailBody and mailBody:getType() == "ZnvS/MailEditor", mailBody and mailBody:getType())
check_eq("the days signed", #(MainUI.Signed or {}), 1)
-- The day signed told in the chat box: its weekday, the time, the camp fire's wait, the fair's day.
local day = MainUI.Day or {}
check("the weekday and time of the day signed (SGetWeakday, STimeToTimeStr)", day.Weekday ~= nil and
  (day.Time or "") ~= "" and has_line(MainUI.ChatLines, "Signed in on " .. tostring(day.Weekday)), day.Time)
check("the camp fire's wait (STimeIntrvalToStr)", day.Wait ~= nil, day.Wait)
check("the harvest fair's day told (SChkInMonthDayRange)", type(day.Fair) == "boolean" and
  has_line(MainUI.ChatLines, day.Fair and "the harvest fair is today" or "the harvest fair comes on 1 January"), day.Fair)
local calendar = UiKit.Win("mu_calendar")
calendar = calendar and tolua.cast(calendar, "ZGUI::SDate")
check("the calendar's month", calendar and calendar:GetCurMonth() >= 1, calendar and calendar:GetCurMonth())
-- The calendar's activities under the month, by the open-time rules as the page was last shown:
-- the camp fire open every day up to 23:59, starting daily at 18:30 by the activity table; in the
-- day's last minute it is closed while its day state still says open (its end is taken at the
-- current second, which leaves 0 to the end all through that minute); the harvest fair of a day
-- long past, closed. The sign-up follows the states the first tap on the activities acted on.
local acts = MainUI.ActivityStates or {}
local fire, fair = acts[3] or {}, acts[4] or {}
local lastMinute = MainUI.ActivityAt == "23:59"
check_eq("the camp fire's start from the activity table (GetActivityStartTime)", fire.Start, "18:30")
check_eq("the camp fire open now (IsTaskEnable)", fire.Open, not lastMinute)
check("the camp fire's day state (GetTaskDayState: 2 open, or 1 in the day's first minute)",
  fire.Day == 2 or (fire.Day == 1 and MainUI.ActivityAt == "00:00"), fire.Day)
check_eq("the harvest fair closed", fair.Open, false)
check_eq("the harvest fair's day not today", fair.Day, 0)
check_eq("the activities shown under the calendar", MainUI.ActivityText,
  "Camp fire from 18:30: " .. (lastMinute and "closed" or "open") .. "   Harvest fair: closed")
check_eq("the camp fire signed up to and off by taps on the activities (Signup, GetCurSignupTaskId, " ..
  "OnPlayerEvent.ActivityChg)", MainUI.SignupsSeen, (MainUI.ActivityTapAt ~= "23:59") and "30" or nil)

-- The assistant page from the mail's foot: the assistant table's shortcuts in their order; the
-- rankings' row ran its callback, which showed the rank tables: the one list the ranking module
-- offers, its labels, the first label's columns, the list's reward and the score kinds.
local assist = MainUI.Assist or {}
local shortcuts = {}
for i = 1, 3 do shortcuts[i] = assist[i] and assist[i].Name or "-" end
check_eq("the assistant's shortcuts in their order (SGetAssistantCfg)", table.concat(shortcuts, ","), "Mail,Sign-in,Rankings")
check_eq("the rankings' shortcut ran its callback", MainUI.AssistRan, "MainUI.OnRanks")
local ranks = MainUI.Ranks or {}
local heroes = ranks[1] or {}
check_eq("the rank lists offered (RankMgr:GetRkLsNum)", ranks.Lists, 1)
check_eq("the rank list's name", heroes.Name, "Heroes")
check_eq("the rank list's labels", heroes.Labels, "Level, Fights")
check_eq("the first label's columns from the column descriptions", heroes.Cols, "Rank 20%, Name 50%, Level 30%")
check_eq("the rank list's reward", heroes.Reward, "A title for the best three")
check_eq("the score kinds of the point ranks", ranks.Kinds, 1)
check("the rank page's text", string.find(MainUI.RanksText or "", "Heroes - The meadow's strongest", 1, true) ~= nil,
  MainUI.RanksText)
local page = table.concat(MainUI.RankPages and MainUI.RankPages["1:1"] or {}, "|")
check("the first label's page from the server, its rows set by the rank tables (RankMgr:GetRkLsRecord)",
  string.match(page, "^1%.  Hero  Lv 1[01]|2%.  Guide  Lv 5$") ~= nil, page)
check_eq("the hollow's first kill and best time by the ranks' Hollow button, the second tap from the records " ..
  "kept (ReqFirstKill, ReqInstTime, OnPlayerEvent.OnFirstKill, OnPlayerEvent.OnInstTime)",
  (MainUI.FirstKillsTold or 0) .. " " .. (MainUI.InstTimesTold or 0) .. " " .. tostring(MainUI.HollowRanks and MainUI.HollowRanks.Text),
  "2 2 Glade hollow\nFirst cleared 2026-12-19 by Rook (leader), Wren\nBest time 4:05 by Wren (leader)")

-- The role's way marked on the map's path window: where it entered, where the held press took it.
local mapPath = UiKit.Win("mu_map_path")
mapPath = mapPath and tolua.cast(mapPath, "ZGUI::SPathWindow")
check("the role's way on the map", mapPath and mapPath:GetPointCount() >= 2 and mapPath:GetPointCount() == #MainUI.Trail,
  mapPath and mapPath:GetPointCount())
-- The session walked the meadow before the glade: the way drawn is the glade's own, the meadow's
-- kept apart for the role's return (drawn in the glade's picture, in the meadow's units, it would
-- mark places the glade does not have).
local here = SGetMapSet():GetClientMap():GetTemplateID()
local ways = MainUI.Trails or {}
check_eq("the way drawn on the map is the way of the map the role stands on, the meadow's kept apart",
  tostring(MainUI.TrailMap == here) .. " " .. tostring(#(ways[1] or {}) >= 1) .. " " ..
  tostring(mapPath and mapPath:GetPointCount() == #(ways[here] or {})), "true true true")
local marks = {}
for _, t in ipairs(MainUI.Trail or {}) do
  marks[#marks + 1] = string.format("%d,%d", t.x - MainUI.Trail.Start.x, t.y - MainUI.Trail.Start.y)
end
print("the map's marks from where the role first stood on it: " .. table.concat(marks, " "))

-- The camera's speed chosen in the settings' list and handed to the application.
check_eq("the camera speed chosen", MainUI.Sensitivity, 30)
check("the camera speed kept in the user settings", MainUI.CameraSaved == 1 and
  GameUI.SUIGameConfigs:GetUserConfigs():GetUInt("Camera", "Speed", 0) == 30, MainUI.CameraSaved)
check("the camera speeds read from the UI settings through the configuration helpers",
  MainUI.CameraSpeeds and #MainUI.CameraSpeeds == 3 and MainUI.CameraSpeeds[1][1] == "Slow" and MainUI.CameraSpeeds[1][2] == 30 and
  MainUI.CameraSpeeds[3][1] == "Fast" and MainUI.CameraSpeeds[3][2] == 80, MainUI.CameraSpeeds and #MainUI.CameraSpeeds)
-- The fight's status on the role, named in the self panel's tooltip while it lay on the role.
local status = MainUI.StatusSeen or {}
check("the fight's status on the role in the self panel", status.Id == 1 and status.Name == "Guard" and status.Piles >= 1 and
  status.Desc == "blows glance off", status.Name)
-- Laid on twice it piled; the server set its life and piles after the round and took it off with
-- the fight's end, before it ran out. Its own script heard it added, piled and removed.
check_eq("the status's piles as the server set them", status.Piles, 3)
check_eq("the status's life as the server set it", MainUI.StatusLifeSet, 600000)
local guard = StatusEnv and StatusEnv.Guard or { Added = {}, Piled = {}, Launcher = {}, EndedWith = {} }
check_eq("the status's script heard it added to the role once", guard.Added.Hero, 1)
check_eq("the role's status laid on by the role itself", guard.Launcher.Hero, "Hero")
check_eq("the status's script heard the role's second pile", guard.Piled.Hero, 1)
check("the role's status taken off by the server before it ran out", (guard.EndedWith.Hero or 0) > 0, guard.EndedWith.Hero)
-- The role's fatigue, told at every entry, heads the self panel's tooltip.
check("the fatigue in the self panel", string.find(MainUI.StatusTip or '', 'Fatigue 80', 1, true) == 1, MainUI.StatusTip)
local buff = MainUI.BuffShown or {}
check("the fight's status in the self panel's buff slot on its timer (StartBuffTimer), its life as the server set it",
  buff.Id ~= nil and buff.Total * 1000 == (MainUI.StatusLifeSet or 30000) and buff.Timing == 1, buff.Total)
check_eq("the buff slot shown while the status lies on the role", visible("mu_self_buff_frame"), MainUI.Buff ~= nil)
-- The status a boon by its template (StatusMgr:IsCate), the boons' piles told while one lay on the
-- role (IsHaveStatusByCate, GetStatusCateCount); the buff slot's tip followed its piles, found by
-- its template (FindStatusByTpltID), and named who laid it on (GetLauncher).
check_eq("the fight's status marked a boon in the self panel", status.Boon, true)
check_eq("the boons' piles told at most", MainUI.BoonsSeen, 3)
check("no boons told once the status went", MainUI.Buff ~= nil or MainUI.Boons == nil, MainUI.Boons)
check_eq("the buff slot's tips as the piles grew", table.concat(MainUI.BuffTips or {}, " / "),
  "Guard x1: blows glance off, laid by Hero / Guard x2: blows glance off, laid by Hero / " ..
  "Guard x3: blows glance off, laid by Hero")
check_eq("the choice shown in the list's box", UiKit.EditText("mu_camera__auto_editbox__"), "Slow")
local cameraList = UiKit.Win("mu_camera__auto_droplist__")
check_eq("the camera list closed", cameraList and cameraList:isVisible(), false)

-- The reward tables, the VIP table and the player's reward and VIP parts over their script
-- faces (the sample data's one row of each table: numbers 1, texts "sample").
check_eq("RewardMgr:GetTargetRewardTotalNum()", RewardMgr and RewardMgr:GetTargetRewardTotalNum(), 1)
check_eq("the first target's name and task", RewardMgr and (RewardMgr:GetTargetRewardName(1) .. " " ..
  RewardMgr:GetTargetRewardTaskId(1)), "sample 2")
check_eq("login reward items a day", RewardMgr and RewardMgr:GetLoginRewardItemMaxNum(), 5)
local me = SGetLocalPlayer()
-- The calendar's Sign claimed the day's login reward (Me:GetReward():ReqLoginReward()) and Goal
-- the first target's: the server counted the sign-in, put the reward into the bag's third cell
-- and marked the target's task done.
check_eq("the role's sign-ins this month (GetSignupTimes)", me and me:GetReward():GetSignupTimes(), 1)
check_eq("the sign-in asked once", MainUI.SignAsked, 1)
check_eq("no login reward left to claim (task value 7)", me and me:GetTask():GetTaskVal(7), 0)
check_eq("the login reward in the bag's third cell", bag_before(3).Genre, 1)
check_eq("the first target's reward taken (ChkHasRcvedTargetReward)", me and me:GetReward():ChkHasRcvedTargetReward(1), 1)
-- The Guide's invitation answered from his menu in the target frame through the player's
-- invitation part: the server formed the team and sends it again at every entry (the broken
-- records cost the link twice). Tapping him moved his standing on (a seek with restart).
check_eq("the Guide's invitation answered from his menu", MainUI.Invited, "Guide")
check_eq("the tapped Guide's standing sought", MainUI.Seeked, "Guide")
check_eq("the role's team (Me:GetTeamId())", me and me:GetTeamId(), 7)
check_eq("the team manager's team (OnTeamEvent.OnJoin)", MainUI.Team and MainUI.Team.Id, 7)
check("the team's member added (OnTeamEvent.OnAddMember)", (MainUI.Team and MainUI.Team.Members or 0) >= 1,
  MainUI.Team and MainUI.Team.Members)
check("the team back after the broken records", (MainUI.Team and MainUI.Team.Joins or 0) >= 3,
  MainUI.Team and MainUI.Team.Joins)
check_eq("the first VIP level's score line", me and me:GetIBProvider():GetVipScoreLine(1), 1)
check_eq("no ninth VIP level", me and me:GetIBProvider():GetVipGiftState(9), 0)
-- The role's VIP level came with its state; the calendar's VIP took its gift once (ReqVipGift), the
-- server marked it taken, and the button tells so.
check_eq("the role's VIP level (GetVipLv)", me and me:GetVipLv(), 1)
check_eq("the VIP gift asked once", MainUI.VipAsked, 1)
check_eq("the VIP gift taken (GetVipGiftState)", me and me:GetIBProvider():GetVipGiftState(1), 2)
check_eq("the VIP button tells it taken", MainUI.Vip and MainUI.Vip.Text, "Taken")
check_eq("the taken gift's button no longer tappable (setEnabled)",
  UiKit.Win("mu_signin_vip") and UiKit.Win("mu_signin_vip"):isDisabled(), true)

-- Reach: every game window type the UI manager registers has a window the sample UI made, told
-- by its class name (a class's own name, not one a subclass also answers to) or, for a type with
-- no class name of its own, by the sample theme's window type mapped onto it. The types the sample
-- UI does not use yet, or that cannot be told apart, with the reason.
local gameTypes = {
  { "ZGUI/AnimWindow", "SAnimWindow" }, { "ZGUI/Animate", "SAnimate" }, { "ZGUI/BlendWindow", "SBlendWindow" },
  { "ZGUI/SComboBox", "SComboBox" }, { "ZGUI/CommonWindow", "SCommonWindow" }, { "ZGUI/SDate", "SDate" },
  { "ZGUI/LayoutEditBox", "SEditBox", "SMultiLineEditor" }, { "ZGUI/SHelpButton", "SHelpButton" }, { "ZGUI/GameObject", "GameObject" },
  { "ZGUI/Lable", "Lable" }, { "ZGUI/SMultiLineEditor", "SMultiLineEditor" }, { "ZGUI/SMultiProgressBar", "SMultiProgressBar" },
  { "ZGUI/SProgressBar", "SProgressBar", "SMultiProgressBar" }, { "ZGUI/SPushButton", "SPushButton" },
  { "ZGUI/Table", "Table" }, { "ZGUI/GameTooltip", "STooltip" }, { "ZGUI/GameTooltipPage", "STooltipPage" },
  { "ZGUI/STree", "STree" }, { "ZGUI/Video", "SVideo" }, { "ZGUI/ContainerPage", "SContainerPage" },
  { "ZGUI/ContainerWindow", "SContainerWindow", "SContainerWindowEx" },
  { "ZGUI/ContainerWindowEx", "SContainerWindowEx" }, { "ZGUI/LoopScrollWindow", "SLoopScrollWindow" },
  { "ZGUI/SPathWindow", "SPathWindow" }, { "ZGUI/SSwitchWindow", "SSwitchWindow" },
  { "ZGUI/STabButton", "STabButton" }, { "ZGUI/SSwitchButton", "SSwitchButton" },
}
local notYet = {
  ["ZGUI/ContainerWindow"] = "the bag's pages lie in the container with an auto page",
}
local made = {}
local it = ZGUI.WindowManager:getSingleton():getIterator()
while not it:isAtEnd() do
  local w = it:value()
  for _, t in ipairs(gameTypes) do
    if (t[2] and w:testClassName(t[2]) and not (t[3] and w:testClassName(t[3]))) or
      (t.mapped and w:getType() == t.mapped) then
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

-- The shop's wheel turned to two, the number bought.
local wheel = UiKit.Win('mu_shop_count')
wheel = wheel and tolua.cast(wheel, "ZGUI::SLoopScrollWindow")
check_eq("the shop's wheel at the number bought", wheel and wheel:GetCurNum(), 3)
-- The settings, a panel moved by its title: its top 20 view points (40 pixels) below where the
-- layout puts it on the screen as it is now.
local settings = UiKit.Win("mu_settings")
local settingsTop = settings and settings:getUnclippedOuterRect().top or 0
local placed = settings and 0.008 * settings:getParentPixelHeight() or 0
check("the settings panel moved by its title", math.abs(settingsTop - placed - 40) < 4, settingsTop - placed)
check_eq("the settings panel a common window", settings and settings:getType(), "ZnvS/Common")
-- Where the finger left them is kept as shares of the screen (URect.asRelative): no pixels in their
-- area, and its scales put them where they stand.
do
  local area, place = settings and settings:getArea(), MainUI.SettingsPlace or {}
  local offsets = area and { area.min.x.offset, area.min.y.offset, area.max.x.offset, area.max.y.offset } or {}
  check_eq("the settings' area without pixels", table.concat(offsets, ","), "0,0,0,0")
  local standing = settings and settings:getUnclippedOuterRect()
  local height = settings and settings:getParentPixelHeight() or 0
  check("the settings' top as a share of the screen", area and place.Top == area.min.y.scale and
    math.abs(place.Top * height - standing.top) < 1 and math.abs(place.Top - 0.008 - 40 / height) < 0.01, place.Top)
  check("the settings' left as a share of the screen", area and place.Left == area.min.x.scale and
    math.abs(place.Left * settings:getParentPixelWidth() - standing.left) < 1, place.Left)
end
-- The chat box's touches (its scrollbar's) reported by the switch window around it, the finger off.
check("the chat box's touches", (MainUI.ChatTouches or 0) >= 2, MainUI.ChatTouches)
check_eq("the chat box let go", MainUI.ChatHeld, false)
-- The tasks held under their map in the task tree.
local tree = UiKit.Win("mu_task_tree")
tree = tree and tolua.cast(tree, "ZGUI::STree")
local branch = tree and tree:FindTopItemWithID(1000)
check_eq("the task tree's branch, named by the task's series (GetTaskSeriesName)", branch and branch:getText():c_str(),
  "Errands")
local goal = MainUI.TaskGoalShown or {}
check("the task's objective in the tracker (ObjDescToItemCount)", goal.Item == "Iron ore" and goal.Count == 3 and
  goal.Desc == "Bring", goal.Item)
check("the task's reward in the tracker (RwdDescToItem)", goal.Reward == "Healing herb" and goal.RewardCount == 2,
  goal.Reward)
check_eq("the task tree's rows", branch and branch:getItemCount(), #(MainUI.Tasks or {}))
check("the held task in the task tree", tree and tree:FindFirstItemWithAnsiText("Task 1") ~= nil, tree)
-- The task tree tapped: its branch's button folded the task away and opened it again, and the
-- task's row tapped was picked; the pick outlived the tree's refills (the task's row selected).
local fold = MainUI.TaskFold or {}
check("the task branch folded and opened by its button (EventBranchClosed, EventBranchOpened)",
  (fold.Closed or 0) >= 1 and (fold.Opened or 0) >= 1, tostring(fold.Closed) .. "/" .. tostring(fold.Opened))
check_eq("the task branch open again", branch and branch:getIsOpen(), true)
check_eq("the task branch folded and opened by taps on its name (getItemAtPoint, toggleIsOpen)", fold.NameTaps, 2)
check_eq("the task picked by a tap on its row (EventSelectionChanged)", fold.Picked, 1)
check_eq("the Guide's errand offer put off by Later, told to the server (CancelRcv)", MainUI.OffersPutOff, "5")
local picked = tree and tree:getFirstSelectedItem()
check_eq("the picked task's row found and selected in the refilled tree (findFirstItemWithID)", picked and picked:getID(), 1)
-- The picked task's guide arrow: shown toward the meadow's gate, put away by the fold, refused
-- where the role stood on another map when it picked the task again.
local arrow = MainUI.GuideArrow or {}
check("the guide arrow shown for the picked task (AutoGuide)", (arrow.Shown or 0) >= 1, arrow.Shown)
check("the guide arrow put away by the fold (StopGuide)", (arrow.Stopped or 0) >= 1, arrow.Stopped)
check("no guide arrow to a place of another map", (arrow.Refused or 0) >= 1, arrow.Refused)
local arrowRole = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
check_eq("no guide arrow left at the role's feet", arrowRole and arrowRole:GetRepresent():HasBodyEF(6), false)
-- The task tree changed row by row: the camp fire's task put in when the VIP card brought it and
-- taken out when the player gave it up (the newest, nothing picked) and the server took it away,
-- with no refill between; the Guide's task picked again.
local rows = MainUI.TaskRows or { In = {}, Out = {} }
check_eq("the task given up by the tracker's Give up (ReqAbandonTask)", rows.GivenUp, 3)
check_eq("the given-up task taken away by the server (TaskEnv.OnRmv reason)", rows.Out[3] and rows.Out[3].Reason, 2)
check_eq("the given-up task no longer held", SGetLocalPlayer() and SGetLocalPlayer():GetTask():IsTaskProc(3), 0)
check("its row put in and taken out of the task tree with no refill between (addItem, removeItem)",
  rows.In[3] ~= nil and rows.Out[3] ~= nil and rows.Out[3].Refills == rows.In[3],
  tostring(rows.In[3]) .. "/" .. tostring(rows.Out[3] and rows.Out[3].Refills))
check("no row of the given-up task in the task tree", tree and tree:findFirstItemWithID(3) == nil, tree)
-- The Guide's errand: a tap on the tracker's text walked the role to the Guide (AutoFindNpc), who
-- offered it; put off by Later, it was taken by the next tap, a walk that receives it at his side
-- (AutoRecvTask, TaskEnv:ReqRecvTask); it was picked and told its talk (SObjDescToDlgNpc); the next tap walked the
-- role to the Herbalist, whose talk the server counted (the task's progress record), which
-- finished it (SetTaskFinished) and walked the role back to the Guide by itself (NeedRwdAutorun,
-- GetRwdGuideAutoRun, AutoRwdTask); its reward offered there (OnTaskEvent.OnRwdDlg) and taken
-- (ReqResTaskRwd), the server took it from the list handed in, done once.
local walks = {}
for _, w in ipairs(MainUI.TaskWalks or {}) do
  walks[#walks + 1] = w.Task .. ":" .. w.To .. (w.Reward and "+" or "") .. (w.Receive and "<" or "")
end
check_eq("the walks for tasks (task:to whom, + with the reward asked, < receiving it)", table.concat(walks, " "),
  "1:5 5:5< 5:10 5:5+")
check_eq("the errand received by the walk's arrival (TaskEnv:ReqRecvTask)", MainUI.TaskReceived, 5)
local talked = MainUI.TaskTalkShown or {}
check_eq("the errand's talk in the tracker, done", (talked.With or "") .. " " .. (talked.Text or ""),
  "10 Tell the Herbalist 1/1\nTo the Guide")
check_eq("the errand finished by its counted talk (GetTaskFinished)", MainUI.TaskFinished, 5)
check_eq("the errand's reward offered and taken (OnTaskEvent.OnRwdDlg, ReqResTaskRwd)",
  tostring(MainUI.RewardOffered) .. " " .. tostring(MainUI.RewardTaken), "5 5")
check_eq("the errand handed in (TaskEnv.OnRmv reason)", rows.Out[5] and rows.Out[5].Reason, 1)
check_eq("the errand no longer held, done once (GetTaskDoneCnt)", SGetLocalPlayer() and
  (SGetLocalPlayer():GetTask():IsTaskProc(5) .. " " .. SGetLocalPlayer():GetTask():GetTaskDoneCnt(5)), "0 1")
check("no row of the errand in the task tree", tree and tree:findFirstItemWithID(5) == nil, tree)
-- The Guide's task taken chimed with the sound configured for it (audio 1; the run's log shows
-- its channel).
check("the chime of a task taken", (MainUI.TaskChimes or 0) >= 1, MainUI.TaskChimes)
-- The target's face composed in its blend window: the face and its badge.
local face = UiKit.Win("mu_target_face")
face = face and tolua.cast(face, "ZGUI::SBlendWindow")
check_eq("the target's face image", face and face:IsBlendImagePresent("face"), 1)
check_eq("the target's badge", face and face:IsBlendImagePresent("badge"), 1)
-- The level gained: the star beside the name played and the level-up sound asked of the UI's
-- sound player (the run's log shows its channel).
local star = UiKit.Win("mu_self_star")
star = star and tolua.cast(star, "ZGUI::SAnimate")
check("the level-up star played", (MainUI.StarPlays or 0) >= 1 and star ~= nil, MainUI.StarPlays)
-- It went with the sparkle a second after its turn, no longer standing beside the name.
check("the level-up star gone after its show", (MainUI.StarsGone or 0) >= 1 and star and not star:isVisible(), MainUI.StarsGone)
check_eq("the star's loops", star and star:GetLoopCount(), 3)
check_eq("the level-up star's frames from its imageset", star and star:GetFrameCount(), 4)
check("the level-up sound", (MainUI.LevelSounds or 0) >= 1, MainUI.LevelSounds)
check("the star spun its whole turn (startAutozZRotation)", (MainUI.StarSpins or 0) >= 1, MainUI.StarSpins)
check("the star swelled and settled back (startScaling)", (MainUI.StarSwells or 0) >= 1, MainUI.StarSwells)
check_eq("the star at its own scale", star and star:getScale(), 1)
check_eq("the star upright again", star and star:getRotation().z, 0)
check("the star leapt and landed with a bounce (startAutoYMoving)", (MainUI.StarHops or 0) >= 1, MainUI.StarHops)
check_eq("the star back where it stood", star and star:getYPosition().offset, MainUI.StarHome and MainUI.StarHome[2])
-- The star's imageset read again under it (create with replace), then destroyed and read back: the
-- star keeps the animation of its name, shows none while the imageset is away, and draws on.
local sets = ZGUI.ImagesetManager:getSingleton()
sets:create("znv_session.imageset", "imagesets", ZGUI.XREA_REPLACE)
check_eq("the star's frames after its imageset was read again", star and star:GetFrameCount(), 4)
ZGUI.System:getSingleton():renderGUI()
sets:destroy("ZnvSession")
check_eq("the star without its imageset", star and star:getProperty("PlayAnimate"), "")
check_eq("the star's frames without its imageset", star and star:GetFrameCount(), 0)
ZGUI.System:getSingleton():renderGUI()
sets:create("znv_session.imageset", "imagesets")
check_eq("the star's animation back with its imageset", star and star:getProperty("PlayAnimate"),
  "set:ZnvSession animate:LevelUp")
ZGUI.System:getSingleton():renderGUI()
-- Casts check the object's class: a panel is no frame animation, nor a mouse event's arguments.
check_eq("a panel cast to a frame animation", tolua.cast(UiKit.Win("mu_settings"), "ZGUI::SAnimate"), nil)
check_eq("a panel cast to mouse arguments", ZGUI.toMouseEventArgs(UiKit.Win("mu_settings")), nil)
-- The cut-scene's film asked of the engine through the video window, which hid again.
check_eq("the cut-scene's video asked for", MainUI.Video, "movie" .. tostring(MainUI.Movie))
check_eq("the video window hidden after the cut-scene", visible("mu_video"), false)
-- The cut-scene played by its roles to its own end: where it waited for the player every role
-- stood, the entity roles at their second key frames; each role's key frames ran (the frame they
-- noted); the Guide's question answered, the film's end, then the role's line closing the dialogue.
local probe = MainUI.MovieProbe or {}
check_eq("the cut-scene waited at its question's frame", probe.Frame, 60)
check_eq("the cut-scene's last frame (100 frames and the 5 held at the end)", probe.End, 104)
check_eq("the cut-scene's id while it played", probe.Id, 3)
for _, name in ipairs({ "Wide", "Near", "Director", "Hero", "Guide", "Spark", "Music", "Subtitle", "Card", "Pace", "GlobalScript" }) do
  check("the cut-scene's role " .. name, probe.Roles and probe.Roles[name], name)
end
local entities = probe.Entities or {}
check_eq("the cut-scene's entity roles", #entities, 2)
-- In name order: the Guide (an own character), then the role's double (reference 0).
check("the Guide's role where its last key frame put it", entities[1] and entities[1].Kind == -1 and entities[1].Npc and
  entities[1].X == 3300 and entities[1].Y == 3240, entities[1] and (entities[1].X .. "," .. entities[1].Y))
check("the role's double where its last key frame put it", entities[2] and entities[2].Kind == 0 and entities[2].Npc and
  entities[2].X == 3240 and entities[2].Y == 3220, entities[2] and (entities[2].X .. "," .. entities[2].Y))
check_eq("the Guide's character found by its role", probe.Guide, "Guide")
check("the entity roles' characters in the pool", entities[1] and entities[1].Index >= 0 and entities[2] and
  entities[2].Index >= 0 and entities[1].Index ~= entities[2].Index, entities[1] and entities[1].Index)
check("the cut-scene playing, not stopped, while it waited", probe.Playing == 1 and probe.Stopped == 0, probe.Playing)
check("a full cut-scene: not local, the world's characters hidden", probe.Local == 0 and probe.HideWorld == 1, probe.HideWorld)
check_eq("the cut-scene's scene on the meadow", probe.Map, 1)
check("the sparkle's effect unit", probe.Spark, probe.Spark)
local seen = MovieEnv and MovieEnv.Seen or {}
for role, frame in pairs({ Wide = 0, Director = 0, Music = 0, Hero = 0, Guide = 0, Subtitle = 5, Card = 20, Pace = 30,
                          Blur = 10, Sharp = 45, Near = 50, Last = 99 }) do
  check_eq("the cut-scene's " .. role .. " key frame ran at its frame", seen[role], frame)
end
check_eq("the director's cut to the near camera", seen.Cut, "Near")
check_eq("the cut-scene's subtitle", MainUI.Subtitles and MainUI.Subtitles[1], "The Guide comes down the meadow.")
check_eq("the subtitle cleared at the end", visible("mu_subtitle"), false)
local said = MainUI.MovieLines or {}
check_eq("the movie dialogue's lines", #said, 2)
check("the Guide's question", said[1] and said[1].Npc == 5 and said[1].Text == "Did you see the light over the brazier?", said[1] and said[1].Text)
check("the role's answer", said[2] and said[2].Npc == 0 and said[2].Text == "I saw it. Let us go on.", said[2] and said[2].Text)
check("the speakers named in the dialogue panel", said[1] and said[1].Who == "Guide" and said[2] and said[2].Who == "Hero",
  said[1] and said[1].Who)
check("the speakers' figures beside their lines (the Guide's template, the role)", MainUI.DialogFigures and
  MainUI.DialogFigures[1] == 5 and MainUI.DialogFigures[2] == 0, MainUI.DialogFigures and MainUI.DialogFigures[1])
check("the question marked as going on, the answer as the last line", said[1] and said[1].More == true and
  said[1].Next == 0 and said[2] and said[2].More == false, said[1] and said[1].More)
check_eq("the question answered once, while the film waited", MainUI.MovieAnswered, 1)
check_eq("the cut-scene ended by itself", MainUI.MovieEnded, 3)
check_eq("the movie dialogue's end script", MainUI.MovieDialogEnded, true)
check_eq("no cut-scene left loaded", MovieMgr:IsProcess(), 0)
check_eq("no movie dialogue left", MovieDialogMgr:GetMovieDialogId(), 0)

-- The head plates: the characters' head events made a plate for the role and the Guide through the
-- billboards, and a fighter's life change showed its life bar.
check("the hero's head plate", HeadInfo and HeadInfo.Shown and HeadInfo.Shown["Hero"] ~= nil, HeadInfo)
check("the Guide's head plate", HeadInfo and HeadInfo.Shown and HeadInfo.Shown["Guide"] ~= nil, HeadInfo)
-- Each talked to, the Guide and the Herbalist named themselves over their heads.
check("the Guide's and the Herbalist's names over their heads", HeadInfo and HeadInfo.NamesDrawn and
  HeadInfo.NamesDrawn["Guide"] and HeadInfo.NamesDrawn["Herbalist"], HeadInfo and HeadInfo.NamesDrawn)
check("a fighter's life bar on its plate", (HeadInfo and HeadInfo.Bloods or 0) >= 1, HeadInfo and HeadInfo.Bloods)
check("plates made through the billboards", ZGUI.SBillBoard:Instance():GetCreatedCount() >= 2,
  ZGUI.SBillBoard:Instance():GetCreatedCount())
-- A character gone took its plate's windows along (the world was left twice, the fight's foes went):
-- the plates left are those of characters still there, on the nodes they stand on.
local stale = 0
for node, plate in pairs(HeadInfo and HeadInfo.Plates or {}) do
  local npc = NpcSet:FindNpcByID(plate.id)
  if not npc or HeadInfo.Node(npc) ~= node then stale = stale + 1 end
end
check("the plates of characters gone went with them (RmvHeadInfo)", (HeadInfo and HeadInfo.Removed or 0) >= 2 and
  stale == 0, tostring(HeadInfo and HeadInfo.Removed) .. " removed, " .. stale .. " left of characters gone")
-- In the fight the fighters' names gave way on their plates (the target frame names the foe).
check("a fighter's name hidden on its plate", (HeadInfo and HeadInfo.NamesHidden or 0) >= 1,
  HeadInfo and HeadInfo.NamesHidden)
-- The role's blows named over the foe, on a plate copied with its windows from a shown one.
check("the blows' plate copied from a character's plate", (HeadInfo and HeadInfo.Hits or 0) >= 1 and
  HeadInfo.HitPrefix ~= nil and UiKit.Win(HeadInfo.HitPrefix .. "hi_name") ~= nil and
  HeadInfo.HitRoot:getChildCount() == 2, HeadInfo and HeadInfo.Hits)

-- The map's tap walked the role through the meadow's gate into the glade: the auto-path ended
-- where travellers arrive, on the glade's ground.
check_eq("the map's tap started the auto-path (G_PlayerCtrl:AutoGoto)", MainUI.Travelled, 1)
local auto = MainUI.AutoPath or {}
check("the auto-path's legs run", (auto.Legs or 0) >= 1, auto.Legs)
check_eq("the auto-path ended", auto.Done, true)
-- The glade's welcome: a scene movie loaded through MovieMgr:LoadExt where the role arrived, its
-- subtitle and last frame reached, then unloaded by its own end.
local welcome = MainUI.GladeScene or {}
check_eq("the glade's welcome loaded (MovieMgr:LoadExt)", welcome.Id, 4)
check_eq("the welcome is a local movie", welcome.Local, 1)
check_eq("the welcome plays at a place", welcome.Relative, 1)
check("the welcome's place is where the role arrived", (welcome.At and welcome.At.x or 0) > 0, welcome.At and welcome.At.x)
local seen4 = MovieEnv and MovieEnv.Seen4 or {}
check_eq("the welcome's subtitle at its frame", seen4.Subtitle, 2)
check_eq("the welcome's last frame", seen4.Last, 39)
check_eq("the welcome's line shown", MainUI.Subtitles and MainUI.Subtitles[2], "The glade opens before you.")
local glade = SGetMapSet():GetClientMap()
check_eq("the glade's map template", glade and glade:GetTemplateID(), 2)
-- The role arrived where travellers arrive (the input waited on it), 500 from the glade's edge,
-- then ran toward the edge and stopped on its ground where the finger's aim left it (the input
-- waited on that; how near the edge depends on the frames' pace).
local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
local at = me and me:GetPos()
local edge = at and math.min(at.x, at.y, 1600 - at.x, 1600 - at.y)
check("the role stopped toward the glade's edge, on its ground", edge and edge >= 0 and edge < 500,
  at and (at.x .. "," .. at.y))
-- Arrived there, the role took the glade's glow (a body effect on its figure).
check_eq("the glade's glow on the role", MainUI.Glowing, true)
-- Arriving on the glade told its name and description (GetMapName, GetMapDesc) in the chat box;
-- then the hollow, the glade entered as the instance, at its level (IsInstance, GetInstanceLv).
local arrivals = MainUI.Arrivals or {}
local came, hollow = arrivals[1] or {}, arrivals[2] or {}
check("the glade's name and description on arrival", came.Name == "Glade" and
  came.Desc == "Golden grass past the meadow's gate" and has_line(MainUI.ChatLines, "Glade: Golden grass"), came.Name)
check("the hollow told as the glade's instance at its level", hollow.Name == "Glade" and hollow.Lv == 0 and
  has_line(MainUI.ChatLines, "Glade (instance, level 0)"), hollow.Lv)
-- What the map template tells beside the name: the glade is wild land off the meadow (IsCate,
-- GetParentTemplateId); its hollow holds one fight, its spoils not rolled for, and the camp fire is
-- the activity it changes to (GetCombatCnt, CanRoll, GetMapActivityId). The hollow's offer told
-- its group's place in the instance groups' order and its instance's in the group (the instance
-- choice table's BeginIter, NextIter, GetGroupId, GetGroupSubIdx).
check_eq("the glade's kind and the map it lies off", tostring(came.Kind) .. "/" .. tostring(came.ParentName),
  "wild land/Meadow")
check("told on arrival", has_line(MainUI.ChatLines, "Glade, wild land off the Meadow"), came.Parent)
check_eq("the hollow's fights, roll and activity", tostring(hollow.Fights) .. "/" .. tostring(hollow.Roll) .. "/" ..
  tostring(hollow.Activity), "1/0/3")
check("told inside", has_line(MainUI.ChatLines, "1 fight inside; no roll for its spoils"), hollow.Fights)
-- The hollow's way in is the glade's mouth of the instance choice's group (its trap table's row 3,
-- no map of its own): the hollow told the words the choice keeps for that way (GetMapEnterDesc),
-- the glade, walked into through its gate, none.
check_eq("the hollow's way in told (GetMapEnterDesc)", tostring(hollow.WayIn) .. "/" .. tostring(came.WayIn),
  "The hollow, as the Guide found it./nil")
check("the way in told in the chat", has_line(MainUI.ChatLines, "The way in: The hollow, as the Guide found it."), hollow.WayIn)
check_eq("the way in on the glade, of the hollow's group (GetMapEnterMapId, GetTrapInstanceGroupId)",
  SGetMapSet():GetMapEnterMapId(2, 0) .. " " .. SGetMapSet():GetTrapInstanceGroupId(2, 3), "2 1")
local listed = (MainUI.Instance or {}).Listed or {}
check_eq("the offer's group among the instance groups, its instance in the group",
  tostring(listed.Order) .. "/" .. tostring(listed.At) .. "/" .. tostring(listed.MapGroup) .. "/" .. tostring(listed.MapSub),
  "1/1/1/0")
check("told with the offer", has_line(MainUI.ChatLines,
  "Instance groups: Glade hollow; the offer is Glade hollow, group 1 of 1, instance 1"), listed.Order)

-- The glade's hollow entered through the instance choice: the group the server opened on the
-- glade, offered by the map's tap, its first instance chosen and let in by the rules, entered by
-- the request, and the server's level record of it kept.
local inst = MainUI.Instance or {}
local chooser = SGetLocalPlayer() and SGetLocalPlayer():GetInstanceChoicer()
check_eq("the instance group open (OnInstanceEvent.GroupOpen, ChkGroupIsOpen)", chooser and chooser:ChkGroupIsOpen(1), 1)
check_eq("the instance choice opened by the map's tap, before the hollow and after leaving it", inst.Opened, 2)
check_eq("the group chosen", chooser and chooser:GetCurSelGroup(), 1)
check_eq("the instance chosen (SelInstance, OnInstanceEvent.InstanceSel)", inst.Sel, 0)
check_eq("the levels chosen by the offer's button, hero then normal (SelLv, OnInstanceEvent.InstanceLvSel)",
  inst.Levels, "10")
check_eq("the hero level refused while the normal level has no star", inst.HeroRefused, 1)
check_eq("the mode chosen by the offer's button (SelMode, OnInstanceEvent.InstanceModSel)", inst.Modes, "1")
check_eq("the server asked at each offer which instances the role may enter, the hollow told open (ReqCanEnter, " ..
  "OnCanEnters, MarkCanEnter)", (inst.CanEnterTold or 0) .. " " .. tostring(inst.CanEnter) .. " " ..
  tostring(inst.OfferOpen), "2 2 true")
check_eq("the instance's entry let in by the rules (CanEnter)", inst.Code, 0)
check_eq("the instance asked for (ReqEnterInstance)", inst.Asked, 1)
check("the choice closed (OnInstanceEvent.InstanceChoiceClose)", (inst.Closed or 0) >= 1, inst.Closed)
check_eq("the server's level record (G_MapMgr:ProcessSync)", inst.Synced and (inst.Synced.Map .. "/" .. inst.Synced.Level), "2/0")
check_eq("the instance entered (HasEntered)", chooser and chooser:HasEntered(2, 0), 1)
check_eq("the instance's star level", chooser and chooser:GetStarLv(2, 0), 1)
check_eq("the instance's entries today", chooser and chooser:GetDayCmpTimes(2, 0), 1)
-- Each offer told the entries of the hollow's normal level left of the three a day its template
-- allows, before the entry and after it (GetAvalbleTimes, GetEnterTimesLimit), and the friends the
-- server listed to call into it, by name (BeginFrdAssistIter, NextFrdAssistIter).
check_eq("the entries left told at each offer", inst.EntriesTold, "3/3 2/3 ")
check("the entries told in the chat", has_line(MainUI.ChatLines,
  "Glade hollow today: 3 of 3 entries left (0 bought); cleared 0 times") and has_line(MainUI.ChatLines,
  "Glade hollow today: 2 of 3 entries left (0 bought); cleared 1 time"), inst.EntriesTold)
-- The offer showed its group's picture beside Accept and told its description and its instance's
-- flag (GetInstanceGroupImage, GetInstanceGroupDesc, GetInstanceGroupMapSubFlag).
local picture = inst.Picture or {}
check_eq("the offer's group picture", tostring(picture.Image) .. " " ..
  UiKit.Win("mu_dialog_picture"):getProperty("ObjImage"), "set:ZnvSession image:Task set:ZnvSession image:Task")
check("the offer's group told in the chat", has_line(MainUI.ChatLines,
  "A quiet hollow past the glade's trees. (New)"), picture.Told)
-- The errand's tracker led by the way the task kept: to the Herbalist, then back to the Guide
-- (SetAutoFindInfo, GetAutoFindInfo, TaskEnv.OnPathChg).
check_eq("the errand's way as the task kept it", table.concat(MainUI.TaskPaths[5] or {}, ","), "10,5")
-- Each task handed in told how often it may still be done today (GetTaskDoneMaxCnt, GetLeftTimes).
check_eq("the errand handed in, none left today", MainUI.TasksDone[5] and MainUI.TasksDone[5].Text,
  "Word to the herbalist handed in: 0 of 1 left today")
check_eq("the bell's peal handed in, one left today", MainUI.TasksDone[6] and MainUI.TasksDone[6].Text,
  "The bell's peal handed in: 1 of 2 left today")
check_eq("the friends to call listed at each offer (OnInstanceEvent.RefreshFrdAssist)",
  tostring(inst.HelpersTold) .. " " .. tostring(inst.Helpers), "2 Archer,Guide")
check("the friends told in the chat", has_line(MainUI.ChatLines,
  "Friends to call: Archer (power 140, 2 calls left), Guide (power 300, 1 call left)"), inst.Helpers)
-- The hollow left by the map's tap inside it: the way out put off once by Later, then taken by
-- Accept (ReqAbandon); the server's opening the hollow again told the role it was out on the glade.
check_eq("the way out of the hollow put off by Later", inst.Stayed, 1)
check_eq("the hollow left by the map's tap and Accept (ReqAbandon)", inst.Left, 1)
check("out of the hollow, the glade told", inst.Inside == nil and #arrivals == 3 and arrivals[3].Name == "Glade",
  #arrivals)
-- Offered again, the hollow's star reward of its normal level taken by the offer's Stars button.
check_eq("the hollow's star reward taken (ReqGetStarReward, ChkHasGotStarReward)",
  inst.StarTaken and chooser and (inst.StarTaken .. " " .. chooser:ChkHasGotStarReward(1, 0)), "1 1")
check("the star reward told in the chat", has_line(MainUI.ChatLines, "The star reward of Glade hollow taken"),
  table.concat(MainUI.ChatLines or {}, "|"))

-- The chat filter's table: its word masked in the line sent, its pattern holding a line back.
check_eq("the forbidden word masked in the line sent", MainUI.Masked, "that ******* again")
check_eq("the line with a long number held back", MainUI.HeldBack, "call 5551234567")
check("the held-back notice in the chat", has_line(MainUI.ChatLines, "The line was held back by the chat filter."),
  table.concat(MainUI.ChatLines or {}, "|"))

-- The voice memo: recorded, taken by the voice service, then played back from it.
check("the voice memo recorded", VoiceMemo and VoiceMemo.Recorded ~= nil, VoiceMemo and VoiceMemo.Failed)
check_eq("the voice memo sent", VoiceMemo and VoiceMemo.Sent, VoiceMemo and VoiceMemo.Recorded)
check_eq("the voice memo played back", VoiceMemo and VoiceMemo.Played, VoiceMemo and VoiceMemo.Recorded)
check("the recording shown on its bar (StartAutoProgress)", VoiceMemo and VoiceMemo.BarRuns == 1 and
  (VoiceMemo.BarShown or 0) > 0, VoiceMemo and VoiceMemo.BarShown)
check_eq("the bar gone once recorded", visible("mu_voice_bar"), false)

-- ---- The help page (tools/sample-data/sample_help_ui.cpp): the toolkit's own widgets, opened and
-- used by taps, then closed by the frame's close button.
local help = HelpPage or {}
check_eq("the help page opened by its button", help.Opened, 1)
check_eq("the help page closed by the frame's close button", help.Closed, 1)
check_eq("the help frame hidden", visible("hp_frame"), false)
check_eq("the check box checked (Checkbox)", help.Music, true)
check_eq("the radio button chosen (RadioButton group)", help.Speed, "hp_fast")
check_eq("the fast walk's radio selected", UiKit.Win("hp_fast") and UiKit.Win("hp_fast"):getProperty("Selected"), "True")
check_eq("the slow walk's radio cleared by its group", UiKit.Win("hp_slow") and UiKit.Win("hp_slow"):getProperty("Selected"), "False")
check_eq("the spinner stepped, then set back by the menu's Reset", help.Size, 14)
check_eq("the popup menu's item clicked (Menubar, PopupMenu, MenuItem)", help.Menu, "Reset")
check_eq("the tab control's last tab chosen", help.Tab, "hp_tab_topics")
local tabButtons = 0
for _, page in ipairs({ "hp_tab_opts", "hp_tab_notes", "hp_tab_topics" }) do
  if UiKit.Win("hp_tabs__auto_TabPane__Buttons__auto_btn" .. page) then tabButtons = tabButtons + 1 end
end
check_eq("the tab control's buttons made for its pages", tabButtons, 3)
check("the note typed into the multi-line edit box", help.Notes and help.Notes:find("Bring herbs", 1, true), help.Notes)
local notesBox = UiKit.Win("hp_notes")
check_eq("the notes box's own text colour (a look property's value kept by the window)",
  notesBox and notesBox:getProperty("NormalTextColour"), "FFFFFFFF")
check_eq("the item list box's entry chosen", help.Topic, "Fighting")
check_eq("the entry's user string", help.TopicPage, "hp_tab_notes")
local paneBar = UiKit.Win("hp_pane__auto_vscrollbar__")
paneBar = paneBar and tolua.cast(paneBar, "ZGUI::Scrollbar")
check("the scrollable pane pages its hints by its viewable area",
  paneBar and paneBar:getPageSize() > 0 and paneBar:getDocumentSize() > paneBar:getPageSize(),
  paneBar and (paneBar:getDocumentSize() .. "/" .. paneBar:getPageSize()))
check("the frame window's timer ticked while it was open", (help.Ticks or 0) >= 2, help.Ticks)
check_eq("the frame window's timer gone once it closed (isTimerPresent)",
  UiKit.Win("hp_frame") and UiKit.Win("hp_frame"):isTimerPresent(1), false)
check_eq("the frame's UI effect played", help.Effects, 1)
local helpFrame = UiKit.Win("hp_frame")
check_eq("the frame's UI effect property", helpFrame and helpFrame:getProperty("UIEffect1"), "sparkle")
check_eq("the layout data's effect of the frame", help.LayoutEffect, "sparkle")
check("the layout data's effect scale (the layout's 0.5 at the UI scale)",
  help.LayoutEffectScale and help.LayoutEffectScale > 0.4 and help.LayoutEffectScale < 0.9, help.LayoutEffectScale)
check("the frame placed where its layout data says",
  help.FrameAt and math.abs(help.FrameAt.x - 288) < 2 and math.abs(help.FrameAt.y - 53) < 2,
  help.FrameAt and (help.FrameAt.x .. "," .. help.FrameAt.y))
check_eq("the about text's colours (colour, ColourRect, PropertyHelper)", help.TextColours,
  "tl:FFE8E8E8 tr:FFE8E8E8 bl:FFE0AF30 br:FFE0AF30")
check_eq("the colours' gradient", help.MidColour, "FFE4CB8B")
check("the device identifier (SApp.SGetUDID)", help.Device and #help.Device > 0, help.Device)
check_eq("the local host's address (SApp.SGetHostIP)", help.Host, "127.0.0.1")
check_eq("the missing optional window refused by the window manager", help.Missing, "hp_tip")
local marks = UiKit.Win("hp_marks")
local marksFont = marks and marks:getFont()
check("the pixmap font's mapping", marksFont and marksFont:isPropertyPresent("Mapping") and marksFont:isCodepointAvailable(42),
  marksFont)
check("the frame made taller by a drag of its bottom edge (FrameWindow sizing)",
  help.SizedFrom and help.SizedTo and help.SizedTo.height - help.SizedFrom.height > 20 and
  help.SizedTo.width == help.SizedFrom.width and help.Sizings == 1,
  help.SizedTo and (help.SizedTo.width .. "x" .. help.SizedTo.height .. " " .. tostring(help.Sizings)))
check_eq("the frame swelled once as it opened (blow-up)", help.BlownUp, 1)
check_eq("the frame back at its own scale", helpFrame and helpFrame:getScale(), 1)
check_eq("the hint shown a while and gone (fade in and out)", help.HintsShown, 1)
check_eq("the hint gone", UiKit.Win("hp_hint") and UiKit.Win("hp_hint"):getAlpha(), 0)
check("the clicks heard through the global event set while the page was open", (help.Clicks or 0) >= 2, help.Clicks)
check_eq("the global event connection let go when the page closed", help.ClickLink, nil)
local pane = UiKit.Win("hp_pane")
check_eq("the hints' pane drawn through a rendering surface of its own", pane and pane:isUsingAutoRenderingSurface(), true)
local music = UiKit.Win("hp_music")
check_eq("the settings in their group box's content pane", music and music:getParent():getName(),
  "hp_settings__auto_contentpane__")
local caption = UiKit.Win("hp_settings__auto_caption__")
check_eq("the group's caption written through its look's property link", caption and caption:getProperty("Text"),
  "Settings")
-- The note's kind chosen twice in the toolkit's own combo box, its box showing the choice; the
-- hints' reading bar, the toolkit's own progress bar, filled by paging the pane to its end, where
-- its sparkle played once and was stopped with the page.
local kind = UiKit.Win("hp_kind")
check("the note's kind a plain combo box (ZGUI/Combobox)", kind and kind:testClassName("Combobox") and
  not kind:testClassName("SComboBox"), kind and kind:getType())
check_eq("the note's kind chosen in its list, then chosen back", help.NoteKind, "Problem")
check_eq("the kind's choices taken", help.KindPicks, 2)
local kinds = kind and tolua.cast(kind, "ZGUI::Combobox")
check_eq("the kinds sorted by name (setSortingEnabled)", kinds and kinds:isSortEnabled() and
  (kinds:getListboxItemFromIndex(0):getAnsiText() .. "," .. kinds:getListboxItemFromIndex(1):getAnsiText()),
  "Idea,Problem")
check_eq("the kind's box shows the choice", UiKit.Win("hp_kind__auto_editbox__") and
  UiKit.Win("hp_kind__auto_editbox__"):getProperty("Text"), "Problem")
local read = UiKit.Win("hp_read")
check("the reading bar a plain progress bar (ZGUI/ProgressBar)", read and read:testClassName("ProgressBar") and
  not read:testClassName("SProgressBar"), read and read:getType())
check_eq("the hints read to their end", read and tolua.cast(read, "ZGUI::ProgressBar"):getProgress(), 1)
check("the reading bar stepped as the pane paged", (help.ReadSteps or 0) >= 3, help.ReadSteps)
local readArea = read and read:getArea()
check("the reading bar drawn out to its length as the page was turned to (startAutoAreaX)",
  help.ReadBarGrown == 1 and help.ReadBarHome and readArea.max.x.offset - readArea.min.x.offset == help.ReadBarHome[4],
  help.ReadBarGrown)
check_eq("the sparkle at the bar's end once all was read (EventProgressDone)", help.ReadSparkles, 1)
check_eq("the bar's sparkle set by the UI effect bindings", read and read:getProperty("UIEffect1"), "sparkle")
check_eq("the bar's sparkle stopped with the page (stopUIEffect)", help.ReadSparkleStopped, true)
-- ---- end of the help page

-- The inbox: the Guide's mail of the sign-in tapped open (the named call the script made, the
-- server's answer), read with the words he wrote and what it held, its line marked read; Take had
-- the mail manager take the money and then the two herbs (auto-fetch), which the server put onto
-- the herbs in the bag's first cell; the mail's sender the latest chat partner.
check_eq("the mail asked open", MailBox and MailBox.Asked, 1)
local opened = MailBox and MailBox.Opened or {}
check_eq("the mail opened (OnMailEvent.OnMailOpened)", opened.From and (opened.From .. ": " .. opened.Title),
  "Guide: Your sign-in reward")
check_eq("the mail's words (GetCurText)", opened.Text, "Well signed, Hero! Two more herbs for the road.")
check_eq("what the mail held when opened (money, attachments)", opened.Money and (opened.Money .. " " .. opened.Items), "25 1")
check_eq("what the mail held as the inbox named it", opened.Holding, "25 money, Healing herb x2")
check_eq("the mail's line marked read (OnListMailChged)", MailBox and MailBox.LineChanged, 0)
local line = MailMgr and MailMgr:GetMail(0)
check_eq("the mail's line read, its money and items taken", line and (line.IsRead .. " " .. line.Money .. " " .. line.HasItems),
  "1 0 0")
check_eq("the inbox's line as shown, read", MailBox and MailBox.Line .. " " .. tostring(MailBox.Unread),
  "Guide: Your sign-in reward false")
check_eq("how long the mail is kept (its days left)", MailBox and MailBox.Kept, "Kept 7 days")
check_eq("the take done (OnAutoFetchDone)", MailBox and MailBox.Fetched, true)
check_eq("nothing left in the open mail", MailMgr and MailMgr:GetCurItemCount(), 0)
check_eq("the auto-fetch ended", MailMgr and MailMgr:IsAutoFetching(), 0)
check("the open mail changed by each take (OnCurMailChged)", (MailBox and MailBox.Changes or 0) >= 2,
  MailBox and MailBox.Changes)
check_eq("the herbs taken onto the bag's first cell", bag_before(1).Count, 5)
check_eq("the mail's sender the latest chat partner", SocietyUtility and SocietyUtility:BeginItrRecentTouch(), "Guide")

-- A line said nearby: the chat shows it in the nearby room and it floats over the role's head in a
-- speech bubble (the chat's local room, OnChatEvent.ShowLocalMsg); the Guide's spoken answer over
-- his (OnChatEvent.ShowNpcMsg); both bubbles made through the billboards and gone again.
-- A line cried by the loudspeaker: sent by the loudspeaker's call, back from the server in its
-- channel as a big-speaker line (OnChatEvent.BigSpeakerMsg), shown once, under the loudspeaker.
check_eq("the line cried", MainUI.Cried, "fair at noon")
check_eq("the big speaker's line", MainUI.BigSpeaker and (MainUI.BigSpeaker.Name .. ": " .. MainUI.BigSpeaker.Text ..
  " x" .. MainUI.BigSpeaker.Count), "Hero: fair at noon x1")
local cried = {}
for _, m in ipairs(MainUI.Chat or {}) do if m.Text == "fair at noon" then cried[#cried + 1] = m.Channel end end
check_eq("the cried line in the chat once, under the loudspeaker", table.concat(cried, ","), "Loudspeaker")
check_eq("the line said nearby", MainUI.SaidNearby, "lovely day")
check("the nearby line in the chat box", has_line(MainUI.ChatLines, "lovely day"), table.concat(MainUI.ChatLines or {}, "|"))
local said = Bubbles and Bubbles.Shown or {}
check_eq("the role's bubble", said.Hero and said.Hero.Text, "lovely day")
check_eq("the Guide's bubble", said.Guide and said.Guide.Text, "Aye, Hero, a fine day for it!")
check("the bubbles over the speakers' own scene nodes", said.Hero and said.Guide and said.Hero.Node >= 0 and
  said.Guide.Node >= 0 and said.Hero.Node ~= said.Guide.Node, said.Hero and said.Guide and (said.Hero.Node .. "," .. said.Guide.Node))
check_eq("the bubbles taken by the engine (billboard textures made)", said.Hero and said.Guide and
  (said.Hero.Engine .. " " .. said.Guide.Engine), "1 1")
check("the bubbles gone after their time", (Bubbles and Bubbles.Gone or 0) >= 2, Bubbles and Bubbles.Gone)
check_eq("the bubbles' sides: the role's right of its head, the Guide's left of his, clear of the task tracker",
  said.Hero and said.Guide and (tostring(said.Hero.Placement) .. " " .. tostring(said.Guide.Placement)), "2 1")
check("the plates over the speakers' heads made anew once their bubbles went (the engine drops a plate made before a bubble with it)",
  (Bubbles and Bubbles.PlatesMade or 0) >= 1, Bubbles and Bubbles.PlatesMade)

-- The bag's Sort near the end: asked of the server (its output shows the call) and done by the
-- item list at once: the herbs of the third cell merged onto the first, the goods of the fourth
-- moved up to the second, the rest emptied; one cell freed, told in the chat.
check_eq("the bag sorted", BagSort and BagSort.Sorted, 1)
local bag = SGetLocalPlayer() and SGetLocalPlayer():GetItemList()
-- (As the sort left them: the herbs were split and half thrown away after it, see below.)
local function cell(i)
  local item = BagSort and BagSort.After and BagSort.After[i + 1] or {}
  return item.Genre and (item.Genre .. "x" .. item.Count) or "-"
end
check_eq("the bag's cells after the sort", cell(0) .. " " .. cell(1) .. " " .. cell(2) .. " " .. cell(3), "1x6 2x2 - -")
check_eq("the cells the sort freed", BagSort and BagSort.Freed, 1)
check("the sort told in the chat", has_line(MainUI.ChatLines, "The bag sorted: 2 cells hold its items, 1 freed"),
  table.concat(MainUI.ChatLines or {}, "|"))
-- (Its two ore went into the ruby the smithy made later, one, which took the cell; the ruby then
-- into the charm made from chosen items, one, which took it after.)
check_eq("the sorted bag shown: its second cell's count", UiKit.Win("mu_bag_slot2") and
  tolua.cast(UiKit.Win("mu_bag_slot2"), "ZGUI::SGameObject"):GetCount(), 1)

-- After the sort the herbs dropped on the bag's Split tab: half of them split off into its first
-- free cell (the item list's split request, a new stack from the server), and that half dropped on
-- its Drop tab thrown away (the throw request, the item removed by the server).
local function now(i)
  local item = bag and bag:GetItemByPlace(1, i)
  return item and (item:GetGenre() .. "x" .. item:GetItemCount()) or "-"
end
check_eq("the herbs split (from the first cell, half, into the third)", BagTools and BagTools.Split and
  (BagTools.Split.From .. " " .. BagTools.Split.Count .. " " .. BagTools.Split.To), "1 3 3")
check_eq("the split-off herbs thrown away", BagTools and BagTools.Thrown and (BagTools.Thrown.Cell .. " " .. BagTools.Thrown.Name),
  "3 Healing herb")
-- The two iron ore went into the ruby the smithy made (below), which took their cell; that ruby
-- and one herb then into the charm made from the items chosen, which took the cell after it. Last
-- the three herbs thrown away came back onto the first cell's (the restore list, below).
check_eq("the bag's cells now", now(0) .. " " .. now(1) .. " " .. now(2) .. " " .. now(3), "1x5 0x1 - -")

-- The role's stance from the game's menu: turned by the server to its fight stance and back at
-- ease, each turn told to the scripts by the local control and in the chat.
check_eq("the stance asked for twice (SwitchFight)", LeaveGame and LeaveGame.StanceAsked, 2)
check_eq("the stance turned twice (OnFightChged)", LeaveGame and LeaveGame.Stances, 2)
check_eq("the role at ease again", LeaveGame and LeaveGame.Fighting, false)
check("the fight stance told in the chat", has_line(MainUI.ChatLines, "You take a fighting stance"),
  table.concat(MainUI.ChatLines or {}, "|"))
check("at ease told in the chat", has_line(MainUI.ChatLines, "You stand at ease"), table.concat(MainUI.ChatLines or {}, "|"))

-- The menu's Turn round, twice: the view swung half round behind the role, then back where it stood.
check_eq("the view turned round twice from the menu (TurnBack)", LeaveGame and LeaveGame.Turns, 2)
check("the first turn half round", LeaveGame and LeaveGame.HalfTurn and math.abs(LeaveGame.HalfTurn - 32768) <= 182,
  LeaveGame and LeaveGame.HalfTurn)

-- The display quality picked in the game menu, a level a tap, round to where it was: the
-- application holds the last, the common settings keep it for the next start, the row names it.
check_eq("the display quality picked four times", LeaveGame and LeaveGame.QualityTaps, 4)
check_eq("the display qualities taken in turn (SetDisplayQuality)", LeaveGame and LeaveGame.QualitiesSeen, "2301")
check_eq("the display quality the application holds", GameUI.SUIAppController:Instance():GetDisplaySettings(0).enQuality,
  GameUI.ZNV_SDQ_High)
check_eq("the display quality kept in the common settings",
  GameUI.SUIGameConfigs:GetCommonConfigs():GetString("GameConfigs", "DisplayQuality", ""), "1")
check_eq("the menu's row names the display quality", LeaveGame and LeaveGame.QualityText, "Quality: High")

-- The bag's Store: a hundred of its money went into the warehouse at once, which the server's money
-- record then kept.
check_eq("the money stored (the bag's Store)", BagStore and BagStore.Stored, 1)
check_eq("the warehouse's money (MoneyChged of place 2)", BagStore and BagStore.Warehouse, 100)
check_eq("the warehouse's money in the item list", bag and bag:GetMoneyByPlace(2), 100)
check_eq("the bag's money after it", bag and bag:GetMoneyByPlace(1), MainUI.Money)
check("the store told in the chat", has_line(MainUI.ChatLines, "Stored 100 money: 100 in the warehouse"),
  table.concat(MainUI.ChatLines or {}, "|"))

-- The team's changes on the way: on the glade the Archer joined the role's group and the Guide's
-- state came; as the role entered the hollow the Archer moved out of its group into his own.
check("members added to the role's group (OnAddMember)", (TeamLine and TeamLine.Adds or 0) >= 2, TeamLine and TeamLine.Adds)
check_eq("a member left the role's group (OnDelMember)", TeamLine and TeamLine.Dels, 1)
check_eq("the role's group now: the Guide", TeamLine and TeamLine.Count(), 1)
check("a member's state told (OnUpdateMember)", (TeamLine and TeamLine.Updates or 0) >= 1, TeamLine and TeamLine.Updates)
check_eq("the group the member left (OnMembChgGroup)", TeamLine and TeamLine.Moves[1], 1)
check("the member's coming and going told in the chat",
  has_line(MainUI.ChatLines, "A member joined your group (2 besides you)") and
  has_line(MainUI.ChatLines, "A member left your group (1 besides you)"), table.concat(MainUI.ChatLines or {}, "|"))

-- The bag's Gem: the ruby of the gem room set into the slot of the charm the role wears (asked of
-- the server, set by its script call); the gem table tells what it gives the wearer.
local set = Gems and Gems.Set or {}
check_eq("the gem asked for", Gems and Gems.Asked, 1)
check_eq("the gem set", tostring(set.Gem) .. " in slot " .. tostring(set.Slot) .. " of the " .. tostring(set.Gear),
  "Ruby in slot 0 of the Charm of might")
check_eq("the charm's gem slots, set and empty", tostring(set.Inlaid) .. " " .. tostring(set.Empty), "1 0")
check_eq("the gem's attribute and value (the gem table)", tostring(set.Kind) .. " " .. tostring(set.Value), "0 5")
check_eq("the gem's tip image (the gem table)", set.Image, "set:ZnvSession image:Item")
check("the gem room empty", bag and bag:GetItemByPlace(10, 0) == nil)
local charm = bag and bag:GetEquipment(3)
check_eq("the charm's gem by the item", charm and charm:GetInlaidGemStr(0), "5,1,0,1")
check_eq("the gem may be taken out again (CheckCanDistiInlay)", charm and bag:CheckCanDistiInlay(charm, 0), 0)
check("the gem told in the chat", has_line(MainUI.ChatLines, "Ruby set into the Charm of might: +5 to its wearer"),
  table.concat(MainUI.ChatLines or {}, "|"))

-- The purse the Guide threw down: offered on the Pick up button, picked up by its tap (the server's
-- answer names the role as the picker), and gone from the ground and the button.
check_eq("the purse thrown down (ObjAdd)", GroundLoot and GroundLoot.Added, 1)
check_eq("the purse asked for (PickupObject)", GroundLoot and GroundLoot.Asked, 7001)
check_eq("the purse picked up by the role (OnPickUp)", GroundLoot and GroundLoot.Picked, 1)
check_eq("nothing left lying on the ground", GroundLoot and GroundLoot.First(), nil)
check_eq("the Pick up button gone", UiKit.Win('mu_pick') and UiKit.Win('mu_pick'):isVisible(), false)
check_eq("what was picked up", GroundLoot and GroundLoot.PickedName, "Coin purse")
-- It flew into the bag's button: to the button's middle on the screen (windowToScreenX and Y).
local bagButton = UiKit.Win('mu_bag_button')
local bagRect = bagButton and bagButton:getUnclippedOuterRect()
check_eq("the purse's flight to the bag button's middle",
  GroundLoot and GroundLoot.FlewTo and (GroundLoot.FlewTo.X .. ',' .. GroundLoot.FlewTo.Y),
  bagRect and (math.floor((bagRect.left + bagRect.right) / 2) .. ',' .. math.floor((bagRect.top + bagRect.bottom) / 2)))

-- The level's banner: unrolled, risen at an even pace and faded away, resting hidden and whole.
local banner = UiKit.Win("mu_level_banner")
check("the level's banner unrolled (startXAutoResize)", LevelBanner and LevelBanner.Unrolled >= 1, LevelBanner and LevelBanner.Unrolled)
check("the level's banner rose at an even pace (setConstantMove)", LevelBanner and LevelBanner.Risen >= 1, LevelBanner and LevelBanner.Risen)
check("the level's banner faded away (startAlphaFading)", LevelBanner and LevelBanner.Faded >= 1, LevelBanner and LevelBanner.Faded)
check_eq("the banner at rest hidden and opaque", banner and (tostring(banner:isVisible()) .. " " .. banner:getAlpha()), "false 1")
-- The chat line's length, read and set by the script: a whisper to the Guide took its "/w Guide " more.
check_eq("the chat line's own length (getMaxTextLength)", ChatLeft and ChatLeft.Limit, 120)
check_eq("the whisper's line took its name more (setMaxTextLength)", ChatLeft and ChatLeft.WhisperMax, 129)
check_eq("the chat line's count tells its last line, said before and brought back",
  ChatLeft and (ChatLeft.Max .. " " .. ChatLeft.Left), "120 " .. (120 - #UiKit.EditText('mu_chat_line')))
-- The chat rooms above the chat box: the sample's room for all, then every room the game told, in
-- their numbers' order and once each (a lost link's return told them again); lines went to all.
local rooms, want = {}, { ChatRoom and ChatRoom.Name(ChatRoom.All) }
local roomBox = ChatRoom and ChatRoom.Combo()
for i = 0, roomBox and roomBox:getItemCount() - 1 or -1 do rooms[#rooms + 1] = roomBox:getListboxItemFromIndex(i):getAnsiText() end
local told = {}
for channel in pairs(ChatRoom and ChatRoom.Told or {}) do if channel ~= 1 then told[#told + 1] = channel end end
table.sort(told)
for _, channel in ipairs(told) do want[#want + 1] = ChatRoom.Name(channel, ChatRoom.Told[channel]) end
check("the game told its chat rooms (AddChannel)", #told >= 2, #told)
check_eq("the chat rooms in order, once each (insertItem, findItemWithText)", table.concat(rooms, ","), table.concat(want, ","))
check_eq("lines said to the room for all", ChatRoom and ChatRoom.Id(), 1)
-- The market: the auction's page of one lot with the role's bid standing, the mall's ware bought
-- through the purchase box, the game masters' answer, the league's bulletin, the VIP card's task
-- and the free transfer, each answered by the server.
check_eq("the auction's lot with the role's bid (OnAucEvent.OnSearchRet)",
  Market and Market.Auction and (Market.Auction.Lots .. " " .. Market.Auction.Mine), "1 1")
check_eq("one bid made", Market and Market.Bids, 1)
check_eq("the auction's wanted items (OnAucEvent.OnSearchReqRet)", Market and Market.Wanted, 1)
check_eq("the mall's ware bought (OnBuySuc)", Market and Market.BoughtName, "Herb bundle")
check_eq("the mall's box emptied by the purchase", IBMgr and IBMgr:GetCurBoxItemCnt(), 0)
local question = GMMgr and GMMgr:GetCurQueNum() > 0 and GMMgr:GetQueDesc(0)
check_eq("the question asked and answered (GetQueDesc)", question and (question.QuestionDesc .. " / " .. question.AnswerDesc),
  "Where is the pond? / South of the meadow.")
check_eq("its answer rated by a second tap (ReqAssess)", Market and Market.Rated, 1)
check("the rating thanked for in the chat", has_line(MainUI.ChatLines, "The game masters thank you for your rating"),
  table.concat(MainUI.ChatLines or {}, "|"))
check("the league's bulletin in the chat", has_line(MainUI.ChatLines, "League bulletin: Gather at the camp fire at dusk"),
  table.concat(MainUI.ChatLines or {}, "|"))
check_eq("the league's row", Market and Market.League, "bulletin in the chat")
check("the VIP card's task told (ReqDirectRcv)", has_line(MainUI.ChatLines, "Your VIP card brings you the camp fire's task"),
  table.concat(MainUI.ChatLines or {}, "|"))
check("the VIP card's task held (OnAdd)", MainUI.TaskRows and MainUI.TaskRows.In[3] ~= nil, MainUI.TaskRows)
check("the free transfer told (IBTrans)", has_line(MainUI.ChatLines, "Your league transfer is free this time"),
  table.concat(MainUI.ChatLines or {}, "|"))
check_eq("the transfer offered (CanFreetransLeague)",
  UiKit.Win("mu_market_trans") and UiKit.Win("mu_market_trans"):isDisabled(), false)
-- The game masters' earlier answers, paged: the first page from the server as the market opened,
-- the second from the server by a tap, the first again from the client's own; the role's question
-- then came in front of them all.
check_eq("the pages of earlier questions shown (ReqGetQue, OnRefQueList)", Market and Market.GmPages, "0:10,1:1,0:10")
check_eq("the questions held and their pages (GetCurQueNum, GetPageCnt)",
  GMMgr and (GMMgr:GetCurQueNum() .. " " .. GMMgr:GetPageCnt()), "12 2")
local newest, oldest = GMMgr and GMMgr:GetQueDesc(1), GMMgr and GMMgr:GetQueDesc(11)
check_eq("the earlier questions, the newest first, the last page's at the back",
  newest and oldest and (newest.QuestionID .. " " .. oldest.QuestionID .. " " .. oldest.AnswerDesc),
  "111 101 Answered on an earlier day.")
check_eq("nothing past the questions held", GMMgr and GMMgr:GetQueDesc(12), nil)
check_eq("the pages' button", Market and Market.GmPageText, "Page 1/2: 10")
-- The mall's two price lists, asked for beside its ware; its goods stay as the search left them.
check_eq("the mall's price lists (OnSearchMoneyRet, OnSearchIBRet)", Market and Market.PricesText, "Prices: 3 / 2")
check_eq("one tap asked for both", Market and Market.PriceTaps, 1)
check_eq("the mall's goods kept (GetSellItemsCnt)", IBMgr and IBMgr:GetSellItemsCnt(), 5)
-- Its hood tried on (a copy carrying the ware and the price paid: 80 percent of 30) and taken off.
check_eq("the hood tried on (Try, GetSellId, GetUserPrice)", Market and Market.TriedText, "Meadow hood 9002 24")
check_eq("and taken off (ClearTryed)", SGetLocalPlayer() and SGetLocalPlayer():GetItemList():GetItemByPlace(11, 0), nil)
-- Tried on again, it went into the mall's box, shown in the box's row, and that row's tap took it out.
check_eq("the tried hood moved into the mall's box (MoveAllTryedToBox)", Market and Market.BoxShown, "Box: Meadow hood (1)")
check_eq("and taken out by its row's tap (DelFromBox)",
  Market and IBMgr and (tostring(Market.Unboxed) .. " " .. IBMgr:GetCurBoxItemCnt() .. " " .. Market.BoxText), "1 0 Box empty")
-- The role's figure beside the market's rows wore it meanwhile (its body part's second record) and
-- gave the part back as it was taken off (the role's own: its tunic alone, the first).
check_eq("the market's figure wore the hood and gave its part back (Open, OnlyTry, OnlyClearTryed)",
  Market and (tostring(Market.ModelShown) .. " " .. tostring(Market.ModelWorn) .. " " .. tostring(Market.ModelCleared)),
  "1 Meadow hood 1:1")
check_eq("and went with the page (Close)", (Market and Market.ModelNode or 0) .. " " .. tostring(NpcSet:GetIBTryModelNpc()), "0 nil")
-- The league's page of members, asked for once.
check_eq("the league's members (OnLeagueEnv.OnRefMemLs)", Market and Market.MembersText, "Members: 3 on")
check_eq("one page of them", Market and Market.Members and (Market.Members.Page .. "/" .. Market.Members.Pages), "0/1")
check_eq("asked once", Market and Market.MembersAsked, 1)
-- The friends: the Archer added by the panel's Add (the server took it at once), Wren removed by
-- Remove; the server's list, sent again at each entry since, holds the Archer alone.
check_eq("the friend asked for (ReqAddFrd)", FriendList and FriendList.AddAsked, "Archer")
check_eq("the friends added by the server's answers (OnFriendAdded flag 1: the Archer, Rook)", FriendList and FriendList.Added, 2)
check_eq("the friend asked off the list (ReqRmvFrd)", FriendList and FriendList.RemoveAsked, "Wren")
check_eq("the panel's friends", FriendList and table.concat(FriendList.Names, ","), "Archer,Rook")
check_eq("the friend module's friends (GetRealFriendNum)", FrdMgr:GetRealFriendNum(), 2)
check_eq("the Archer among the friends (HaveFrdInGroup)", FrdMgr:HaveFrdInGroup('Archer', 1), 1)
check_eq("Wren no friend any more (HaveFrdInGroup)", FrdMgr:HaveFrdInGroup('Wren', 1), 0)
check("the friend told in the chat", has_line(MainUI.ChatLines, "Archer is now your friend"),
  table.concat(MainUI.ChatLines or {}, "|"))
-- Wren's equipment, asked for by Look while she was a friend: her charm, a piece of the meadow
-- guard's armour set, told in the chat.
check_eq("the friend looked at (ReqViewEquipByName)", FriendList and FriendList.LookAsked, "Wren")
check_eq("what she wears (RcvEquipView, GetEquipByPart, GetDescArmorset)", FriendList and FriendList.Viewed and
  (FriendList.Viewed.Name .. ": " .. FriendList.Viewed.Worn), "Wren: Charm of might (Meadow guard)")
check("what she wears told in the chat", has_line(MainUI.ChatLines, "Wren wears Charm of might (Meadow guard)"),
  table.concat(MainUI.ChatLines or {}, "|"))
-- The Archer came online once added, Wren went offline once she had shown her gear; the list the
-- server sends again at each entry keeps the Archer online.
check_eq("friends going on and offline (OnFriendOnline)", FriendList and FriendList.Seen, 2)
check("the Archer coming online told in the chat", has_line(MainUI.ChatLines, "Archer is online"),
  table.concat(MainUI.ChatLines or {}, "|"))
check("Wren going offline told in the chat", has_line(MainUI.ChatLines, "Wren went offline"),
  table.concat(MainUI.ChatLines or {}, "|"))
check_eq("the Archer online in the panel", FriendList and FriendList.Info.Archer and FriendList.Info.Archer.Online, 1)
-- Rook's request, sent with every entry, taken by the Yes of the panel's last row: the reply sent
-- (ReplyReqAddFrd), the server's friend taken as the answer (OnReplyAddSuc), no request left.
check_eq("the request answered (ReplyReqAddFrd)", FriendList and FriendList.Answered and
  (FriendList.Answered.Name .. " " .. FriendList.Answered.Accept .. " " .. FriendList.Answered.Sent), "Rook 1 1")
check_eq("the request taken by the server (OnReplyAddSuc)", FriendList and FriendList.Accepted, "Rook")
check_eq("no request left (GetApplicationNum, HasApplication)",
  FrdMgr:GetApplicationNum() .. " " .. FrdMgr:HasApplication("Rook") .. " " .. #(FriendList and FriendList.Asking or {}), "0 0 0")
check_eq("the request's row gone", visible("mu_friend_ask"), false)
check_eq("Rook a friend (HaveFrdInGroup)", FrdMgr:HaveFrdInGroup('Rook', 1), 1)

-- The glade's pilgrims: the spawn group the welcome called out, both placed by the client at once
-- around their spot; called once only.
check_eq("the pilgrims placed as they were called (EnableSpawn)", MainUI.Pilgrims, 2)

-- The smithy, opened by its button: its two recipes read from the crafting tables, and Craft sent
-- for the first once the client found the ore it takes; the server's ruby in the bag. The second
-- Craft, the ore gone, refused by the client's own check (code 3) and told in the chat.
check_eq("the smithy opened (OpenCompound)", Crafting and Crafting.Opened, 1)
check_eq("the smithy's name (GetCurShopName)", Crafting and Crafting.ShopName, "Smithy")
check_eq("its recipes as the panel shows them", Crafting and Crafting.Text,
  "Press two lumps of iron ore into a ruby\nIron ore x2 make Ruby\nCost: 10 money, 1 fatigue\n" ..
  "Set a ruby in herb resin: a charm\nHealing herb x1 make Charm of might\nCost: 15 money, 1 fatigue")
check_eq("crafted once, then refused for want of ore (ChkRuleExceptSrc)", Crafting and
  (Crafting.Asked .. " " .. table.concat(Crafting.Refused, ",")), "1 3")
check("the refusal told in the chat", has_line(MainUI.ChatLines, "You lack the materials"),
  table.concat(MainUI.ChatLines or {}, "|"))
-- The items chosen by taps on their bag cells, the ruby made and then the herbs: the client matched
-- them to the smithy's second recipe (ReqPreCompound 0), its cost from the bag's money
-- (CmpGetCostResult: kind 2), and Make sent the request with the ruby as the recipe's source
-- (OnMatchSrcItemId); the server's charm took the ruby's cell and one herb went.
check_eq("the ruby made, then chosen as the charm's source (OnMatchSrcItemId)", Crafting and Crafting.Source, 5010)
check_eq("the chosen items' recipe and cost", Crafting and Crafting.ChosenCost and
  (Crafting.ChosenCode .. " " .. Crafting.ChosenCost.Money .. " " .. Crafting.ChosenCost.Kind), "0 15 2")
check_eq("made once from the chosen items, none refused", Crafting and
  (Crafting.ChosenAsked .. " " .. #Crafting.ChosenRefused .. " " .. #Crafting.Chosen), "1 0 0")
check_eq("the charm made in the ruby's cell", bag and bag:GetItemByPlace(1, 1) and bag:GetItemByPlace(1, 1):GetName(),
  "Charm of might")
check_eq("the panel's chosen items let go once sent", Crafting and Crafting.ChosenText, "Tap bag items to choose them")
-- Their rows in the panel's list, the herbs' put in before the ruby's (a cell before it), then
-- taken out one by one once the request went: never filled anew.
check_eq("the chosen items' rows in cell order (insertItem), then each taken out (removeItem)", Crafting and
  Crafting.ChosenCost and (Crafting.ChosenCost.Rows .. "|" .. Crafting.RowsIn .. " " .. Crafting.RowsOut .. "|" ..
  Crafting.RowNames()), "Healing herb,Ruby|2 2|")
-- The herbalist's bench, a life-skill shop, turned to by Bench: opened as such (OnLifeProduceOpen),
-- its recipe with the life skill it asks, which the role has not learnt (GetGainCond 0); its Craft
-- refused by the client's check (code 4) and told in the chat, nothing sent.
check_eq("the bench opened as a life-skill shop (OnLifeProduceOpen)", Crafting and Crafting.LifeOpened, 1)
check_eq("the bench's name", Crafting and Crafting.LifeShopName, "Herbalist's bench")
check_eq("its recipe with its life skill", Crafting and Crafting.LifeText,
  "Dry three healing herbs into one that keeps\nHealing herb x3 make Healing herb\nCost: 5 money, 1 fatigue\n" ..
  "Life skill 50 at 1: not learnt, +2")
check_eq("its Craft refused for the unlearnt skill (ChkRuleExceptSrc)", Crafting and
  table.concat(Crafting.LifeRefused, ","), "4")
check("the unlearnt skill told in the chat",
  has_line(MainUI.ChatLines, "You have not learnt the life skill this recipe asks"),
  table.concat(MainUI.ChatLines or {}, "|"))

-- A pilgrim's prayer: started once the glade's welcome let go, its bow repeated by the action's
-- looping at its control point (one bow a prayer without it) until the script let go after the
-- third; the rising told once, after the let-go. The engine's thread loops on until the let-go
-- reaches it, and the bow that asks for it reaches the game thread only at its next frame: a
-- starved game thread sees as many bows more as the engine ran meanwhile, so none are counted.
check_eq("the pilgrim who prayed", MainUI.Prayer and MainUI.Prayer.Name, "Pilgrim")
local prayer = MainUI.Prayer or {}
check_eq("his bows before the looping was let go, and whether he rose after (EnableActLooping)",
  (prayer.LetGo or 0) .. " " .. tostring(prayer.Done ~= nil and prayer.LetGo ~= nil and
  prayer.Done >= prayer.LetGo), "3 true")
-- Risen, he walked to the shrine, the glade's nearest place of style 0 (its trap table's row 2),
-- and stands within its radius.
check_eq("the glade's shrine where its trap table sets it, and its style beside the gate's (GetTrapPosX, GetTrapStyle)",
  SGetMapSet():GetTrapPosX(2, 2) .. " " .. SGetMapSet():GetTrapStyle(2, 2) .. " " .. SGetMapSet():GetTrapStyle(2, 1), "650 0 -1")
check_eq("the pilgrim stands at the shrine he went to (RunAroundNearestTrap)", prayer.AtShrine, true)
-- His prayer's sounds: the hymn switched in for the glade's music and the chant the map started,
-- the chant stopped at the let-go, the hymn as he rose and the glade's air asked back after a delay.
check_eq("the prayer's sounds (SwitchMapAudio, the map's PlayAudio and StopAudio, StopAudio, DlySwitchMapAudio)",
  prayer.Sounds, "hymn chant chant-off hymn-off air")

-- The note's places: the help page's list box in multi-selection (set by its layout), one place
-- taken by the first tap and the range down to the second tap's place by the next.
check_eq("the places list takes more than one (ListBoxMultiSelect)", HelpPage and HelpPage.PlacesMulti, true)
check_eq("the places the two taps took (getFirstSelectedItem, getNextSelected)", HelpPage and
  ((HelpPage.Places or '') .. " " .. (HelpPage.PlacesChosen or 0)), "Meadow,Glade,Hollow 3")

-- The server's death of the role outside a fight, back in the world after the broken records: the
-- Revive button asked once (G_PlayerCtrl:Revive), and the server's revive brought the role back
-- with its whole life, the button gone.
local death = MainUI.Death or {}
check_eq("the role's death and revival (asked, revived, life)",
  death.Asked and (death.Asked .. " " .. death.Revived .. " " .. tostring(death.Life)), "1 1 100")
-- The server took the role's life with its fall: the self panel's life bar lay empty, and is
-- full again at the end.
check_eq("the life bar at the fall and at the end", tostring(death.Bar) .. " " ..
  tostring(MainUI.SelfLife), "0 1")
check_eq("the role alive at the end", SGetLocalPlayer():GetNpc():IsDead(), 0)
check_eq("the Revive button gone", UiKit.Win('mu_revive'):isVisible(), false)
-- The bell's rings the server asked for after the revival: the player's input of its key
-- (BeginCatchUserInput, UserInput, EndCatchUserInput), three taps, the input ended by the server.
local ring = MainUI.Ring or {}
check_eq("the bell's input (key, taps, ended)", ring.Key and (ring.Key .. " " .. ring.Taps .. " " .. ring.Ended), "5 3 1")
check("the rings told in the chat", has_line(MainUI.ChatLines, "The bell falls silent"), table.concat(MainUI.ChatLines or {}, "|"))
check_eq("the Ring button gone", UiKit.Win('mu_ring'):isVisible(), false)

-- The bag's Lock: a password set locked the bag, a wrong one was refused and the right one opened
-- it; its boxes are masked and were emptied once sent. Under it, what more of the bag's cells cost.
check_eq("the lock's requests (Set, then Open twice)", BagLock and (BagLock.Sets .. "," .. BagLock.Opens), "1,2")
check_eq("the server's answers to them, one refused", BagLock and (BagLock.Answers .. "," .. BagLock.Refusals), "3,1")
check_eq("the lock switched off once (OnItemEvent.SwitchLock)", BagLock and BagLock.Switched, 1)
check_eq("a password kept by the server (IsProtectPwdExist)", bag and bag:IsProtectPwdExist(), 1)
check_eq("the flags the server keeps: a password, the lock off", BagLock and BagLock.Flags, 1)
check_eq("the lock's state shown", BagLock and BagLock.StateText, "Open (the password is kept)")
check_eq("what four more of the bag's cells cost (GetAddRoomSizeCost)", BagLock and BagLock.RoomText,
  "4 more cells: 80 money")
for _, box in ipairs({ "mu_bag_lock_pwd", "mu_bag_lock_new" }) do
  check_eq("the lock's box " .. box .. " masked", UiKit.Win(box) and UiKit.Win(box):getProperty("MaskText"), "True")
  check_eq("the lock's box " .. box .. " emptied once sent", UiKit.EditText(box), "")
end
-- The row under it took the worn charm off into the bag and put it on again, each a move the item
-- list placed (ReqAutoMoveItem) and the server made.
check_eq("the charm taken off and worn again (OnEquipMov)", BagWear and (BagWear.Asked .. "," .. BagWear.Moves), "2,2")
check_eq("the row's text once worn again", BagWear and BagWear.Text, "Take off " .. tostring(charm and charm:GetName()))
check("the lock's answers told in the chat", has_line(MainUI.ChatLines, "The bag is locked by its password") and
  has_line(MainUI.ChatLines, "The password is wrong: the bag stays as it was") and
  has_line(MainUI.ChatLines, "The bag's lock is open"), table.concat(MainUI.ChatLines or {}, "|"))

-- The meadow's post: the game menu's Post walked the role to its keeper twice (AutoFindMail), the
-- first question was put off (ReqCloseCurDlg) and the second answered with the letter
-- (ResponseDialogInput), which he posted.
check_eq("the post's walks, questions, put off and sent", MailPost and
  (MailPost.Walks .. "," .. MailPost.Asked .. "," .. MailPost.PutOff .. "," .. MailPost.Sent), "2,2,1,1")
local keeperAt = MailPost and MailPost.KeeperAt
-- The walk's leg ends where its route does: by him, or at the route's nearest point to him when
-- the way in comes from the other side; the talk's follow takes the role on to him from there.
check("the first walk's end near the Herbalist where he stood (GetCurAutoPathDestX, Y, Z)", MailPost and MailPost.Dest and
  keeperAt and (MailPost.Dest.x - keeperAt.x) ^ 2 + (MailPost.Dest.y - keeperAt.y) ^ 2 <= 400 ^ 2,
  MailPost and MailPost.Dest and (MailPost.Dest.x .. "," .. MailPost.Dest.y .. "," .. MailPost.Dest.z ..
  " by " .. (keeperAt and (keeperAt.x .. "," .. keeperAt.y) or "no Herbalist")))
check_eq("the letter typed", MailPost and MailPost.Text, "Bandits gone")
check_eq("the keeper's word", MailPost and MailPost.Posted(),
  "Herbalist: Your letter goes with the evening post: Bandits gone")
check_eq("the letter's box put away", UiKit.Win('mu_dialog_input_bg'):isVisible(), false)
-- ---- Tasks shared and timed, and the cut-scene's last frames.
-- The tracker's Share offered the Guide's task to the role's team (ReqShrTask); the server's word
-- on it came as the Guide's say in the task dialogue (DiagEnv.ShowSayDlg), told in the chat.
local shared = MainUI.TaskShared or {}
check_eq("the task shared with the team (task, team)", shared.Id and (shared.Id .. "," .. shared.Team), "1,7")
local say = MainUI.TaskSay or {}
check_eq("the Guide's say on the shared task (speaker, name)", say.Speaker and (say.Speaker .. "," .. say.Who), "5,Guide")
check("the say told in the chat", has_line(MainUI.ChatLines, "Guide: I will tell the others of your task."),
  say.Text)
-- The camp fire, an activity the server switched on at every entry (the task module's activity
-- switch, TaskEnv.CanActivityRcv), was recommended (OnTaskEvent.OnActivityOn, OnAppEvent.Add of
-- entry 7, pointed out by OnAppEvent.Guid): the Goals button listed it (RestartIterRecommand,
-- NextRecommand) with its short description and level (GetTaskSimpDesc, GetTaskRecommandLv).
local apps = MainUI.Apps or {}
check_eq("the camp fire recommended, its entry shown and pointed out", apps.On and apps.On[3] and apps.Shown[7] == -1 and
  apps.Guided == 7 and visible("mu_app_tasks"), true)
check_eq("the recommended tasks listed", MainUI.Recommended and table.concat(MainUI.Recommended, ","), "3")
check("the camp fire told in the chat", has_line(MainUI.ChatLines, "Recommended: Camp fire, Sit by the camp fire at dusk (level "),
  apps.Listed)
-- The bell's task came timed with the rings: its row told the seconds left of its limit (the
-- timer's description, ObjDescToTimer) while the server's timer ran (IsTimerStart, GetPassedTime),
-- then that the bell was rung in time (IsTimeCondFinish); it left the tracker done.
local timed = MainUI.TaskTimes and MainUI.TaskTimes[6] or {}
check_eq("the bell's task timed (started, limit)", timed.Started and (timed.Started .. "," .. timed.Limit), "1,60")
check("the seconds left shown within the limit", timed.FirstLeft and timed.FirstLeft >= 0 and timed.FirstLeft <= 60,
  timed.FirstLeft)
check_eq("the bell rung in time, shown on its row", timed.Met and (timed.Met .. "," .. timed.Shown), "1,Task 6: in time")
check_eq("the bell's task done once and gone", SGetLocalPlayer():GetTask():GetTaskDoneCnt(6) == 1 and
  not MainUI.TaskHeld(6) and MainUI.TaskTree():findFirstItemWithID(6) == nil, true)
-- The cut-scene's stage after the question: the screen shaken (ShakeScreen), a sparkle played over
-- the screen and stopped (PlayUiEF, StopUiEF), the curtain closed (Fadin) and drawn back at the end.
local stage = MovieEnv and MovieEnv.Seen or {}
for role, frame in pairs({ Shake = 65, UiEffect = 70, UiEffectStop = 85, Curtain = 90 }) do
  check_eq("the cut-scene's " .. role .. " at its frame", stage[role], frame)
end
local effects = MainUI.ScreenEffects or {}
check_eq("the screen's sparkle played and stopped", effects.Played and (effects.Played .. "," .. effects.Stopped), "1,1")
check("the sparkle at the film's place", effects.At and math.abs(effects.At.x - 0.5) < 0.001 and
  math.abs(effects.At.y - 0.4) < 0.001, effects.At and effects.At.x)
local curtain = MainUI.Curtain or {}
local closed300 = false
for _, ms in ipairs(curtain.CloseMs or {}) do closed300 = closed300 or ms == 300 end
check("the curtain closed over 300 ms", closed300, curtain.CloseMs and table.concat(curtain.CloseMs, ","))
check("the curtain drawn back and put away", (curtain.Opens or 0) >= 1 and curtain.Closed == false and
  not visible("mu_curtain"), curtain.Opens)
-- ---- end of tasks shared and timed

-- The friends panel opened again after the whisper: the Guide among the recent contacts as the
-- server listed him (RpNotify, read by BeginItrRecentTouch and NextRecentTouch), the friends of the
-- role's places (twenty of its level, one bought), and the Archer's fatigue gifts: the one sent to him
-- (ReqGiveFatigue) and the one he sent, collected (ReqReceiveFatigue).
local partners = FriendList and FriendList.Partners or {}
check_eq("the Guide's reported data (ChaterInfoChg, GetLv, GetOnlineState)",
  partners.Guide and (partners.Guide.Level .. " " .. partners.Guide.Online), "5 1")
check_eq("the recent contacts' line", FriendList and FriendList.RecentText, "Recent: Guide 5 on")
check_eq("the Guide a recent contact, no friend (HaveFrdInGroup)",
  FrdMgr:HaveFrdInGroup('Guide', 3) .. " " .. FrdMgr:HaveFrdInGroup('Guide', 1), "1 0")
check_eq("the friend places (GetRealFriendLimit, GetFriendLimit, GetRealTopFriendLimit)",
  FrdMgr:GetRealFriendLimit() .. " " .. FrdMgr:GetFriendLimit() .. " " .. FrdMgr:GetRealTopFriendLimit(), "21 1 21")
check_eq("the friends' and gifts' counts", FriendList and FriendList.CountText, "Friends 2/21  gifts 1")
local gifts = FriendList and FriendList.Gifts or {}
check_eq("the gift the Archer sent, sent and taken (OnReceiveNewFatigue, OnSendFatigue, OnReceiveFatigue)",
  tostring(gifts.Waiting) .. " " .. tostring(gifts.Sent) .. " " .. tostring(gifts.Taken), "Archer Archer Archer")
check_eq("the gift's requests sent", FriendList and FriendList.GiftAsked and FriendList.TakeAsked and
  (FriendList.GiftAsked.Sent .. " " .. FriendList.TakeAsked.Sent), "1 1")
check_eq("no second gift the same day (ReqGiveFatigue, ReqReceiveFatigue)",
  FrdMgr:ReqGiveFatigue('Archer') .. " " .. FrdMgr:ReqReceiveFatigue('Archer'), "0 0")
check("the gifts told in the chat", has_line(MainUI.ChatLines, "Fatigue gift sent to Archer") and
  has_line(MainUI.ChatLines, "Fatigue gift taken from Archer"), table.concat(MainUI.ChatLines or {}, "|"))

-- The repair line under the bag's lock: the charm worn down by the fight to 80 of its 100
-- durability, at colour 1 for 0.8 money a point lost (the sample's repair factors), kept over the
-- entries since.
local worn = bag and bag:GetEquipment(3)
check_eq("the charm's repair (CalcRepairMoney, CalcRepaireAllMoney)", worn and
  (bag:CalcRepairMoney(worn:GetID()) .. " " .. bag:CalcRepaireAllMoney()), "16 16")
check_eq("the repair line", BagWear and BagWear.RepairText, "Repair Charm of might: 16, all worn: 16")

-- The line under the market's rows: the mall's goods of the day by its lists (GetFreeCnt,
-- GetTimeLimitCnt, GetPersonalCntLimitCnt and their goods by index).
check_eq("the mall's lists' sizes", IBMgr:GetFreeCnt() .. " " .. IBMgr:GetTimeLimitCnt() .. " " ..
  IBMgr:GetTotalCntLimitCnt() .. " " .. IBMgr:GetPersonalCntLimitCnt(), "1 1 0 1")
check_eq("the mall's goods of the day", Market and Market.ListsText,
  "Free: Lantern oil  Timed: Fair ribbon  Limited: Guide's tea")

-- The tracker's Guide: local control's StepGame called TaskEnv:Guide with its table as
-- self, which asked the Guide for a talk by his template (DialogNpcByTmplteId); the server heard it
-- with his id (its step "guide") and answered in the chat.
local guided = MainUI.GuideSteps or {}
check_eq("the Guide button's tap and hint (StepGame, TaskEnv:Guide)",
  (guided.Taps or 0) .. "," .. (guided.Hints or 0) .. "," .. tostring(guided.Self), "1,1,true")
check_eq("the talk asked by the Guide's kind (DialogNpcByTmplteId)", guided.Talks, 1)
check("the Guide's greeting", has_line(MainUI.ChatLines, "Guide: You found me, Hero"),
  table.concat(MainUI.ChatLines or {}, "|"))
-- The herbs thrown away kept in the warehouse, listed on its restore list (SyncRestoreItem,
-- GetRestoreCnt, GetRestoreItem); the Drop tab's tap took them back (ReqGetRestoreItem) into the
-- bag, and the emptied warehouse cell left the list (RemoveFromRestore).
check_eq("the herbs thrown away kept for the restore list", BagTools and BagTools.Kept, "Healing herb x3")
check("the keep told in the chat", has_line(MainUI.ChatLines, "Kept in the warehouse: Healing herb x3 (tap Drop to take it back)"),
  table.concat(MainUI.ChatLines or {}, "|"))
check_eq("the herbs taken back (the Drop tab's tap)", BagTools and (BagTools.Restores .. " " .. tostring(BagTools.Restored)),
  "1 Healing herb")
check_eq("the restore list emptied as the warehouse gave them back", bag and bag:GetRestoreCnt(), 0)
check("the herbs gone from the warehouse, onto the bag's herbs", bag and (function()
  for c = 0, 11 do if bag:GetItemByPlace(2, c) then return false end end
  return true
end)())
check("the take-back told in the chat", has_line(MainUI.ChatLines, "Taken back: Healing herb"), table.concat(MainUI.ChatLines or {}, "|"))

-- ---- The title card's course and the value types of the sample's areas and colours
-- The cut-scene's title card: its way back to its corner, which the film took out of the card's
-- course (MovieMgr:RmvRoleKeyFrame), never came; its fade in (SImageRole:ChgAlpha, before the note)
-- ran at its frame (checked with the roles' frames above).
check_eq("the title card's way back taken out (MovieMgr:RmvRoleKeyFrame)", MovieEnv and MovieEnv.CardBackTaken, 1)
check_eq("the title card's key frame taken out never ran", (MovieEnv and MovieEnv.Seen or {}).CardBack, nil)
-- The head plates are sized by areas built of ZGUI.URect, UVector2 and UDim: the last plate fitted
-- as wide as its name and as high as its rows, its life bar 6 pixels in from either side and 9 high
-- under the name; the blows' plate 30 pixels high (URect:setSize with numbers). A plate whose
-- character went since took its windows along: the areas they read back as it was fitted stand.
local fit = HeadInfo and HeadInfo.LastFit or {}
local fitRoot, fitBar = fit.Prefix and UiKit.Win(fit.Prefix .. "hi_root"), fit.Prefix and UiKit.Win(fit.Prefix .. "hi_life")
check_eq("the last head plate's area (ZGUI.URect of four UDims)", fitRoot and fitRoot:getProperty("UnifiedAreaRect") or fit.Area,
  fit.Width and string.format("{{0,0},{0,0},{0,%d},{0,%d}}", fit.Width, fit.Named and 44 or 15))
check_eq("the last plate's life bar area (ZGUI.URect of two UVector2s, setHeight)",
  fitBar and fitBar:getProperty("UnifiedAreaRect") or fit.BarArea,
  fit.Named and "{{0,6},{0,31},{1,-6},{0,40}}" or "{{0,6},{0,3},{1,-6},{0,12}}")
check("the blows' plate 30 pixels high (URect:setSize)", HeadInfo and HeadInfo.HitRoot and
  HeadInfo.HitRoot:getProperty("UnifiedAreaRect"):match("^{{0,0},{0,0},{0,%d+},{0,30}}$") ~= nil,
  HeadInfo and HeadInfo.HitRoot and HeadInfo.HitRoot:getProperty("UnifiedAreaRect"))
-- The task tracker's colours, ZGUI.colour values: the series in gold, its tasks in a grey made by
-- setHSL (no hue, 91 % light), read back as the rows' text colours.
local taskTree = MainUI.TaskTree and MainUI.TaskTree()
local series = taskTree and taskTree:FindTopItemWithID(1000)
local taskRow = series and series:getItemCount() > 0 and series:getTreeItemFromIndex(0)
check_eq("the tracker's series in gold (ZGUI.colour)", series and string.format("%08X", series:getTextColours().top_left:getARGB()),
  "FFE0B030")
check_eq("the tracker's task in grey (ZGUI.colour:setHSL)", taskRow and string.format("%08X", taskRow:getTextColours().bottom_right:getARGB()),
  "FFE8E8E8")
-- ---- end of the title card's course and the value types
-- ---- The camp's walk and the finger's focus
-- The game menu's Camp walked the role to the meadow's camp, its revive point named so
-- (FindRevivePos, AutoGotoByPosId): the walk started, and the role stood there once it ended.
local camp = MainUI.Camp or {}
check_eq("the walk to the camp (map, revive point, started)",
  tostring(camp.Map) .. "," .. tostring(camp.Id) .. "," .. tostring(camp.Started), "1,1,1")
check("the walk's end told at the camp's place", camp.At ~= nil and camp.At.x == 3500 and camp.At.y == 3150,
  camp.At and (camp.At.x .. "," .. camp.At.y))
-- The cast on the way ended to the walk (2) or, the walk over, to what the role did then (the
-- stand). Where the legs walked on after it for three of the engine's frames or more, run-local
-- requires the engine's line of the upper body blending back into the walk (the line tells a frame
-- drawn while the blend went on).
check("the cast on the move ended", type(camp.CastEnd) == "number" and camp.CastEnd ~= 3, camp.CastEnd)
if camp.CastEnd == 2 and (camp.WalkOnFrames or 0) >= 3 then
  print("the cast on the move ended as the role walked on (" .. camp.WalkOnFrames .. " of the engine's frames after it)")
else
  print("the cast on the move ended after the walk (" .. tostring(camp.CastEnd) .. ", " ..
    tostring(camp.WalkOnFrames) .. " of the engine's frames of the walk after it)")
end
-- The character in focus under a finger as it landed (GetCurFocusNpcId): the Guide, under the
-- taps on him.
local focus = MainUI.Focus or { Seen = {} }
check("the Guide in focus under a finger that tapped him", (focus.Seen[1001] or 0) >= 1, focus.Seen[1001])
-- ---- end of the camp's walk and the finger's focus
-- ---- The bag's arrows, gem slots, compare tip and bound money. The arrows turned the pages
-- (NextPage, LastPage), none past the first or the last; the smithy's charm came with two gem slots,
-- its ruby in the first (SetSlotCount, Inlay), which its tooltip tells; tapped, it was compared with
-- the worn charm (PreCompare, GetComparedResultAttr, GetBaseAttrName, GetBaseAttrVal); the bound money
-- the role entered with and the errand's gain (GetItemboxBindMoney, GetBindMoney, the BindMoney event).
do
  local list = SGetLocalPlayer():GetItemList()
  local turns = MainUI.BagTurns or {}
  check_eq("the bag's arrows tapped, after and before", (turns.Next or 0) .. "," .. (turns.Last or 0), "2,2")
  local slotted = Gems and Gems.Slotted or {}
  check_eq("the smithy's charm's gem slots as the server gave them",
    tostring(slotted.Id) .. "," .. tostring(slotted.Slots) .. "," .. tostring(slotted.Inlaid) .. "," .. tostring(slotted.Empty),
    "5011,2,1,1")
  local charm = list:SearchID(5011)
  check_eq("the ruby in its first slot, the second empty",
    charm and (charm:GetInlaidGemStr(0) .. "," .. charm:IsSlotEmpty(1) .. "," .. charm:GetInlaidGemStr(1)), "5,1,0,1,1,")
  check_eq("its tooltip's gem slots", charm and Gems.SlotsLine(charm), "\nGem slots: Ruby +5, empty")
  local compared = MainUI.Compared or {}
  check_eq("the compare tip of the smithy's charm", compared.Text,
    "Against the worn Charm of might:\nMight 12, worn 10 (+2)\nGems 1 of 2, worn 1 of 1")
  check_eq("nothing else apart between the charms (GetComparedResultAttr)", compared.Apart, 0)
  check_eq("no compared attribute past the last", G_ItemMgr:GetComparedResultAttr(32), 0)
  check_eq("the compare tip put away", UiKit.Win('mu_bag_compare'):isVisible(), false)
  check_eq("the bag's bound money (GetItemboxBindMoney, GetBindMoney)",
    list:GetItemboxBindMoney() .. "," .. list:GetBindMoney(0), "50,50")
  check_eq("the bound money line", MainUI.BoundText, "Bound 50 (no trade)")
  check_eq("the bound money gained (the errand's reward)", MainUI.BoundGained, 20)
  check("the gain told in the chat", has_line(MainUI.ChatLines, "Gained 20 bound money"),
    table.concat(MainUI.ChatLines or {}, "|"))
  local bare = false
  for _, chatLine in ipairs(MainUI.ChatLines or {}) do bare = bare or chatLine == "20" end
  check("the gain's amount not told bare", not bare, table.concat(MainUI.ChatLines or {}, "|"))
end
-- ---- end of the bag's arrows, gem slots, compare tip and bound money
-- ---- The gear's tooltip lines, the armour sets, the bound money's store and the gem room. The
-- smithy's charm's tooltip tells whom it fits and that the role can wear it now (CanGreedy,
-- ChkCanUseItem), that wearing binds it (ChkCanBeEquipBind), what its appended attribute set adds
-- (GetAppendAttrId, GetAppendAttrName, GetAppendAttrVal) and its armour set, one piece of it worn and
-- no set bonus on the role (GetDescArmorset, FindArmorSetState); Wren's look named her set's state
-- (GetArmorsetState). Ten bound money went into the warehouse and back (ReqMoveBindMoney, the
-- server's bound money record), and the server opened one more cell of the gem room
-- (OpenGemSpace, GetOpenedGemSpace).
do
  local list = SGetLocalPlayer():GetItemList()
  local charm = list:SearchID(5011)
  local rules = charm and MainUI.GearRules(charm) or { Adds = {} }
  check_eq("the smithy's charm's rules (GetEquipMarkType, CanGreedy, ChkCanUseItem, ChkCanBeEquipBind)",
    tostring(rules.Mark) .. "," .. tostring(rules.Fits) .. "," .. tostring(rules.Usable) .. "," .. tostring(rules.Binds), ",1,1,1")
  check_eq("its appended attributes", table.concat(rules.Adds, ", "), "+3 Might, +4 Guard")
  check_eq("the appended set's slots past its two", G_ItemMgr:GetAppendAttrId(1, 2) .. "," ..
    G_ItemMgr:GetAppendAttrName(1, 2) .. "," .. G_ItemMgr:GetAppendAttrVal(1, 2) .. "," .. G_ItemMgr:GetAppendAttrId(1, 6), "0,,0,-1")
  check_eq("its armour set on the role", rules.Set and (rules.Set.Name .. " " .. rules.Set.Worn .. " " .. rules.Set.Active),
    "Meadow guard 1 0")
  local tip = ""
  for cell = 1, 16 do
    local item = list:GetItemByPlace(1, cell - 1)
    if item and item:GetID() == 5011 then tip = tostring(UiKit.Win("mu_bag_drag" .. cell):getTooltipText()) end
  end
  -- Its gear score: its 12 of might on the scale of the role's power (GetEquipValue).
  check_eq("the smithy's charm's gear score", rules.Score, 1200)
  for _, line in ipairs({ "Fits your calling, wearable now, binds when worn", "Adds +3 Might, +4 Guard",
                          "Gear score 1200", "Meadow guard set: 1 worn, no bonus yet" }) do
    check("the smithy's charm's tooltip: " .. line, string.find(tip, line, 1, true) ~= nil, tip)
  end
  local other
  for cell = 0, 15 do
    local item = list:GetItemByPlace(1, cell)
    if item and item:GetGenre() ~= 0 then other = other or item end
  end
  check_eq("no gear lines on the tooltip of what is no gear", other and MainUI.GearLines(other), "")
  check_eq("Wren's armour set's state (GetArmorsetState)", FriendList and FriendList.Viewed and FriendList.Viewed.Sets,
    "Meadow guard 0 active")
  check_eq("no state of set 0", SGetLocalPlayer():GetItemViewer():GetArmorsetState(0), nil)
  local moves = BagStore and BagStore.BoundMoves or {}
  check_eq("ten bound money stored and taken back (ReqMoveBindMoney)",
    tostring(moves.Stored) .. "," .. tostring(moves.Taken) .. "," .. tostring(moves.Refused), "1,1,0")
  check_eq("the bound money in the bag and the warehouse", list:GetBindMoney(0) .. "," .. list:GetBindMoney(1), "50,0")
  check_eq("the bound money row", BagStore and BagStore.BoundText, "Take 10 bound (0 kept)")
  check_eq("the gem room's cells (OpenGemSpace, GetOpenedGemSpace)", list:GetOpenedGemSpace(), 1)
  check_eq("the gem room's row", Gems and Gems.RoomText, "Gem room: 17 cells, 1 opened")
  check("the cell told in the chat", has_line(MainUI.ChatLines, "Gem room: 17 cells, 1 opened"),
    table.concat(MainUI.ChatLines or {}, "|"))
end
-- ---- end of the gear's tooltip lines, armour sets, bound money's store and gem room
-- ---- The first fight's spoils beyond its experience and money, kind by kind from the combat's
-- reward record (GetRwdResourceByIdx, GetRwdResourceCntByIdx, GetRwdStigmataByIdx,
-- GetRwdStimtaCntByIdx), as the sample's drop rules filled the Bandit's drop (SetRwdResourceByIdx,
-- SetRwdStimtaByIdx).
check_eq("the first fight's spoils", fight1.Gain and fight1.Gain.Spoils, "1 crystal, 2 Moon dust, 1 of stigma 3 (level 1)")
check("the spoils told in the chat", has_line(MainUI.ChatLines, "Spoils: 1 crystal, 2 Moon dust, 1 of stigma 3 (level 1)"),
  table.concat(MainUI.ChatLines or {}, "|"))
-- ---- end of the first fight's spoils
-- ---- The cut-scene's seal
-- An ember swept up on a curve to the middle of the screen, shown from its first key frame (its
-- fragment forced it visible); at frame 45 a script role turned it into the logo where it stood
-- (SImageRole:ChgAttr of its picture), which brought the life of its first key frame back; at
-- frame 85 it was put away (ForceVisible).
do
  local seen = MovieEnv and MovieEnv.Seen or {}
  check_eq("the seal turned into the logo (SImageRole:ChgAttr)", tostring(MovieEnv and MovieEnv.SealTurned) .. "," ..
    tostring(seen.SealTurn), "1,45")
  check_eq("the seal's life at its frame and again as its picture changed", seen.SealLife and
    table.concat(seen.SealLife, ","), "20,45")
  check_eq("the seal put away (SImageRole:ForceVisible)", seen.SealAway, 85)
end
-- ---- end of the cut-scene's seal
-- ---- The help page's gradient, its foot's sparkle and the plates' bounds
-- The reading label in the gradient down to the share read, gold at its foot once all was read
-- (ColourRect:getSubRectangle, getColourAtPoint); the frame's second UI effect, read from its
-- layout with its play-once setting (its scale left at its default, so not written: naming the
-- effect gave it the UI's scale), played once where the border drag ended; the last head plate as wide as its name within its bounds
-- (Rect:constrainSize).
do
  local help = HelpPage or {}
  check_eq("the reading label gold once all was read", help.ReadColour, "FFE0AF30")
  check_eq("the reading label's colours down to the share read", UiKit.Win("hp_read_label") and
    UiKit.Win("hp_read_label"):getProperty("TextColours"), "tl:FFE8E8E8 tr:FFE8E8E8 bl:FFE0AF30 br:FFE0AF30")
  local frame = UiKit.Win("hp_frame")
  check_eq("the frame's foot sparkle from its layout (UIEffect2, PlayUIEffectOnce2)",
    frame and (frame:getProperty("UIEffect2") .. "," .. frame:getProperty("PlayUIEffectOnce2")), "sparkle,True")
  local footScale = frame and tonumber(frame:getProperty("UIEffectScale2"))
  check("the foot sparkle's scale the UI's, as its layout left it at its default (UIEffectScale2)",
    footScale and math.abs(footScale - ZGUI.System:getSingleton():getSystemScale()) < 1e-4, footScale)
  check_eq("the foot sparkled once as the sizing ended", help.FootSparkles, 1)
  local fit = HeadInfo and HeadInfo.LastFit or {}
  check_eq("the last plate's width within its bounds", fit.Width,
    fit.Want and math.max(HeadInfo.MinWidth, math.min(HeadInfo.MaxWidth, fit.Want)))
end
-- ---- end of the help page's gradient, its foot's sparkle and the plates' bounds
-- ---- The bag's Sort back on the first page
-- The Sort tapped on the bag's second page showed the first page at once, no slide
-- (SContainerWindow:DirectMovePage), its first tab chosen with it.
check_eq("the sort from the second page to the first, no slide (DirectMovePage)", BagSort and
  (tostring(BagSort.FromPage) .. "," .. tostring(BagSort.ToPage) .. "," .. tostring(BagSort.Moving)), "1,0,0")
-- ---- end of the bag's Sort back on the first page
-- ---- The skills panel's series, the activities' dates and the menu's saver. Rally's series by
-- its icon and name, learned by points (GetMainSeriesName, GetMainSeriesIcon, GetMainSeriesLearnType),
-- and its cheer at its top from the role's own skill (GetClientDsplySkill); a description at its
-- first level without the extra levels (GetClientDsplyOrgLvSkill). The dates told after the day
-- signed: the camp fire's period's start and the time to today's start (the ByTimeStamp helpers,
-- GetCurLeftTimeTo), the harvest fair's next 1 January (GetTimeStampByDateTime, GetDeltaDate,
-- GetCurYear, GetCurMonth, GetCurDay). The skill's damage filter in the fight. The menu's Saver
-- switched power saving on and off (EnergyConservation, IsEnergyConservation).
do
  local shown = SkillWindow and SkillWindow.Shown or {}
  local list = SGetLocalPlayer():GetNpc():GetSkillList()
  local rally = list:FindSkill(4)
  local series = rally and rally:GetMainSeriesId() or 0
  check_eq("Rally's series", series, 1)
  check_eq("the series shown, its icon and its learning", tostring(shown.Series) .. "," .. tostring(shown.Icon) ..
    "," .. tostring(shown.Learn), "Battle arts,set:ZnvSession image:Gold,1")
  check_eq("the series' icon in its slot", UiKit.Win("mu_skills_series_icon"):getProperty("ObjImage"),
    "set:ZnvSession image:Gold")
  check_eq("no learning of a series past the table", SkillMgr:GetMainSeriesLearnType(2), -1)
  check_eq("the series learned by points", SkillMgr:MatchLearnSeries(1, 1), 1)
  local cheer = shown.Cheer or {}
  check_eq("Rally's cheer at its top, as the role holds it", tostring(cheer.Next) .. "," .. tostring(cheer.Lv) .. "," ..
    tostring(cheer.Percent), "false,2,120")
  local first = SkillMgr:GetClientDsplyOrgLvSkill(4, 1)
  check_eq("Rally described at its first level", first and (first:GetLevel() .. "," .. first:GetDamagePercent()), "1,100")
  check_eq("the series' line", SkillWindow.SeriesText, "By points\nNow: 120%")
  check("the series' name beside the title",
    string.find(UiKit.Win("mu_skills_series_name"):getProperty("LayoutText"), ">Battle arts<", 1, true) ~= nil,
    UiKit.Win("mu_skills_series_name"):getProperty("LayoutText"))

  local dates = MainUI.Dates or {}
  local fire, fair = dates.Fire or {}, dates.Fair or {}
  local tasks = SGetTaskMgr()
  -- The camp fire starts daily: its period began today at 18:30:00, as the device's calendar has today.
  check_eq("the camp fire's start as today's date at its time",
    table.concat({ fire.Year or -1, fire.Month or -1, fire.Day or -1, fire.Weekday or -1, fire.Hour or -1,
                   fire.Minute or -1, fire.Second or -1 }, ","),
    table.concat({ tasks:GetCurYear(), tasks:GetCurMonth(), tasks:GetCurDay(), SGetWeakday(), 18, 30, 0 }, ","))
  check("the time to today's start of the camp fire in whole minutes (GetCurLeftTimeTo)", fire.Left ~= nil and
    fire.Left % 60 == 0 and math.abs(fire.Left - (fire.Stamp - dates.Now)) < 60, fire.Left)
  -- The fair's 1 January at midnight, whole days after today's midnight, on the weekday so many days on.
  local midnight = (fire.Stamp or 0) - (18 * 3600 + 30 * 60)
  local days = ((fair.Stamp or 0) - midnight) / 86400
  check("the harvest fair's next 1 January at midnight (GetTimeStampByDateTime)", days == math.floor(days) and
    days >= 0 and days <= 366 and STaskTimeObj:GetMonthByTimeStamp(fair.Stamp or 0) == 1 and
    STaskTimeObj:GetDayByTimeStamp(fair.Stamp or 0) == 1 and fair.Year == tasks:GetCurYear() + (days == 0 and 0 or 1), days)
  check_eq("the days until the fair (GetDeltaDate)", fair.Days, days)
  check_eq("the fair's weekday", fair.Weekday, (SGetWeakday() + days) % 7)
  check("the dates told in the chat", has_line(MainUI.ChatLines, "The camp fire from " .. (MainUI.Weekdays[fire.Weekday] or "?")) and
    has_line(MainUI.ChatLines, "the harvest fair on "), table.concat(MainUI.ChatLines or {}, "|"))

  -- The session skill's damage filter ran on the Bandit's record before the role's blow in the
  -- meadow's fight (SDamagePreData: Calc, Get, GetLauncher, GetTarget).
  local forecast = SkillSel and SkillSel.Forecast and SkillSel.Forecast["Hero>Bandit"] or {}
  check_eq("the role's blow's forecast, for the Bandit", tostring(forecast.Target) .. "," .. tostring(forecast.Hit),
    "Bandit,Bandit")
  check("the forecast's sum its channels'", forecast.Sum ~= nil and forecast.Sum == forecast.Channels, forecast.Sum)

  check_eq("the menu's saver switched on and off", LeaveGame.SaversSeen, "10")
  check_eq("power saving off again", GameUI.SUIAppController:Instance():IsEnergyConservation(), 0)
  check_eq("the saver's row", LeaveGame.SaverText, "Saver: off")
end
-- ---- end of the skills panel's series, the activities' dates and the menu's saver
-- ---- The login screen's banners, each page the layout holds added to the row, went round by their
-- arrow (SetLoop): the second, the third, then the first again, and once more round by three quick
-- taps, none lost to the slide; the welcome, without its picture, shows its words from its page's
-- start (SetAutoSort), the others beside their pictures.
do
  local b = LoginScreen and LoginScreen.Banners or { Seen = {} }
  check_eq("the layout's three banner pages added to the row (AddPage)", b.Added, 3)
  check_eq("the banners turned round by their arrow", tostring(b.Turns) .. ": " .. table.concat(b.Seen, " "), "6: 1 2 0 1 2 0")
  check_eq("no banner's turn left waiting", b.Waiting or 0, 0)
  local pages = LoginScreen and LoginScreen.BannerPages()
  check_eq("the first banner chosen again", pages and pages:GetSelPageIdx(), 0)
  local words, mark = UiKit.Win("ls_banner1_text"), UiKit.Win("ls_banner1_mark")
  -- The login screen is hidden here: whether a picture is shown is asked of the picture alone.
  check_eq("the welcome's words from its page's start, its picture hidden", words and
    (words:getArea().min.x.offset .. "," .. tostring(mark:isVisible(true))), "6,false")
  local words2, mark2 = UiKit.Win("ls_banner2_text"), UiKit.Win("ls_banner2_mark")
  local at2, to2 = words2 and words2:getArea().min.x, mark2 and mark2:getArea().max.x
  check("the other banners' words beside their pictures, where the layout put them", words2 and mark2:isVisible(true) and
    at2.offset == 0 and to2.offset == 0 and at2.scale > to2.scale, at2 and (at2.scale .. "," .. to2.scale))
end
-- ---- end of the login screen's banners
-- ---- The glade's wisp, a missile its spawn point places: it showed, faded and came back, no sooner
-- than its revive time (60 frames, three seconds) after it faded half a second after showing.
do
  local w = MainUI.Wisp or {}
  check("the wisp shown again on the glade", (w.Shows or 0) >= 2 and (w.Ends or 0) >= 1,
    tostring(w.Shows) .. "/" .. tostring(w.Ends))
  check("the wisp back after its revive time", w.LastGap ~= nil and w.LastGap >= 3, w.LastGap)
  check_eq("the wisp on the glade", SGetMapSet():GetClientMap():GetTemplateID(), 2)
  -- The glade keeps the showings since it was loaded in its user data (GetUserData, ModUserData):
  -- at least the two of this stay, no more than the interface heard of in all.
  local kept = SGetMapSet():GetClientMap():GetUserData(0)
  check("the wisp's showings, as the glade keeps them", kept == w.StayShows and kept >= 2 and kept <= (w.Shows or 0),
    kept .. " " .. tostring(w.StayShows) .. " " .. tostring(w.Shows))
end
-- ---- end of the glade's wisp
-- ---- The skills panel's Rally by its icon, what a cast costs and what its next level needs
-- (GetIcon, GetEnergyCost, GetReqPlayerLv, GetSkillLearnLv, GetSkillLearnMoney, GetSkillLearnExp), the
-- series' skills the role holds (BeginInteratorMainSeries, NextInteratorMainSeries,
-- GetMainSeriesSkillCnt); Reset paid its price (GetResetCost, UserFunc 201) and the server's answer
-- reset the list (ReqResetPoints, "ReqSRst", DoResetPoints, OnPointsReset): Rally back at level 1 with
-- its point to spend again.
do
  local after, now = SkillWindow.AfterReset or {}, SkillWindow.Shown or {}
  check_eq("one reset asked and done", SkillWindow.ResetTaps .. " " .. SkillWindow.Resets, "1 1")
  check_eq("Rally after the reset (level, points)", after.Lv and (after.Lv .. " " .. after.Points), "1 1")
  check_eq("the reset's price and what it took of the bag", tostring(SkillWindow.ResetPaid) .. " " ..
    ((SkillWindow.MoneyBeforeReset or 0) - (SkillWindow.MoneyAfterReset or 0)), "5 5")
  check_eq("the next reset's price", skills:GetResetCost(), 10)
  check_eq("what Rally's next level needed after the reset", after.NeedsText,
    "Lv 2 needs role Lv 1, 0 money, 0 exp\nEnergy 6 a cast, reset 10 money")
  check_eq("Rally at its top again", now.NeedsText, "At its top level\nEnergy 6 a cast, reset 10 money")
  check_eq("Rally's icon beside it", UiKit.Win("mu_skills_icon"):getProperty("ObjImage"), "set:ZnvSession image:Skill")
  check_eq("the series' skills the role holds", now.KinText, "Battle arts, 3 of 5 held: Whirl, Rally, Gather")
  check("the reset told in the chat", SkillWindow.ResetTold == "Skill points reset for 5 money: 1 to spend",
    SkillWindow.ResetTold)
end
-- ---- end of the skills panel's reset
-- ---- The Lookout's watch: the bell's first ring reached him at his post (SendInterActEvent), and his
-- AI's atom operations ran him after the ringer (AtomRunFollowNpc, given up by its time limit,
-- SetAtomOpLmtTime, where he did not reach the role), back to the revive point of his post
-- (AtomRunToRevPos, GetDistToRevPos) and turned him to look down the path (AtomTurnByAngle), each
-- end told to his script (OnAtomOpEnd).
do
  local w = NpcAi and NpcAi.Watch or {}
  check_eq("the ring heard by the Lookout", MainUI.Ring and MainUI.Ring.Heard, "Lookout")
  check_eq("the watch's calls and rounds", tostring(w.Calls) .. " " .. tostring(w.Rounds), "1 1")
  check("the chase ended, caught up or given up", w.Caught == 0 or w.Caught == 1, w.Caught)
  check("the chase ran him off his post", (w.ChasedTo or 0) >= 300, w.ChasedTo)
  check_eq("back at his post and turned (the ends' results)", tostring(w.Back) .. " " .. tostring(w.Turned), "1 1")
  check("at his post again", w.Home ~= nil and w.Home <= 20, w.Home)
  check("looking down the path again", w.Dir ~= nil and math.min(w.Dir, 65536 - w.Dir) <= 364, w.Dir)
end
-- ---- end of the Lookout's watch
-- ---- The cut-scene's near camera, whose glide the engine went on with while the film waited at the
-- question: on the frame after it, seeked to the film's frame (SeekRole, the camera role's key frame
-- applied again and its move seeked on, Interpolation), its key frame's first run kept.
do
  local seen = MovieEnv and MovieEnv.Seen or {}
  check_eq("the near camera seeked to the film's frame after the question", seen.InStep, 61)
  check_eq("the near camera's key frame's first run", seen.Near, 50)
end
-- ---- end of the cut-scene's near camera
-- ---- The login's server table: its one line put in as the first list came (InsertNewLine) and
-- kept, not put in again, as the list came again (the fresh list the login screen asked for, the
-- login screen after the log out); the line tapped read from the table's selection
-- (GetSelectedLineIdx) picked its server. The banners' back arrow turned them back (LastPage),
-- before the first to the last.
do
  local rows = LoginScreen and LoginScreen.Rows or {}
  local servers = LoginScreen and LoginScreen.Table()
  check("the server list came again", (rows.Lists or 0) >= 2, rows.Lists)
  check_eq("the server lines put in and taken out", tostring(rows.Put) .. " " .. tostring(rows.Taken), "1 0")
  check("the server's line kept as the list came again", (rows.Kept or 0) >= 1, rows.Kept)
  check_eq("the server table's lines, the selected one", servers and
    (servers:GetLineCount() .. " " .. servers:GetSelectedLineIdx() .. " " .. servers:GetLineAtIdx(0):GetID()), "1 0 0")
  check_eq("the line tapped, its server chosen", tostring(LoginScreen.TappedRow) .. " " ..
    tostring(LoginScreen.ServerName), "0 Local world")
  local b = LoginScreen and LoginScreen.Banners or { BackSeen = {} }
  check_eq("the banners' back arrow: the last, the second, the first", tostring(b.Backs) .. ": " ..
    table.concat(b.BackSeen, " "), "3: 2 1 0")
end
-- ---- end of the login's server table

if failed == 0 then
  print("session check: all passed")
end
