-- The skills panel, opened by the Skills button at the left edge: the role's skill outside its
-- using slots, its level of the most it reaches and the role's skill points. Rise asks the server
-- to raise it a level; the client asks only while the role's points pay for it, and the server's
-- answer has the skill list raise it and take the points. Reset asks the server to give back the
-- points spent, for the price the user function names, while the bag's money pays it.
SkillWindow = SkillWindow or { Rises = 0, Asked = 0, Raised = {}, ResetTaps = 0, Resets = 0 }
table.insert(MainUI.Panels, 'mu_skills')
SkillWindow.Id = 4
function SkillWindow.List()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  return me and me:GetNpc() and me:GetNpc():GetSkillList()
end
function SkillWindow.Refresh()
  local list = SkillWindow.List()
  local skill = list and list:FindSkill(SkillWindow.Id)
  if not skill then
    SkillWindow.Shown = nil
    UiKit.SetText('mu_skills_text', 'No skill to raise', 12)
    return
  end
  local id = SkillWindow.Id
  local t = { Name = skill:GetName(), Lv = skill:GetLevel(), Max = list:GetAveMaxLv(id), Up = list:CanLevelUpSkill(id, 0),
              Points = list:GetSkillPoint() }
  SkillWindow.Shown = t
  UiKit.SetText('mu_skills_text', t.Name .. ' Lv ' .. t.Lv .. '/' .. t.Max .. (t.Up == 1 and ' (can rise)' or '') ..
    '\n' .. t.Points .. ' skill point' .. (t.Points == 1 and '' or 's'), 12)
  SkillWindow.ShowSeries(list, skill, t)
  SkillWindow.ShowNeeds(list, skill, t)
