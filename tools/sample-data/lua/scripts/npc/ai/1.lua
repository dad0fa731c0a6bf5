-- AI 1: a character that another's script talks to (inter-act kind 1) turns to face it.
NpcAi = NpcAi or {}
-- Whether the role's fight on the map is over: none fought now, and one ended with its result.
function NpcAi.FightOver()
  local map = SGetMapSet():GetClientMap()
  local combat = map and map:GetCombatMgr()
  return not combat or (combat:IsNull() ~= 0 and combat:GetResult() >= 0)
end
function NpcAi.OnRecvInterAct(aiType, owner, sender, kind)
  if aiType ~= 1 or kind ~= 1 or not sender then return end
  owner:GetAICtrl():AtomTurnToNpc(1, sender, 0, 0)
  NpcAi.Answered = owner:GetName()
  -- The role's word with him once its fight is over sends him on his round.
  if NpcAi.FightOver() then NpcAi.TalkedAfterFight = true end
  if not NpcAi.Patrolling then owner:GetAICtrl():SetTimer(0, 20000, 1, 0) end
  NpcAi.Patrolling = true
end
-- One who was talked to starts his round (patrol path 1, gliding 20 units a step) 20 seconds
-- later, once the role's fight on the map is over and the role had a word with him after it, and
-- counts the points he reaches.
NpcAi.PathPoints = NpcAi.PathPoints or 0
function NpcAi.OnTimeTrigger(aiType, owner, id)
  if aiType ~= 1 or id ~= 1 then return end
  NpcAi.TimerRuns = (NpcAi.TimerRuns or 0) + 1
  -- Not while the role fights, nor before its fight (which a second talk to him starts) ended,
  -- nor before the role came to him after it, however long the player takes: asked again every
  -- two seconds until then. He stands where the role finds him.
  if not NpcAi.FightOver() or not NpcAi.TalkedAfterFight then owner:GetAICtrl():SetTimerInterval(0, 2000) return end
  owner:GetAICtrl():SetTimerEnable(0, 0)
  owner:GetAICtrl():ActionPatrol(1, 1, 0, 2, 400)
end
function NpcAi.OnReachPathPt(aiType, owner, path, point, index)
  NpcAi.PathPoints = NpcAi.PathPoints + 1
end
