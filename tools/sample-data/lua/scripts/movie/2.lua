-- Movie 2, the login's backdrop: the meadow, the view, the marks where the roles stand and the
-- figures of the callings a new role chooses from.
MovieEnv = MovieEnv or {}
function MovieEnv:Load2()
  local m = MovieMgr
  m:CreateScene(1)
  m:CreateCameraRole('LoginView')
  m:ChgRoleKeyFrame('LoginView', 0, 1, 3200, 2750, 230, 0, 0, 0, 'CurCamera:LockFocusPos(3200, 3200, 110, 0)', 0, '', '')
  m:ChgRoleKeyFrame('Director', 0, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:SwitchCamera('LoginView')", 0, '', '')
  -- The marks stand in a row across the view, right of the role list, each figure with the lamp
  -- on its arm clear of the next (marks nearer in line with the view stood figures in each other).
  local marks = { { 3140, 3200 }, { 3026, 3200 }, { 2912, 3200 } }
  for i, at in ipairs(marks) do
    local name = 'RoleStand' .. (i - 1)
    m:CreateNormalNpcRole(name, 1)
    -- Placed again at frame 4, once the character has its unit.
    for _, frame in ipairs({ 0, 4 }) do
      m:ChgRoleKeyFrame(name, frame, 0, at[1], at[2], 1, 0, 0, 49151, '', 0, '', '')
    end
  end
  -- The role creation's callings: new roles 3 to 5 stand in a row behind the marks while none is
  -- chosen, new role k alone in front once calling k is (the login scene shows and hides them).
  for i = 0, 5 do
    local name = 'NewRole' .. i
    local x, y = 3290 - 75 * (i % 3), 3350
    if i < 3 then x, y = 3200, 3150 end
    m:CreateNormalNpcRole(name, 1 + 2 * (i % 3))
    for _, frame in ipairs({ 0, 4 }) do
      m:ChgRoleKeyFrame(name, frame, 0, x, y, 1, 0, 0, 49151, '', 0, '', '')
    end
  end
  m:ChgRoleKeyFrame('GlobalScript', 5, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(2, 'CurMovieRole:WaitInput()')", 0, '', '')
  m:ChgTotalFrames(20)
end
