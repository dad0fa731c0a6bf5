-- AI 19: the robot that fights for the player while the fight's Auto button is on. When its
-- fighter's turn to choose comes, it chooses as the player's tap on a skill slot would: the
-- fighter's first skill in use, asked of the server (or taken at once where this client judges).
NpcAi = NpcAi or {}
NpcAi.Robot = NpcAi.Robot or { Choices = 0 }
function NpcAi.RobotChoose(unit)
  if not unit or unit:IsStrategyWaiting() ~= 0 or unit:IsActing() ~= 0 then return end
  local npc = unit:GetNpc()
  local skill = npc and npc:GetSkillList():GetUsingSkillId(0, 0) or 0
  if skill <= 0 then return end
  SGetLocalPlayer():GetCombat():ReqUseSkill(unit:GetMatrixPos(), skill)
  NpcAi.Robot.Choices = NpcAi.Robot.Choices + 1
  NpcAi.Robot.Skill = skill
end
function NpcAi.OnCombatSchule(aiType, owner, unit)
  if aiType ~= 19 then return end
  NpcAi.RobotChoose(unit)
end
-- Switched on while the rounds wait for the player's choice: the fight is told nothing more
-- until this fighter acts, so the robot chooses now. Before the rounds begin the fight itself
-- asks it once the fighters stand.
function NpcAi.OnRevive(aiType, owner)
  if aiType ~= 19 then return end
  local unit = owner:GetCurCombatUnit()
  local map = SGetMapSet():GetClientMap()
  local combat = map and map:GetCombatMgr()
  if not unit or not combat or combat:IsNull() ~= 0 or combat:IsPlaying() ~= 1 or combat:GetResult() >= 0 then return end
  NpcAi.RobotChoose(unit)
end
