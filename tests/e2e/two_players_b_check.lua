-- Bob's state once his input ended (scripts/run-local --players 2): Alice's character came, stood
-- where she walked and went; her line and his answer stored from the server.
local failures = 0
local function check(name, ok, got)
  if ok then print("CHECK ok " .. name) else
    failures = failures + 1
    print("CHECK FAIL " .. name .. " (got " .. tostring(got) .. ")")
  end
end
local lines = table.concat(MainUI.ChatLines or {}, "|")
local function has_line(text)
  for _, l in ipairs(MainUI.ChatLines or {}) do if l == text then return true end end
  return false
end
local me = SGetLocalPlayer()
check("Bob plays role 2", me and me:GetNpc():GetID() == 2 and me:GetNpc():GetName() == "Bob",
  me and me:GetNpc():GetName())
check("Bob, a Ranger, in his calling's template", me and me:GetNpc():GetTemplateId() == 4,
  me and me:GetNpc():GetTemplateId())
local alice = MainUI.Players and MainUI.Players.Alice
check("Alice's character came", alice ~= nil and alice.first ~= nil, alice)
check("Alice's character left", alice ~= nil and alice.left ~= nil, alice)
if alice and alice.first and alice.left then
  local d = math.sqrt((alice.left.x - alice.first.x) ^ 2 + (alice.left.y - alice.first.y) ^ 2)
  print("Alice came at " .. alice.first.x .. "," .. alice.first.y .. " and left at " .. alice.left.x .. "," .. alice.left.y)
  check("she left from where she walked to", d >= 250, d)
end
local watched = MainUI.Watched and MainUI.Watched.Alice
-- One run for each time the server had her stand during it (scripts/run-local counts those): once
-- when her steps came on time, more when a slow sender's steps paused and the server stood her.
check("her held walk came as runs", watched ~= nil and watched.runs >= 1, watched and watched.runs)
print("Alice's held walk came as " .. tostring(watched and watched.runs) .. " run(s)")
check("the other players hidden and shown again by his settings' switch (NpcSet:VisibleForAllPlayer)",
  MainUI.OthersSwitched == 2 and NpcSet:GetVisibleForOtherPlayers() == 1, MainUI.OthersSwitched)
-- He took the map's way to the glade, where she came after him.
local map = SGetMapSet():GetClientMap()
check("he went to the glade by the map's walk", map ~= nil and map:GetTemplateID() == 2 and MainUI.AutoPath ~= nil and
  MainUI.AutoPath.Done, map and map:GetTemplateID())
check("she came after him onto the glade", alice ~= nil and alice.came ~= nil and
  math.abs(alice.came.x - 800) + math.abs(alice.came.y - 500) < 150, alice and alice.came and (alice.came.x .. "," .. alice.came.y))
check("her character gone from his world", NpcSet:FindNpcByName("Alice") == nil, "still there")
check("her line stored", has_line("Alice: hello bob"), lines)
-- Said in the room for all, whose name the world never tells: under the name his room chooser gives it.
local room
for _, m in ipairs(MainUI.Chat or {}) do if m.Name == "Alice" and m.Text == "hello bob" then room = m.Channel end end
check("her line under the room for all, named as his room chooser names it", room == "All" and ChatRoom.Name(1) == "All",
  room)
check("his answer stored from the server", has_line("Bob: i see you"), lines)
check("his answer said to her alone", MainUI.Whispered ~= nil and MainUI.Whispered.To == "Alice" and
  MainUI.Private == 1, MainUI.Private)
-- Gone from the game, she left his team's group, which the chat told him; his line to her then
-- reached no one, and the server's notice said so.
check("she left his team's group (OnDelMember)", TeamLine.Dels == 1 and TeamLine.Count() == 0, TeamLine.Dels)
check("the chat told him a member left", has_line("A member left your group (0 besides you)"), lines)
-- Her character came into his sight as his team's member where he entered and on the glade, and
-- went from it when he crossed ahead of her and when she left the game; she walked meanwhile (the
-- team's OnMembCome, OnMembLeave and OnMembMove), each told once in his chat.
local function count_lines(text)
  local n = 0
  for _, l in ipairs(MainUI.ChatLines or {}) do if l == text then n = n + 1 end end
  return n
end
-- Where a line stands in his chat (the last time it came), 0 when it never did.
local function last_line(text)
  local at = 0
  for i, l in ipairs(MainUI.ChatLines or {}) do if l == text then at = i end end
  return at
end
check("Alice came into his sight as his team's member twice (OnTeamEvent.OnMembCome)",
  TeamLine.Came.Alice == 2 and count_lines("Alice of your team came into sight") == 2, TeamLine.Came.Alice)
check("and went out of it twice: he crossed ahead, she left the game (OnTeamEvent.OnMembLeave)",
  TeamLine.Went.Alice == 2 and count_lines("Alice of your team went out of sight") == 2, TeamLine.Went.Alice)
-- The glade told as he came onto it, before Alice, who came after him, came into his sight there,
-- however late his scene's switch came (a slow machine read her coming during his load).
local glade_line = last_line("Glade: Golden grass past the meadow's gate")
local alice_came = last_line("Alice of your team came into sight")
check("his arrival on the glade told before Alice came into his sight there (OnMapEvent.OnMapReload)",
  glade_line > 0 and glade_line < alice_came, lines)
check("no member in his sight once she left", TeamLine.NearCount() == 0, TeamLine.NearCount())
check("her walks heard as his team's member's moves (OnTeamEvent.OnMembMove)", (TeamLine.Walked.Alice or 0) > 0,
  TeamLine.Walked.Alice)
check("his line to her, gone, answered by the server's notice", has_line("Alice is not in the game"), lines)
check("and not shown as said to her", MainUI.Private == 1 and not has_line("Bob: are you there"), MainUI.Private)
print("two players check (Bob): " .. failures .. " failure(s)")
