-- 203 and 204: the fight this client judges. JudgeFight keeps what they did for the session's check.
JudgeFight = JudgeFight or {}
-- The fight's arrange function: the role's partner joins the role's side, and the Bandit's lookout
-- (template 9, level 5) his, in the row behind him.
UserFunc[203] = function(map, ally, foe)
  local combat = map and map:GetCombatMgr()
  if not combat or not Me then return end
  JudgeFight.Judged = combat:IsJurger()
  JudgeFight.Partner = Me:GetCombat():GetPartnerName(0)
  JudgeFight.Partners = combat:RefPlayerFollowAlly(Me, ally, 1)
  combat:RefNpc(foe, 9, 5, 1)
end
-- Each monster a fight's script calls in is named before it joins its side.
SCombatEnv = SCombatEnv or {}
function SCombatEnv:RefNpc(npc)
  JudgeFight.Called = npc and npc:GetName()
end
-- The fight's result function: the result this client decided goes to the server. A truth value
-- from the client arrives as the number 1 or 0, and 0 is true in Lua: test it with won ~= 0.
UserFunc[204] = function(map, player, won)
  JudgeFight.Result = SGetMapSet():GetClientMap():GetCombatMgr():GetResult()
  if player then player:GetCombat():ReqStep() end
end
