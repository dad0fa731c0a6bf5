-- The drop rules of the fights' foes, in place of the drop table's draw: the Bandit's drop (row 1)
-- gives, beside the experience and money its row holds, two of the meadow's moon dust (resource 1)
-- and a stigma of the meadow (stigma 3, level 1). Other rows give only what their row holds.
ShareUtility = ShareUtility or {}
function ShareUtility.GenItemMultiRwd(row, seed, rwd)
  if row ~= 0 or not rwd then return end
  rwd:SetRwdResourceByIdx(0, 1, 2)
  rwd.ResourceCnt = 1
  rwd:SetRwdStimtaByIdx(0, 3, 1, 0, 1)
  rwd.StimataCnt = 1
end
