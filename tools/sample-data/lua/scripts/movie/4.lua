-- Movie 4, the glade's welcome: a scene movie on the map the role stands on, loaded where the role
-- stands (its keyframes are relative to that place). A glow rises beside the role and a line shows
-- under the scene; the world, its characters and its camera stay, and the movie ends by itself,
-- calling out the glade's pilgrims.
MovieEnv = MovieEnv or {}
function MovieEnv:Load4()
  local m = MovieMgr
  MovieEnv.Seen4 = {}
  m:CreateScene(2)
  m:CreateEffectRole('Glow', 'sparkle')
  m:ChgRoleKeyFrame('Glow', 0, 1, 60, 0, 40, 0, 0, 0, '', 1, '', '')
  m:ChgRoleKeyFrame('Glow', 30, 1, 60, 0, 160, 0, 0, 0, '', 0, '', '')
  m:ChgRoleKeyFrame('Subtitle', 2, 1, 0, 0, 0, 0, 0, 0,
    "CurMovieRole:ResetContent('The glade opens before you.') MovieEnv.Seen4.Subtitle = MovieMgr:GetCurFrame()", 0, '', '')
  m:ChgRoleKeyFrame('Subtitle', 36, 1, 0, 0, 0, 0, 0, 0, 'CurMovieRole:ClearContent()', 0, '', '')
  m:ChgRoleKeyFrame('GlobalScript', 39, 1, 0, 0, 0, 0, 0, 0,
    "CurMovieRole:ExcScript(5, 'MovieEnv.Seen4.Last = MovieMgr:GetCurFrame() MainUI.CallPilgrims()')", 0, '', '')
  m:ChgTotalFrames(40)
end
