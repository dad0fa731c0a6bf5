-- A gained level is told in a banner below the role's panel: it unrolls from its left end to its
-- width, rises steadily for a moment, then fades away and waits, hidden, at its place for the next.
LevelBanner = LevelBanner or { Shown = 0, Unrolled = 0, Risen = 0, Faded = 0 }
local EventAlphaFadingFinished, EventAutoMovingFinished, EventAutoResizeFinished = 133, 135, 137
-- The fade's speed gives at least a hundredth of alpha in a frame of a 250th of a second: a slower
-- one would make no progress in the fast frames of an idle screen.
LevelBanner.RiseTime, LevelBanner.Rise, LevelBanner.FadeSpeed, LevelBanner.UnrollSpeed = 1.5, 30, 2.5, 800

function LevelBanner.Win() return UiKit.Win('mu_level_banner') end

-- Where the layout put it, and the banner's own steps, noted once.
function LevelBanner.Attach(w)
  if LevelBanner.Home then return end
  -- Numbers, not the area's own values, which move with the banner.
  local a = w:getArea()
  LevelBanner.Home = { x = { a.min.x.scale, a.min.x.offset }, y = { a.min.y.scale, a.min.y.offset },
    w = { a.max.x.scale - a.min.x.scale, a.max.x.offset - a.min.x.offset } }
  w:subscribeEvent(EventAutoResizeFinished, function()
    LevelBanner.Unrolled = LevelBanner.Unrolled + 1
    local y = LevelBanner.Home.y
    w:setConstantMove(true)
    w:setAutoMovingTime(LevelBanner.RiseTime)
    w:startAutoYMoving(y[1], y[2] - LevelBanner.Rise, 0, false)
  end)
  w:subscribeEvent(EventAutoMovingFinished, function()
    LevelBanner.Risen = LevelBanner.Risen + 1
    w:startAlphaFading(0, LevelBanner.FadeSpeed)
  end)
  w:subscribeEvent(EventAlphaFadingFinished, function()
    if w:getAlpha() > 0 then return end
    LevelBanner.Faded = LevelBanner.Faded + 1
    LevelBanner.Rest(w)
  end)
end

-- Hidden at its place, whole and opaque, nothing under way.
function LevelBanner.Rest(w)
  w:cancelAutoResize()
  w:cancelAutoMoving()
  w:stopAlphaFading()
  w:setVisible(false)
  w:setAlpha(1)
  local h = LevelBanner.Home
  w:setPosition(h.x[1], h.x[2], h.y[1], h.y[2])
  w:setWidth(h.w[1], h.w[2])
end

function LevelBanner.Show(level)
  local w = LevelBanner.Win()
  if not w then return end
  LevelBanner.Attach(w)
  -- A level gained while the last banner still shows starts it again.
  LevelBanner.Rest(w)
  UiKit.SetText('mu_level_banner_text', 'Level ' .. tostring(level or '') .. '!', 16, 'E0B030', 'center')
  w:setWidth(0, 0)
  w:setVisible(true)
  w:moveToFront()
  w:startXAutoResize(LevelBanner.Home.w[1], LevelBanner.Home.w[2], LevelBanner.UnrollSpeed)
  LevelBanner.Shown = LevelBanner.Shown + 1
  LevelBanner.Level = level
end

if not LevelBanner.Hooked then
  LevelBanner.Hooked = true
  local levelUp = OnPlayerEvent and OnPlayerEvent.LevelUp
  UiKit.On('OnPlayerEvent', 'LevelUp', function(...)
    if levelUp then levelUp(...) end
    local me = SGetLocalPlayer and SGetLocalPlayer()
    LevelBanner.Show(me and me:GetLevel())
  end)
end
