-- 203 and 204: the fight this client judges. JudgeFight keeps what they did for the session's check.
JudgeFight = JudgeFight or {}
-- The fight's arrange function: the role's partner joins the role's side.
UserFunc[203] = function(map, ally, foe)
  local combat = map and map:GetCombatMgr()
  if not combat or not Me then return end
  JudgeFight.Judged = combat:IsJurger()
  JudgeFight.Partner = Me:GetCombat():GetPartnerName(0)
  JudgeFight.Partners = combat:RefPlayerFollowAlly(Me, ally, 1)
end
-- The fight's result function: the result this client decided goes to the server. A truth value
-- from the client arrives as the number 1 or 0, and 0 is true in Lua: test it with won ~= 0.
UserFunc[204] = function(map, player, won)
  JudgeFight.Result = SGetMapSet():GetClientMap():GetCombatMgr():GetResult()
  if player then player:GetCombat():ReqStep() end
end
