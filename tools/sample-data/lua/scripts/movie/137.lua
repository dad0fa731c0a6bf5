-- Movie 137, the introduction film of the third calling: a new role's first entry plays it. A wide
-- camera glides over the meadow under one line of text; its end welcomes the role.
MovieEnv = MovieEnv or {}
function MovieEnv:Load137()
  local m = MovieMgr
  m:CreateScene(1)
  m:CreateCameraRole('Over')
  m:ChgRoleKeyFrame('Over', 0, 1, 2900, 2600, 520, 0, 0, 0, 'CurCamera:LockFocusPos(3200, 3200, 100, 0)', 1, '', '')
  m:ChgRoleKeyFrame('Over', 39, 1, 3300, 2700, 420, 0, 0, 0, '', 0, '', '')
  m:ChgRoleKeyFrame('Director', 0, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:SwitchCamera('Over')", 0, '', '')
  m:ChgRoleKeyFrame('Subtitle', 2, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ResetContent('A new archer comes to the meadow.')", 0, '', '')
  m:ChgRoleKeyFrame('Subtitle', 36, 1, 0, 0, 0, 0, 0, 0, 'CurMovieRole:ClearContent()', 0, '', '')
  m:ChgTotalFrames(40)
end
