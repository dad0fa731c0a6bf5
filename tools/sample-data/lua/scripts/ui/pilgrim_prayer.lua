-- A pilgrim of the glade kneels to pray once its welcome has called the pilgrims out: his prayer
-- is kept looping at its control point (its bow repeated) for three bows, then let go, and he
-- rises and stands. The prayer's own lines tell each bow and the rising.
MainUI = MainUI or {}
MainUI.PrayerBows = 3
local EventTimer, PrayerTimer = 132, 43
local function pilgrim(id)
  local map = SGetMapSet():GetClientMap()
  if not map then return nil end
  map:RestartIterNpc()
  for _ = 1, 256 do
    local npc = map:IterNpc('Pilgrim')
    if not npc or not id or npc:GetID() == id then return npc end
  end
end
-- The prayer's sounds (rows of the audio table): while he prays a hymn takes the glade's music
-- and the map sounds a chant at the role until he is let go; as he rises the hymn fades and the
-- glade's own air comes back a moment later. Each step is noted in the prayer's Sounds.
MainUI.HymnAudio, MainUI.ChantAudio, MainUI.AirBackMs = 9, 10, 1500
local function sound(p, what) p.Sounds = (p.Sounds and p.Sounds .. ' ' or '') .. what end
-- Tried every half second once the pilgrims are out, until the film has let go of the scene.
function MainUI.StartPrayer()
  if MainUI.Prayer then return true end
  if not MainUI.Pilgrims or MovieMgr:IsProcess() ~= 0 then return false end
  local npc = pilgrim(nil)
  if not npc then return false end
  MainUI.Prayer = { Id = npc:GetID(), Name = npc:GetName(), Bows = 0 }
  npc:ClientNormalAct('pray', 1, 0, 0, 0)
  npc:EnableActLooping(1)
  G_PlayerCtrl:SwitchMapAudio(MainUI.HymnAudio)
  sound(MainUI.Prayer, 'hymn')
  local map = SGetMapSet():GetClientMap()
  if map then
    map:PlayAudio(MainUI.ChantAudio, 1)
    sound(MainUI.Prayer, 'chant')
  end
  return true
end
function MainUI.PrayerClock(on)
  local root = UiKit.Win('mu_root')
  if not root then return end
  if on then
    if not MainUI.PrayerHeard then
      MainUI.PrayerHeard = true
      root:subscribeEvent(EventTimer, function(args)
        local t = tolua.cast(args, 'const ZGUI::TimerEventArgs')
        if t and t.id == PrayerTimer and MainUI.StartPrayer() then MainUI.PrayerClock(false) end
      end)
    end
    root:setTimer(PrayerTimer, 0.5)
  else
    root:removeTimer(PrayerTimer)
  end
end
function MainUI.OnPrayerBeat()
  local p = MainUI.Prayer
  if not p or p.Done then return end
  p.Bows = p.Bows + 1
  if p.Bows == MainUI.PrayerBows then
    local npc = pilgrim(p.Id)
    if npc then npc:EnableActLooping(0) end
    p.LetGo = p.Bows
    local map = SGetMapSet():GetClientMap()
    if map then
      map:StopAudio(MainUI.ChantAudio)
      sound(p, 'chant-off')
    end
  end
end
function MainUI.OnPrayerDone()
  local p = MainUI.Prayer
  if not p or p.Done then return end
  p.Done = p.Bows
  G_PlayerCtrl:StopAudio(MainUI.HymnAudio)
  G_PlayerCtrl:DlySwitchMapAudio('', 1, MainUI.AirBackMs)
  sound(p, 'hymn-off air')
  local npc = pilgrim(p.Id)
  if npc then
    npc:ClientNormalAct('stand', -1, 0, 0, 0)
    -- Then he walks to the nearest shrine of the glade (a place of style 0 on its map).
    npc:GetAICtrl():RunAroundNearestTrap(MainUI.ShrineReach)
  end
end
-- The shrine's trap row of the glade, and how near a pilgrim looks for it.
MainUI.ShrineTrap, MainUI.ShrineReach = 2, 600
-- The one who prayed, no longer running (doing 2), within the shrine's radius.
function MainUI.PrayedAtShrine()
  local p = MainUI.Prayer
  local npc = p and pilgrim(p.Id)
  local map = SGetMapSet():GetClientMap()
  if not npc or not map or npc:GetDoing() == 2 then return false end
  local id, mapSet = map:GetTemplateID(), SGetMapSet()
  local dx = npc:GetPos().x - mapSet:GetTrapPosX(id, MainUI.ShrineTrap)
  local dy = npc:GetPos().y - mapSet:GetTrapPosY(id, MainUI.ShrineTrap)
  local r = 60
  p.AtShrine = dx * dx + dy * dy <= r * r
  return p.AtShrine
end
-- The welcome calls the pilgrims out at its last frame; the prayer waits for the film to let go.
local called = MainUI.CallPilgrims
function MainUI.CallPilgrims()
  called()
  if MainUI.Pilgrims and not MainUI.Prayer then MainUI.PrayerClock(true) end
end
