-- Movie 3, the session's cut-scene: each role notes in MovieEnv.Seen the frame it acted at.
MovieEnv = MovieEnv or {}
local function note(name) return 'MovieEnv.Seen.' .. name .. ' = MovieMgr:GetCurFrame()' end
-- A title card's course: it fades in over a second from frame `from`, and from frame `till` it
-- spreads over the whole screen as it fades out in 20 frames; 5 frames later it is back in its
-- place, unseen, for the next time it shows.
function MovieEnv.TitleCard(m, name, image, x, y, from, till)
  m:CreateImageRole(name, image)
  m:ChgRoleKeyFrame(name, from, 1, x, y, 0, 0, 0, 100, "CurMovieRole:ExcScript(0, 'CurMovieRole:ChgAlpha(100, 1000) " .. note(name) .. "')", 0, '', '')
  m:ChgRoleKeyFrame(name, till, 1, x, y, 0, 0, 100, 100, "CurMovieRole:ExcScript(1, 'CurMovieRole:FullScreen(1) " .. note(name .. 'Cover') .. "')", 1, '', '')
  m:ChgRoleKeyFrame(name, till + 20, 1, x, y, 0, 0, 0, 100, '', 0, '', '')
  m:ChgRoleKeyFrame(name, till + 25, 1, x, y, 0, 0, 0, 100, "CurMovieRole:ExcScript(1, 'CurMovieRole:FullScreen(0) " .. note(name .. 'Back') .. "')", 0, '', '')
end
-- The seal's life on the screen: shown again wherever the film finds it (its frame, or a seek that
-- brings its course back), each time noted.
function MovieEnv.SealLife(role)
  role:ForceVisible(1)
  MovieEnv.Seen.SealLife = MovieEnv.Seen.SealLife or {}
  table.insert(MovieEnv.Seen.SealLife, MovieMgr:GetCurFrame())
end
-- The seal turns into the logo where it stands: its picture changed at once at the film's frame.
function MovieEnv.SealTurns()
  local seal = tolua.cast(MovieMgr:FindRole('Seal'), 'SImageRole')
  MovieEnv.SealTurned = seal and seal:ChgAttr('ImageName', 'n_znv_logo')
  MovieEnv.Seen.SealTurn = MovieMgr:GetCurFrame()
