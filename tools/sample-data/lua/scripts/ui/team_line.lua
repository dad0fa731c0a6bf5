-- The role's group in its team as the team manager tells it: the members of the role's own group
-- (the manager's record of a member is the same object each time it comes), how often their
-- state came, and who moved between groups. Once the role is in its team, the chat tells each
-- member who comes into the group or leaves it.
TeamLine = TeamLine or { Members = {}, Adds = 0, Dels = 0, Updates = 0, Moves = {} }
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
