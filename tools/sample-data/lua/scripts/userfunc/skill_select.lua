-- 201 and 202: the session skill's targets, every foe of the caster's fight, struck in the order
-- they lie from the caster's facing. SkillSel keeps what they chose for the session's check.
SkillSel = SkillSel or { Chosen = 0, Struck = 0 }
UserFunc[201] = function(npc, sel, skill)
  sel:SelAll(1)
  SkillSel.Chosen = SkillSel.Chosen + 1
end
UserFunc[202] = function(npc, sel, skill, hit)
  sel:Sort(0)
  local target = sel:RestartIterMightDmg()
  while target do
    sel:SelCurToDmg()
    SkillSel.First = SkillSel.First or target:GetName()
    target = sel:NextMightDmg()
  end
  SkillSel.Struck = SkillSel.Struck + sel:GetSeledCnt()
end
