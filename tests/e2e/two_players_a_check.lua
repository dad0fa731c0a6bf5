-- Alice's state once her input ended (scripts/run-local --players 2): Bob's character beside her,
-- her line and his answer stored from the server, her walk.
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
local function count_lines(text)
  local n = 0
  for _, l in ipairs(MainUI.ChatLines or {}) do if l == text then n = n + 1 end end
  return n
end
-- Where a line stands in her chat (the last time it came), 0 when it never did.
local function last_line(text)
  local at = 0
  for i, l in ipairs(MainUI.ChatLines or {}) do if l == text then at = i end end
  return at
end
local me = SGetLocalPlayer()
check("Alice plays role 1", me and me:GetNpc():GetID() == 1 and me:GetNpc():GetName() == "Alice",
  me and me:GetNpc():GetName())
local bob = NpcSet:FindNpcByName("Bob")
check("Bob's character in her world", bob ~= nil and bob:GetID() == 2, bob and bob:GetID())
check("Bob's character a player's", bob ~= nil and bob:GetType() == 0, bob and bob:GetType())
-- Bob plays a Ranger, the second calling: his character wears its template (4) here as on his screen.
check("Bob's character in his calling's template", bob ~= nil and bob:GetTemplateId() == 4, bob and bob:GetTemplateId())
-- Her input saw the frame name him after the tap; he left her view through the gate since, and the
-- frame let him go.
check("Bob targeted as a player by her tap (G_PlayerCtrl:SetPlayerTarget), let go as he left her view",
  Ctrl.PlayerTargeted == 1 and MainUI.TargetId == nil and MainUI.Target == nil, Ctrl.PlayerTargeted)
check("she went up to Bob by her target frame's Go to (G_PlayerCtrl:AutoFindPlayer)",
  MainUI.WentTo ~= nil and MainUI.WentTo.Id == 2 and MainUI.WentTo.Started == 1, MainUI.WentTo and MainUI.WentTo.Started)
-- The first Follow walked her up to him (its walk started, as her input saw); the last, beside him,
-- arrived at once; each told her she follows him as her team's member.
check("Bob followed as a member of their team by her target frame's Follow (G_PlayerCtrl:AutoFollowTeamMemb)",
  MainUI.FollowedMember ~= nil and MainUI.FollowedMember.Id == 2 and MainUI.FollowedMember.Started == 0 and
  count_lines("You follow Bob of your team") == 2, count_lines("You follow Bob of your team"))
-- Her Follow, given beside him, kept her on him as his team's member: when he took the map's way to
-- the glade she went after him through the gate, her own client asking for no walk of the map's.
local map = SGetMapSet():GetClientMap()
check("she followed Bob across the gate to the glade (the team's follow, no walk of her own)",
  map ~= nil and map:GetTemplateID() == 2 and MainUI.AutoPath == nil and has_line("Bob: you came"),
  map and map:GetTemplateID())
check("the glade's welcome played for her, who came by the team's follow, and called out its pilgrims",
  MainUI.GladeScene ~= nil and MainUI.GladeScene.Id == 4 and MainUI.Pilgrims == 2, MainUI.Pilgrims)
check("in one team with Bob", me and me:IsInTeam() == 1, me and me:IsInTeam())
-- His character came into her sight as her team's member where she entered and again on the glade,
-- went out of it once when he crossed ahead of her, and walked there (the team's OnMembCome,
-- OnMembLeave and OnMembMove), each told once in her chat.
check("Bob came into her sight as her team's member twice (OnTeamEvent.OnMembCome)",
  TeamLine.Came.Bob == 2 and count_lines("Bob of your team came into sight") == 2, TeamLine.Came.Bob)
check("and went out of it once, crossing to the glade ahead of her (OnTeamEvent.OnMembLeave)",
  TeamLine.Went.Bob == 1 and count_lines("Bob of your team went out of sight") == 1, TeamLine.Went.Bob)
-- The glade told as she came onto it, before Bob, who stood there, came into her sight: the server
-- shows him to her right after it took her across, before her scene's switch.
local glade_line = last_line("Glade: Golden grass past the meadow's gate")
local bob_came = last_line("Bob of your team came into sight")
check("her arrival on the glade told before Bob came into her sight there (OnMapEvent.OnMapReload)",
  glade_line > 0 and glade_line < bob_came, lines)
check("he stands in her sight as her team's member", TeamLine.Near[2] == "Bob" and TeamLine.NearCount() == 1,
  TeamLine.NearCount())
check("his walks heard as her team's member's moves (OnTeamEvent.OnMembMove)", (TeamLine.Walked.Bob or 0) > 0,
  TeamLine.Walked.Bob)
local at = me and me:GetNpc():GetPos()
local walked = at and math.sqrt((at.x - 3200) ^ 2 + (at.y - 3200) ^ 2) or 0
check("she walked from where she entered", walked >= 250, walked)
print("Alice stands at " .. (at and (at.x .. "," .. at.y) or "?"))
check("her line stored from the server", has_line("Alice: hello bob"), lines)
check("Bob's answer stored", has_line("Bob: i see you"), lines)
check("Bob's answer said to her alone, which made him her latest chat partner",
  MainUI.WhisperFrom ~= nil and MainUI.WhisperFrom.From == "Bob" and MainUI.WhisperFrom.Partner == "Bob",
  MainUI.WhisperFrom and MainUI.WhisperFrom.Partner)
-- The server listed her latest chat partner among her recent contacts as its friend records do,
-- in the game and at his level, which her friends panel's recent line shows.
local partner = FriendList and FriendList.Partners and FriendList.Partners.Bob
check("Bob among her recent contacts, in the game, as the server listed him", partner ~= nil and
  partner.Online == 1 and partner.Level == 10, partner and partner.Online)
print("two players check (Alice): " .. failures .. " failure(s)")
