-- 206 and 202: the session skill's targets and the ones each hit strikes; 205 its damage filter;
-- 201 the price of a reset of the skill points.
-- SkillSel keeps what they chose for the session's check.
SkillSel = SkillSel or { Chosen = 0, Struck = 0 }
-- The role's fighter strikes the foe its target frame shows (the player's pick); any other caster
-- every foe of its fight.
UserFunc[206] = function(npc, sel, skill)
  local mine, pick = MainUI and MainUI.FighterPick, MainUI and MainUI.FoePick
  local combat = mine and pick and SGetMapSet():GetClientMap():GetCombatMgr()
  local fighter = combat and combat:GetCombatUnitNpc(mine.Side, mine.Pos)
  local foe = combat and combat:GetCombatUnitNpc(pick.Side, pick.Pos)
  if fighter and foe and fighter:GetID() == npc:GetID() then
    sel:SelTarget(foe)
    SkillSel.Aimed = foe:GetName()
  else
    sel:SelAll(1)
  end
  SkillSel.Chosen = SkillSel.Chosen + 1
end
-- In the order the foes lie from the caster's facing; a foe struck by an earlier hit of the cast
-- is not struck again, and one well beside the facing takes half.
UserFunc[202] = function(npc, sel, skill, hit)
  sel:Sort(0)
  local target = sel:RestartIterMightDmg()
  while target do
    if sel:IsCurDmged() == 0 then
      sel:SelCurToDmg()
      if math.abs(sel:GetCurSortedVal()) > 16384 then sel:ChgSeledRecApplyP(50) end
    end
    SkillSel.First = SkillSel.First or target:GetName()
    target = sel:NextMightDmg()
  end
  local n = sel:GetSeledCnt()
  SkillSel.Struck = SkillSel.Struck + n
  if n > 0 then
    SkillSel.LastRec, SkillSel.LastPercent = sel:GetSeledRecIdx(n - 1), sel:GetSeledRecApplyP(n - 1)
  end
end
-- A reset of the skill points costs 5 money, and 5 more for each reset before it.
UserFunc[201] = function(player, resets) return 5 * (resets + 1) end
-- 205: the session skill's damage filter, run on each foe's record before its blow lands. It keeps
-- the blow's forecast by its caster's and its foe's names (what the three channels add up to) and
-- leaves the blow as it is.
UserFunc[205] = function(npc, skill, rec, target)
  SkillSel.Forecast = SkillSel.Forecast or {}
  local launcher, aimed = rec:GetLauncher(), rec:GetTarget()
  local key = (launcher and launcher:GetName() or '?') .. '>' .. target:GetName()
  SkillSel.Forecast[key] = { Sum = rec:Calc(), Channels = rec:Get(0) + rec:Get(1) + rec:Get(2),
    Target = aimed and aimed:GetName(), Hit = target:GetName(), Skill = skill:GetSkillId() }
  SkillSel.Filtered = (SkillSel.Filtered or 0) + 1
end
