-- The role screens: the roles of the account, the one chosen, a new role's name.
RoleScreen = RoleScreen or { Roles = {}, Selected = 0 }
RoleScreen.NameBytes = 16
function RoleScreen.Show(on, creating)
  RoleScreen.Shown = on
  -- Left, the screen hears no answer any more.
  if not on then RoleScreen.Renaming, RoleScreen.RenamingIndex, RoleScreen.Deleting = nil, nil, nil end
  RoleScreen.CreateShown = on and creating
  UiKit.Show('rs_root', on)
  UiKit.Show('rs_create', on and creating)
  RoleScreen.ShowDelete(nil)
  RoleScreen.ShowRename(nil)
end
function RoleScreen.Refresh()
  local total = LoginMgr:GetTotalRoleCnt()
  for i = 1, 3 do
    local role = RoleScreen.Roles[i - 1]
    UiKit.Show('rs_role' .. i, i <= total)
    UiKit.Show('rs_role' .. i .. '_text', i <= total)
    UiKit.Show('rs_role' .. i .. '_mark', i <= total and RoleScreen.Selected == i - 1)
    -- A role whose deletion is pending shows when it goes in place of its level.
    local about = role and (role.DestroyTime ~= '' and role.DestroyTime or ('Lv ' .. role.Level))
    if role then UiKit.SetText('rs_role' .. i .. '_text', role.Name .. '   ' .. about) end
  end
end
-- The login scene names each role it shows or selects.
function RoleScreen.Keep(role)
  if role and role.RoleName ~= '' then
    RoleScreen.Roles[role.nIdx] = { Name = role.RoleName, Level = role.Level, Prof = role.Prof,
      DestroyTime = role.DestroyTime or '' }
    return role.nIdx
  end
end
for i = 1, 3 do
  RoleScreen['OnRole' .. i] = function()
    if RoleScreen.CreateShown then RoleScreen.OnCreateBack() end
    RoleScreen.Selected = i - 1
    LoginMgr:ShowRole(i - 1)
    RoleScreen.Refresh()
  end
end
function RoleScreen.Notice(text)
  RoleScreen.Told = text
  UiKit.SetText('rs_notice', text, 14, 'E0B030')
end
-- The creation: the login scene stands the three callings' figures and names the one chosen.
function RoleScreen.OnNewRole()
  if RoleScreen.StillAsking() then return end
  LoginMgr:PrepareCreateRole()
end
function RoleScreen.RefreshCreate()
  local chosen = LoginMgr:GetCurSelIdx()
  for i = 1, 3 do
    UiKit.SetText('rs_prof' .. i .. '_text', LoginMgr:GetProfNickName(i - 1))
    UiKit.Show('rs_prof' .. i .. '_mark', chosen == i - 1)
  end
end
for i = 1, 3 do
  RoleScreen['OnProf' .. i] = function() LoginMgr:ShowNewRole(i - 1) end
end
function RoleScreen.OnNameKeyboard() UiKit.Keyboard('rs_create_name') end
-- A name drawn from the name tables: a beginning of the first and an ending of the second.
function RoleScreen.OnRandomName()
  local firsts, lasts = LoginMgr:GetNewroleTbWordCnt(1), LoginMgr:GetNewroleTbWordCnt(2)
  if firsts < 1 or lasts < 1 then RoleScreen.Notice('No names to draw from') return end
  local name = LoginMgr:GetNewroleName(1, math.random(firsts)) .. LoginMgr:GetNewroleName(2, math.random(lasts))
  local w = UiKit.Win('rs_create_name')
  local box = w and tolua.cast(w, 'ZGUI::SEditBox')
  if box then box:Overwrite(name) end
end
function RoleScreen.OnCreate()
  local name = UiKit.TrimmedText('rs_create_name')
  if LoginMgr:GetCurSelIdx() < 0 then RoleScreen.Notice('Choose a calling first') return end
  if name == '' then RoleScreen.Notice('Type a name first') return end
  UiKit.HideKeyboard()
  RoleScreen.Notice('Creating ' .. name)
  RoleScreen.Creating = name
  LoginMgr:CreateRole(name)
end
function RoleScreen.OnCreateBack()
  UiKit.HideKeyboard()
  RoleScreen.Notice('')
  LoginMgr:PrepareSelRole()
