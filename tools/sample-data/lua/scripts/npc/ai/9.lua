-- AI 9: the Bandits' lookout at his post by the meadow's gate. The bell's ring (inter-act kind 2
-- from the one who rang it) calls him off his watch: he runs after the ringer, and once he stands
-- by him or gave up the chase, runs back to his post (the meadow's revive point of that name) and
-- turns to look down the path again (facing 0) as he did before.
NpcAi = NpcAi or {}
NpcAi.Watch = NpcAi.Watch or { Post = 6, Calls = 0, Rounds = 0 }
-- The atom operations' tags (their ends come back to OnAtomOpEnd by them).
local kChase, kBack, kTurn = 91, 92, 93
-- He follows up to this near, and gives up after this long however far the ringer went.
local kChaseNear, kChaseMs = 200, 4000
-- Other types' inter-act events go on to their own handlers (./scripts/npc/ai/1.lua's).
NpcAi.OtherInterAct = NpcAi.OtherInterAct or NpcAi.OnRecvInterAct
function NpcAi.OnRecvInterAct(aiType, owner, sender, kind, ...)
  if aiType ~= 9 then
    if NpcAi.OtherInterAct then return NpcAi.OtherInterAct(aiType, owner, sender, kind, ...) end
    return
  end
  local ai = owner:GetAICtrl()
  -- Called once at a time: a ring while he is off his post is not heard.
  if kind ~= 2 or not sender or ai:GetState() ~= 0 then return end
  NpcAi.Watch.Calls = NpcAi.Watch.Calls + 1
  NpcAi.Watch.Caught, NpcAi.Watch.Back, NpcAi.Watch.Turned, NpcAi.Watch.Home = nil, nil, nil, nil
  ai:SetState(1)
  ai:AtomRunFollowNpc(kChase, sender, kChaseNear)
  -- Set after the start, which clears the limit: the chase given up counts as not caught.
  ai:SetAtomOpLmtTime(kChaseMs, 0)
end
function NpcAi.OnAtomOpEnd(aiType, owner, tag, success, result)
  if aiType ~= 9 then return end
  local ai = owner:GetAICtrl()
  if tag == kChase then
    NpcAi.Watch.Caught = success
    NpcAi.Watch.ChasedTo = ai:GetDistToRevPos(NpcAi.Watch.Post)
    ai:SetState(2)
    ai:AtomRunToRevPos(kBack, NpcAi.Watch.Post)
  elseif tag == kBack then
    NpcAi.Watch.Back = success
    -- The turn by what his facing lacks to the path's, the shorter way round (in degrees).
    local lack = (32768 - owner:GetDir()) % 65536 - 32768
    ai:SetState(3)
    ai:AtomTurnByAngle(kTurn, math.floor(lack * 360 / 65536))
  elseif tag == kTurn then
    NpcAi.Watch.Turned = success
    NpcAi.Watch.Home, NpcAi.Watch.Dir = ai:GetDistToRevPos(NpcAi.Watch.Post), owner:GetDir()
    NpcAi.Watch.Rounds = NpcAi.Watch.Rounds + 1
    ai:SetState(0)
  end
end