end
-- A camera brought to the film's frame: its key frame applied again and its move seeked on by the
-- frames since (the camera role's interpolation).
function MovieEnv.CameraInStep(camera)
  local frame = MovieMgr:GetCurFrame()
  MovieMgr:SeekRole(camera, frame, 0)
  MovieEnv.Seen.InStep = frame
end
function MovieEnv:Load3()
  local m = MovieMgr
  MovieEnv.Seen = {}
  m:CreateScene(1)
  -- Two cameras: a wide one gliding along the path, then a near one on the pair.
  m:CreateCameraRole('Wide')
  m:ChgRoleKeyFrame('Wide', 0, 1, 3000, 2700, 420, 0, 0, 0, 'CurCamera:LockFocusPos(3250, 3250, 100, 0) ' .. note('Wide'), 1, '', '')
  m:ChgRoleKeyFrame('Wide', 49, 1, 3450, 2750, 360, 0, 0, 0, '', 0, '', '')
  m:CreateCameraRole('Near')
  -- (Its key frame's script runs again when the camera is seeked: the frame noted is its first run's.)
  m:ChgRoleKeyFrame('Near', 50, 1, 3150, 2780, 260, 0, 0, 0,
    'CurCamera:LockFocusPos(3270, 3230, 110, 0) MovieEnv.Seen.Near = MovieEnv.Seen.Near or MovieMgr:GetCurFrame()', 1, '', '')
  m:ChgRoleKeyFrame('Near', 99, 1, 3330, 2800, 260, 0, 0, 0, '', 0, '', '')
  m:ChgRoleKeyFrame('Director', 0, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:SwitchCamera('Wide') " .. note('Director'), 0, '', '')
  m:ChgRoleKeyFrame('Director', 50, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:SwitchCamera('Near') MovieEnv.Seen.Cut = 'Near'", 0, '', '')
  -- The role's double walks up the path; the Guide comes to meet it.
  m:CreateRefNpcRole('Hero', 0)
  m:ChgRoleKeyFrame('Hero', 0, 1, 3200, 3100, 0, 0, 0, 16383, "CurMovieRole:ExcScript(1, '" .. note('Hero') .. "')", 1, '', '')
  m:ChgRoleKeyFrame('Hero', 40, 1, 3240, 3220, 0, 0, 0, 16383, '', 0, '', '')
  m:CreateNormalNpcRole('Guide', 5)
  m:ChgRoleKeyFrame('Guide', 0, 1, 3400, 3260, 0, 0, 0, 32767, "CurMovieRole:ExcScript(1, '" .. note('Guide') .. "')", 1, '', '')
  m:ChgRoleKeyFrame('Guide', 40, 1, 3300, 3240, 0, 0, 0, 32767, '', 0, '', '')
  -- The brazier's sparkle rises between them.
  m:CreateEffectRole('Spark', 'sparkle')
  m:ChgRoleKeyFrame('Spark', 10, 1, 3270, 3230, 60, 0, 0, 0, '', 1, '', '')
  m:ChgRoleKeyFrame('Spark', 70, 1, 3270, 3230, 200, 0, 0, 0, '', 0, '', '')
  -- The meadow's music starts over with the film.
  m:CreateAudioRole('Music', 'meadow.ogg')
  m:ChgRoleKeyFrame('Music', 0, 1, 0, 0, 0, 0, 0, 0, 'CurMovieRole:SwitchSceneMusic(1, 1) ' .. note('Music'), 0, '', '')
  m:ChgRoleKeyFrame('Subtitle', 5, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ResetContent('The Guide comes down the meadow.') " .. note('Subtitle'), 0, '', '')
  m:ChgRoleKeyFrame('Subtitle', 95, 1, 0, 0, 0, 0, 0, 0, 'CurMovieRole:ClearContent()', 0, '', '')
  -- The logo as a title card in the top right corner, fading out after the question. The card's
  -- way back to its corner after the fade falls behind the curtain that closes on the last frames:
  -- this film takes it out.
  MovieEnv.TitleCard(m, 'Card', 'n_znv_logo', 1450, 150, 20, 70)
  MovieEnv.CardBackTaken = m:RmvRoleKeyFrame('Card', 95)
  -- An ember as a seal: from the lower left it sweeps up on a curve to the middle of the screen,
  -- growing to its full size, turns into the logo there, and is put away as the sparkle stops.
  m:CreateImageRole('Seal', 'ember_dot')
  m:ChgRoleKeyFrame('Seal', 20, 1, 200, 800, 0, 0, 100, 50, "CurMovieRole:ExcScript(0, 'MovieEnv.SealLife(CurMovieRole)')", 4, '', '')
  m:ChgRoleKeyFrame('Seal', 40, 1, 800, 450, 0, 0, 100, 100, '', 0, '', '')
  m:ChgRoleKeyFrame('Seal', 85, 1, 800, 450, 0, 0, 100, 100, "CurMovieRole:ExcScript(0, 'CurMovieRole:ForceVisible(0) " .. note('SealAway') .. "')", 0, '', '')
  -- A script step of its own: the scene's time at its normal pace.
  m:CreateScriptRole('Pace')
  m:ChgRoleKeyFrame('Pace', 30, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:ChgSceneTimeScale(1000) " .. note('Pace') .. "')", 0, '', '')
  -- The wide glide up the path is blurred, sharp again before the cut to the near camera.
  m:CreateScriptRole('Lens')
  m:ChgRoleKeyFrame('Lens', 10, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:Blur(1) " .. note('Blur') .. "')", 0, '', '')
  m:ChgRoleKeyFrame('Lens', 45, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:Blur(0) " .. note('Sharp') .. "')", 0, '', '')
  -- The Guide asks the player; the film waits for the answer. The last frame notes its end.
  m:ChgRoleKeyFrame('GlobalScript', 60, 1, 0, 0, 0, 0, 0, 0,
    "CurMovieRole:ExcScript(2, 'CurMovieRole:WaitInput() SGetLocalPlayer():GetPlayerDlgMovie():PlayMovieDialog(1)')", 0, '', '')
  -- Once the question is answered the ground shakes as the Guide turns to go, a sparkle rises over
  -- the middle of the screen until he is gone, and a curtain closes on the last frames (the film's
  -- end draws it back on the world).
  m:CreateScriptRole('Stage')
  m:ChgRoleKeyFrame('Stage', 45, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'MovieEnv.SealTurns()')", 0, '', '')
  -- The near camera's glide went on in the engine while the film waited at the question: on the
  -- frame after it the camera is seeked back to where the film stands, and glides on with it.
  m:ChgRoleKeyFrame('Stage', 61, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'MovieEnv.CameraInStep(\"Near\")')", 0, '', '')
  m:ChgRoleKeyFrame('Stage', 65, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:ShakeScreen(700, 300, 50, 100) " .. note('Shake') .. "')", 0, '', '')
  m:ChgRoleKeyFrame('Stage', 70, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:PlayUiEF(\"sparkle\", 500, 400, 0) " .. note('UiEffect') .. "')", 0, '', '')
  m:ChgRoleKeyFrame('Stage', 85, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:StopUiEF(\"sparkle\") " .. note('UiEffectStop') .. "')", 0, '', '')
  m:ChgRoleKeyFrame('Stage', 90, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, 'CurMovieRole:Fadin(300) " .. note('Curtain') .. "')", 0, '', '')
  m:ChgRoleKeyFrame('GlobalScript', 99, 1, 0, 0, 0, 0, 0, 0, "CurMovieRole:ExcScript(5, '" .. note('Last') .. "')", 0, '', '')
  m:ChgTotalFrames(100)
end