end
-- The questions about the chosen role, one shown at a time with its field cleared: its deletion,
-- once the account's password is typed (an empty one would cost the link), and its renaming, to
-- the name typed (the list comes again with it).
RoleScreen.Questions = {
  Delete = { Panel = 'rs_delete', Field = 'rs_delete_pwd', Title = 'rs_delete_title',
             Text = function(name) return 'Delete ' .. name .. '?' end },
  Rename = { Panel = 'rs_rename', Field = 'rs_rename_name', Title = 'rs_rename_title',
             Text = function(name) return 'Rename ' .. name end },
}
function RoleScreen.ShowQuestion(kind, name)
  local q = RoleScreen.Questions[kind]
  RoleScreen[kind .. 'Shown'] = name
  UiKit.Show(q.Panel, name ~= nil)
  UiKit.ClearEdit(q.Field)
  if name then UiKit.SetText(q.Title, q.Text(name), 20, 'E0B030', 'center') end
end
function RoleScreen.ShowDelete(name)
  RoleScreen.ShowQuestion('Delete', name)
  RoleScreen.ShowPassword(false)
end
-- The password field's text masked, or shown as typed; the button beside it says what a tap does.
function RoleScreen.PasswordBox()
  local w = UiKit.Win('rs_delete_pwd')
  return w and tolua.cast(w, 'ZGUI::Editbox')
end
function RoleScreen.ShowPassword(shown)
  local box = RoleScreen.PasswordBox()
  if not box then return end
  box:setTextMasked(not shown)
  UiKit.SetText('rs_delete_show_text', box:isTextMasked() and 'Show' or 'Hide', 12, 'FFFFFF', 'center')
end
function RoleScreen.OnPasswordShow()
  local box = RoleScreen.PasswordBox()
  if box then RoleScreen.ShowPassword(box:isTextMasked()) end
end
function RoleScreen.ShowRename(name) RoleScreen.ShowQuestion('Rename', name) end
-- While the server has not answered a rename or a deletion, the roles stand as they were before
-- it: a second question, or an entry, asked about them then went by a name the answer could change
-- (a rename asked again named the row after the second name whatever the server took).
function RoleScreen.StillAsking()
  local asked = RoleScreen.Renaming and RoleScreen.Roles[RoleScreen.RenamingIndex]
  local name = asked and asked.Name or RoleScreen.Deleting
  if RoleScreen.Renaming or RoleScreen.Deleting then
    RoleScreen.Notice('Waiting for the answer about ' .. (name or 'the role'))
    return true
  end
end
function RoleScreen.Ask(kind)
  local role = RoleScreen.Roles[RoleScreen.Selected]
  if not role then RoleScreen.Notice('Choose a role first') return end
  if RoleScreen.StillAsking() then return end
  if RoleScreen.CreateShown then RoleScreen.OnCreateBack() end
  RoleScreen.Notice('')
  for other in pairs(RoleScreen.Questions) do RoleScreen.ShowQuestion(other, nil) end
  RoleScreen.ShowQuestion(kind, role.Name)
end
function RoleScreen.OnDelete() RoleScreen.Ask('Delete') end
function RoleScreen.OnPasswordKeyboard() UiKit.Keyboard('rs_delete_pwd') end
function RoleScreen.OnDeleteConfirm()
  local name = RoleScreen.DeleteShown
  local password = UiKit.EditText('rs_delete_pwd')
  if not name then return end
  if password == '' then RoleScreen.Notice('Type your password first') return end
  UiKit.HideKeyboard()
  RoleScreen.ShowDelete(nil)
  RoleScreen.Notice('Deleting ' .. name)
  RoleScreen.Deleting = name
  LoginMgr:DelRole(name, password)
end
function RoleScreen.OnDeleteBack()
  UiKit.HideKeyboard()
  RoleScreen.ShowDelete(nil)
end
function RoleScreen.OnRename() RoleScreen.Ask('Rename') end
function RoleScreen.OnNewNameKeyboard() UiKit.Keyboard('rs_rename_name') end
function RoleScreen.OnRenameConfirm()
  local name = RoleScreen.RenameShown
  local new = UiKit.TrimmedText('rs_rename_name')
  if not name then return end
  if new == '' then RoleScreen.Notice('Type a name first') return end
  -- A name travels in 16 bytes: a longer one (letters of two bytes or more) would arrive cut.
  if #new > RoleScreen.NameBytes then RoleScreen.Notice('The name ' .. new .. ' is too long') return end
  UiKit.HideKeyboard()
  RoleScreen.ShowRename(nil)
  RoleScreen.Notice('Renaming ' .. name .. ' to ' .. new)
  RoleScreen.Renaming, RoleScreen.RenamingIndex = new, RoleScreen.Selected
  LoginMgr:Rename(RoleScreen.Selected, new)
