-- The skills panel, opened by the Skills button at the left edge: the role's skill outside its
-- using slots, its level of the most it reaches and the role's skill points. Rise asks the server
-- to raise it a level; the client asks only while the role's points pay for it, and the server's
-- answer has the skill list raise it and take the points.
SkillWindow = SkillWindow or { Rises = 0, Asked = 0, Raised = {} }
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
  SkillWindow.Asked = SkillWindow.Asked + list:LevelUpSkill(SkillWindow.Id, 0)
end
UiKit.On('OnSkillEvent', 'LvUpSkill', function(id)
  SkillWindow.Raised[#SkillWindow.Raised + 1] = id
  SkillWindow.Refresh()
end)
local pointsChged = OnSkillEvent and OnSkillEvent.SkillPointChged
UiKit.On('OnSkillEvent', 'SkillPointChged', function(points)
  if pointsChged then pointsChged(points) end
  if MainUI.Panel == 'mu_skills' then SkillWindow.Refresh() end
end)
