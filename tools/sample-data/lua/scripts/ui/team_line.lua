-- The role's group in its team as the team manager tells it: the members of the role's own group
-- (the manager's record of a member is the same object each time it comes), how often their
-- state came, and who moved between groups. Once the role is in its team, the chat tells each
-- member who comes into the group or leaves it.
--
-- A member's character coming into the role's sight, walking there and going from it: who of the
-- team stands near now (by player id, his name), how often each came, went and moved, and the
-- chat tells when one comes into sight or goes out of it.
TeamLine = TeamLine or { Members = {}, Adds = 0, Dels = 0, Updates = 0, Moves = {},
  Near = {}, Came = {}, Went = {}, Walked = {} }
function TeamLine.Count()
  local n = 0
  for _ in pairs(TeamLine.Members) do n = n + 1 end
  return n
end
function TeamLine.Tell(what)
  if TeamLine.Joined then
    MainUI.AddChat(what .. ' (' .. TeamLine.Count() .. ' besides you)')
  end
end
-- A new entry into the world: the manager forgot the team, and the server sends it again.
local started = OnCoreEvent and OnCoreEvent.StartGame
UiKit.On('OnCoreEvent', 'StartGame', function(...)
  TeamLine.Members = {}
  TeamLine.Joined = false
  TeamLine.Near = {}
  if started then return started(...) end
end)
local added = OnTeamEvent and OnTeamEvent.OnAddMember
UiKit.On('OnTeamEvent', 'OnAddMember', function(member)
  if added then added(member) end
  if TeamLine.Members[member] then return end
  TeamLine.Members[member] = true
  TeamLine.Adds = TeamLine.Adds + 1
  TeamLine.Tell('A member joined your group')
end)
UiKit.On('OnTeamEvent', 'OnDelMember', function(member)
  if not TeamLine.Members[member] then return end
  TeamLine.Members[member] = nil
  TeamLine.Dels = TeamLine.Dels + 1
  TeamLine.Tell('A member left your group')
end)
UiKit.On('OnTeamEvent', 'OnUpdateMember', function(member)
  if TeamLine.Members[member] then TeamLine.Updates = TeamLine.Updates + 1 end
end)
UiKit.On('OnTeamEvent', 'OnMembChgGroup', function(oldGroup, member)
  TeamLine.Moves[#TeamLine.Moves + 1] = oldGroup
end)
local joined = OnTeamEvent and OnTeamEvent.OnJoin
UiKit.On('OnTeamEvent', 'OnJoin', function(...)
  if joined then joined(...) end
  TeamLine.Joined = true
end)
-- The member's character is known while he is in sight: his name is read from it.
function TeamLine.NameOf(id)
  local npc = NpcSet:FindNpcByID(id)
  return npc and npc:GetName() or TeamLine.Near[id] or ('member ' .. tostring(id))
end
function TeamLine.NearCount()
  local n = 0
  for _ in pairs(TeamLine.Near) do n = n + 1 end
  return n
end
UiKit.On('OnTeamEvent', 'OnMembCome', function(id)
  local name = TeamLine.NameOf(id)
  TeamLine.Near[id] = name
  TeamLine.Came[name] = (TeamLine.Came[name] or 0) + 1
  MainUI.AddChat(name .. ' of your team came into sight')
end)
UiKit.On('OnTeamEvent', 'OnMembMove', function(id)
  local name = TeamLine.Near[id]
  if name then TeamLine.Walked[name] = (TeamLine.Walked[name] or 0) + 1 end
end)
UiKit.On('OnTeamEvent', 'OnMembLeave', function(id)
  local name = TeamLine.Near[id]
  if not name then return end
  TeamLine.Near[id] = nil
  TeamLine.Went[name] = (TeamLine.Went[name] or 0) + 1
  MainUI.AddChat(name .. ' of your team went out of sight')
end)
