-- The role screens: the roles of the account, the one chosen, a new role's name.
RoleScreen = RoleScreen or { Roles = {}, Selected = 0 }
function RoleScreen.Show(on, creating)
  UiKit.Show('rs_root', on)
  UiKit.Show('rs_create', on and creating)
end
function RoleScreen.Refresh()
  local total = LoginMgr:GetTotalRoleCnt()
  for i = 1, 3 do
    local role = RoleScreen.Roles[i - 1]
    UiKit.Show('rs_role' .. i, i <= total)
    UiKit.Show('rs_role' .. i .. '_text', i <= total)
    UiKit.Show('rs_role' .. i .. '_mark', i <= total and RoleScreen.Selected == i - 1)
    if role then UiKit.SetText('rs_role' .. i .. '_text', role.Name .. '   Lv ' .. role.Level) end
  end
end
-- The login scene names each role it shows or selects.
function RoleScreen.Keep(role)
  if role and role.RoleName ~= '' then
    RoleScreen.Roles[role.nIdx] = { Name = role.RoleName, Level = role.Level, Prof = role.Prof }
    return role.nIdx
  end
end
for i = 1, 3 do
  RoleScreen['OnRole' .. i] = function()
    RoleScreen.Selected = i - 1
    LoginMgr:ShowRole(i - 1)
    RoleScreen.Refresh()
  end
end
function RoleScreen.OnNewRole() RoleScreen.Show(true, true) end
function RoleScreen.OnNameKeyboard() UiKit.Keyboard('rs_create_name') end
function RoleScreen.OnCreate()
  local name = UiKit.EditText('rs_create_name')
  if name == '' then return end
  UiKit.HideKeyboard()
  UiKit.SetText('rs_notice', 'Creating ' .. name, 14, 'E0B030')
  LoginMgr:CreateRole(name)
end
function RoleScreen.OnEnter()
  local role = RoleScreen.Roles[RoleScreen.Selected]
  if not role then UiKit.SetText('rs_notice', 'Choose a role first', 14, 'E0B030') return end
  UiKit.SetText('rs_notice', 'Entering the world as ' .. role.Name, 14, 'E0B030')
  RoleScreen.Entering = role.Name
  LoginMgr:SelectRole(role.Name)
end
UiKit.On('OnLoginEvent', 'OnSelectRoleShow', function()
  LoginScreen.Reconnected()
  LoginScreen.Show(false)
  RoleScreen.Show(true, false)
  RoleScreen.Refresh()
end)
UiKit.On('OnLoginEvent', 'OnCreateRoleShow', function()
  LoginScreen.Show(false)
  RoleScreen.Show(true, true)
  RoleScreen.Refresh()
end)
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
  UiKit.SetText('rs_notice', 'Creation answer ' .. tostring(code), 14, 'E0B030')
end)