end
-- The skill's icon beside it; under Rise what its next level needs of the role (its level, money
-- and experience) and what a cast costs, the price of a reset, and the skills of its series the
-- role holds and may use, in the series' order.
function SkillWindow.ShowNeeds(list, skill, t)
  local id = SkillWindow.Id
  t.SkillIcon, t.Energy, t.ResetCost = skill:GetIcon(), skill:GetEnergyCost(), list:GetResetCost()
  local icon = UiKit.Win('mu_skills_icon')
  icon = icon and tolua.cast(icon, 'ZGUI::SGameObject')
  if icon then icon:SetObjImage(t.SkillIcon) end
  if t.Lv < t.Max then
    t.Needs = { Lv = math.max(skill:GetReqPlayerLv(), SkillMgr:GetSkillLearnLv(id)), Money = SkillMgr:GetSkillLearnMoney(id),
                Exp = SkillMgr:GetSkillLearnExp(id) }
    t.NeedsText = 'Lv ' .. (t.Lv + 1) .. ' needs role Lv ' .. t.Needs.Lv .. ', ' .. t.Needs.Money .. ' money, ' ..
      t.Needs.Exp .. ' exp'
  else
    t.Needs, t.NeedsText = nil, 'At its top level'
  end
  t.NeedsText = t.NeedsText .. '\nEnergy ' .. t.Energy .. ' a cast, reset ' .. t.ResetCost .. ' money'
  UiKit.SetText('mu_skills_needs', t.NeedsText, 11)
  local series = skill:GetMainSeriesId()
  t.Kin = {}
  list:BeginInteratorMainSeries(series, 0)
  local kin = list:NextInteratorMainSeries()
  while kin do
    t.Kin[#t.Kin + 1] = kin:GetName()
    kin = list:NextInteratorMainSeries()
  end
  t.KinText = t.Series .. ', ' .. #t.Kin .. ' of ' .. list:GetMainSeriesSkillCnt(series) .. ' held: ' .. table.concat(t.Kin, ', ')
  UiKit.SetText('mu_skills_kin', t.KinText, 11)
end
-- The skill's series beside the title, by its icon and name; beside Rise how its skills are
-- learned, and the cheer of the next level (a description skill at that level, without the role's
-- extra levels) or, at the top, of the role's own skill as it stands.
SkillWindow.LearnTypes = { [1] = 'By points' }
function SkillWindow.ShowSeries(list, skill, t)
  local series = skill:GetMainSeriesId()
  t.Series, t.Icon = list:GetMainSeriesName(series), list:GetMainSeriesIcon(series)
  t.Learn = SkillMgr:GetMainSeriesLearnType(series)
  local icon = UiKit.Win('mu_skills_series_icon')
  icon = icon and tolua.cast(icon, 'ZGUI::SGameObject')
  if icon then icon:SetObjImage(t.Icon) end
  UiKit.SetText('mu_skills_series_name', t.Series, 13)
  local coming = t.Lv < t.Max and SkillMgr:GetClientDsplyOrgLvSkill(SkillWindow.Id, t.Lv + 1)
  local now = not coming and SkillMgr:GetClientDsplySkill(SkillWindow.Id, t.Lv)
  local shown = coming or now
  t.Cheer = shown and { Lv = shown:GetLevel(), Percent = shown:GetDamagePercent(), Next = coming and true or false }
  local cheer = t.Cheer and ((t.Cheer.Next and ('Lv ' .. t.Cheer.Lv .. ': ') or 'Now: ') .. t.Cheer.Percent .. '%') or ''
  SkillWindow.SeriesText = t.Series == '' and '' or ((SkillWindow.LearnTypes[t.Learn] or '') .. '\n' .. cheer)
  UiKit.SetText('mu_skills_series', SkillWindow.SeriesText, 11)
end
function SkillWindow.OnButton()
  MainUI.ShowPanel('mu_skills')
  if MainUI.Panel == 'mu_skills' then SkillWindow.Refresh() end
end
function SkillWindow.OnRise()
  local list = SkillWindow.List()
  if not list then return end
  SkillWindow.Refresh()
  SkillWindow.Before = SkillWindow.Shown
  SkillWindow.Rises = SkillWindow.Rises + 1
  local asked = list:LevelUpSkill(SkillWindow.Id, 0)
  SkillWindow.Asked = SkillWindow.Asked + asked
  -- Not asked, the tap still gets its answer: why the skill does not rise.
  local t = SkillWindow.Shown
  if asked == 0 and t then
    SkillWindow.Told = t.Lv >= t.Max and (t.Name .. ' stands at its top level') or
      t.Points < 1 and (t.Name .. ' needs a skill point to rise') or (t.Name .. ' cannot rise yet')
    MainUI.AddChat(SkillWindow.Told)
  end
end
function SkillWindow.OnReset()
  local list = SkillWindow.List()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not list or not me then return end
  SkillWindow.ResetTaps = SkillWindow.ResetTaps + 1
  local cost, money = list:GetResetCost(), me:GetItemList():GetItemboxMoney()
  -- The list asks only while the bag pays; else the tap says why.
  if money < cost then
    SkillWindow.Told = 'A reset costs ' .. cost .. ' money; the bag holds ' .. money
    MainUI.AddChat(SkillWindow.Told)
    return
  end
  SkillWindow.ResetPaid, SkillWindow.MoneyBeforeReset = cost, money
  list:ReqResetPoints()
end
UiKit.On('OnSkillEvent', 'OnPointsReset', function()
  SkillWindow.Resets = SkillWindow.Resets + 1
  if MainUI.Panel == 'mu_skills' then SkillWindow.Refresh() end
  SkillWindow.AfterReset = SkillWindow.Shown
  local list, me = SkillWindow.List(), SGetLocalPlayer and SGetLocalPlayer()
  SkillWindow.MoneyAfterReset = me and me:GetItemList():GetItemboxMoney()
  SkillWindow.ResetTold = 'Skill points reset for ' .. tostring(SkillWindow.ResetPaid) .. ' money: ' ..
    (list and list:GetSkillPoint() or 0) .. ' to spend'
  MainUI.AddChat(SkillWindow.ResetTold)
end)
UiKit.On('OnSkillEvent', 'LvUpSkill', function(id)
  SkillWindow.Raised[#SkillWindow.Raised + 1] = id
  SkillWindow.Refresh()
  -- A skill raised may add to the role's power: the self panel is told it anew.
  local me = SGetLocalPlayer and SGetLocalPlayer()
  if not me then return end
  local told = MainUI.PowerTold or 0
  me:RefreshCombatVal()
  SkillWindow.PowerRetold = (SkillWindow.PowerRetold or 0) + (MainUI.PowerTold or 0) - told
end)
local pointsChged = OnSkillEvent and OnSkillEvent.SkillPointChged
UiKit.On('OnSkillEvent', 'SkillPointChged', function(points)
  if pointsChged then pointsChged(points) end
  if MainUI.Panel == 'mu_skills' then SkillWindow.Refresh() end
end)