end
function RoleScreen.OnRenameBack()
  UiKit.HideKeyboard()
  RoleScreen.ShowRename(nil)
end
-- A tap on the scene that the interface left: a role's or a calling's figure is chosen.
function RoleScreen.OnSceneTap(x, y)
  if RoleScreen.Shown then LoginMgr:TouchClick(x, y) end
end
function RoleScreen.OnEnter()
  local role = RoleScreen.Roles[RoleScreen.Selected]
  if not role then RoleScreen.Notice('Choose a role first') return end
  if RoleScreen.StillAsking() then return end
  RoleScreen.Notice('Entering the world as ' .. role.Name)
  RoleScreen.Entering = role.Name
  LoginMgr:SelectRole(role.Name)
end
UiKit.On('OnLoginEvent', 'OnSelectRoleShow', function()
  -- A link lost took the question's answer with it.
  if LoginScreen.Reconnecting then RoleScreen.Renaming, RoleScreen.RenamingIndex, RoleScreen.Deleting = nil, nil, nil end
  LoginScreen.Reconnected()
  LoginScreen.Show(false)
  RoleScreen.Show(true, false)
  -- Back from the world by the game menu: the last entry is over.
  if RoleScreen.Entering then
    RoleScreen.Entering = nil
    RoleScreen.Notice('')
  end
  RoleScreen.Refresh()
end)
UiKit.On('OnLoginEvent', 'OnCreateRoleShow', function()
  LoginScreen.Show(false)
  RoleScreen.Show(true, true)
  RoleScreen.Refresh()
  RoleScreen.RefreshCreate()
end)
UiKit.On('OnLoginEvent', 'OnNewRoleSel', function() RoleScreen.RefreshCreate() end)
UiKit.On('OnLoginEvent', 'OnSelRole', function(node, role)
  local k = RoleScreen.Keep(role)
  if k then RoleScreen.Selected = k end
  RoleScreen.Refresh()
end)
UiKit.On('OnLoginEvent', 'OnRoleNodeCret', function(node, role)
  RoleScreen.Keep(role)
  RoleScreen.Refresh()
end)
UiKit.On('OnLoginEvent', 'CreateRoleRet', function(code)
  local name = RoleScreen.Creating or ''
  RoleScreen.Creating = nil
  if code == 1 then
    RoleScreen.Notice(name .. ' joins your roles')
    -- The new role goes straight into the world: an entry, whose notice a return to the list clears.
    RoleScreen.Entering = name
    UiKit.ClearEdit('rs_create_name')
  elseif code == 8 then
    RoleScreen.Notice('The name ' .. name .. ' cannot be used')
  elseif code == 9 then
    RoleScreen.Notice('No new role can be made here')
  else
    RoleScreen.Notice('The server refused the new role (' .. tostring(code) .. ')')
  end
end)
UiKit.On('OnLoginEvent', 'DelRoleRet', function(code)
  local name = RoleScreen.Deleting or ''
  RoleScreen.Deleting = nil
  if code == 1 then
    RoleScreen.Notice(name .. ' will leave your roles')
  elseif code == 9 then
    RoleScreen.Notice(name .. ' is leaving already')
  else
    RoleScreen.Notice('The server refused the deletion (' .. tostring(code) .. ')')
  end
end)
-- A rename the server refused (the new name taken, or the role gone) is answered by an error
-- message alone: the role keeps its name, and the notice says so.
UiKit.On('OnPlayerEvent', 'ErrorMessage', function()
  if not RoleScreen.Renaming then return end
  local role = RoleScreen.Roles[RoleScreen.RenamingIndex]
  RoleScreen.Notice('The name ' .. RoleScreen.Renaming .. ' was refused' ..
    (role and ': ' .. role.Name .. ' keeps its name' or ''))
  RoleScreen.Renaming, RoleScreen.RenamingIndex = nil, nil
end)
-- The list came again with the new name: the roles stand again. The event comes before the list
-- it came with is stored, so they stand from the list before, and the renamed role's row takes
-- the name the server took here.
UiKit.On('OnLoginEvent', 'OnRenameDone', function()
  local name, k = RoleScreen.Renaming, RoleScreen.RenamingIndex
  RoleScreen.Notice('Renamed to ' .. (name or ''))
  RoleScreen.Renaming, RoleScreen.RenamingIndex = nil, nil
  LoginMgr:PrepareSelRole()
  local role = k and RoleScreen.Roles[k]
  if role and name then
    role.Name = name
    RoleScreen.Refresh()
  end
end)
