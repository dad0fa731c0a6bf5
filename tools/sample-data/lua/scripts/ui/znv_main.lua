-- UI main script of the sample data: the main screen notes that it was shown; input the UI
-- leaves reaches the game through Ctrl.
MainUI = MainUI or {}
function MainUI.HideLogo() end
function MainUI.Show() print('MainUI show') end
function MainUI.NotifyDeviceLost() end
function MainUI.Deactivate() end
function MainUI:GetViewUpPos() end
LoginUI = LoginUI or { KeyboardRequests = 0 }
function LoginUI.OnAccountKeyboard(args) LoginUI.KeyboardRequests = LoginUI.KeyboardRequests + 1 end
LoginMgr = LoginMgr or {}
if type(LoginMgr) == 'table' then function LoginMgr:ShowStartBackScence() end end
-- The world's touches go to local control: a press held walks toward the finger once
-- control calls it a hold, a tap picks what lies under it (a character becomes the target and
-- a foe outside a fight is followed and attacked), a drag turns the camera, the wheel zooms;
-- a skill aimed by the interface is cast at the next tap's point instead.
Ctrl = Ctrl or {}
Ctrl.AttackSkill = Ctrl.AttackSkill or 1
function Ctrl.InGame() return G_PlayerCtrl ~= nil and SGetLocalPlayer ~= nil and SGetLocalPlayer() ~= nil end
function Ctrl.TouchDown(x, y, id)
  Ctrl.Dragged = false
  Ctrl.Holding = nil
  Ctrl.Finger = { x = x, y = y }
  if Ctrl.InGame() then
    G_PlayerCtrl:LClickScreen(x, y, 1)
    Ctrl.AskFocus()
  end
end
-- The character in focus under the finger as it lands (control asks the aim point, the finger),
-- told to the interface; 0 for none.
function Ctrl.AskFocus()
  Ctrl.Focusing = true
  local id = G_PlayerCtrl:GetCurFocusNpcId()
  Ctrl.Focusing = nil
  Ctrl.FocusId = id
  if Ctrl.OnFocus then Ctrl.OnFocus(id) end
end
function Ctrl.TouchClick(x, y, id, handled)
  if not Ctrl.InGame() then
    if handled == 0 and not Ctrl.Dragged and RoleScreen and RoleScreen.OnSceneTap then RoleScreen.OnSceneTap(x, y) end
    Ctrl.Dragged = false
    Ctrl.Finger = nil
    return
  end
  -- The release ends a held walk. It picks under the finger as the press did, so a tap does not
  -- release there: on a character it would ask to talk a second time.
  if Ctrl.Holding then G_PlayerCtrl:LClickScreen(x, y, 0) end
  Ctrl.Holding = nil
  Ctrl.Finger = nil
  G_PlayerCtrl:LReleaseScreen(x, y)
  local aimed = handled == 0 and Ctrl.Aiming
  if aimed then Ctrl.Aiming = nil end
  if aimed and not Ctrl.Dragged then
    Ctrl.Cast = G_PlayerCtrl:ForceCastSkill(aimed, x, y)
  elseif handled == 0 and not Ctrl.Dragged then
    G_PlayerCtrl:EnablePick(1)
    G_PlayerCtrl:TouchClick(x, y)
  end
  Ctrl.Dragged = false
end
-- Control turns the view by logic angles (65536 a whole turn), the finger goes by pixels: at the
-- normal camera speed (50) a swipe over the whole screen turns the view half round, at the speed
-- chosen in the settings in step with it. Passed as they came, a swipe turned it by a degree or two.
function Ctrl.TurnPerPixel() return (MainUI and MainUI.Sensitivity or 50) * 3 / 5 end
function Ctrl.TouchMove(dx, dy, id)
  -- Only a press the world took turns the view: one a window took (a panel's title dragged) goes
  -- on to the world once the finger leaves the window, and turned the camera behind it.
  if not Ctrl.Finger then return end
  -- The finger in screen pixels, as the press gave it; the view turns by angles.
  Ctrl.Finger.x, Ctrl.Finger.y = Ctrl.Finger.x + dx, Ctrl.Finger.y + dy
  if (dx ~= 0 or dy ~= 0) and Ctrl.InGame() then
    Ctrl.Dragged = true
    local k = Ctrl.TurnPerPixel()
    G_PlayerCtrl:TouchMove(math.floor(dx * k + 0.5), math.floor(dy * k + 0.5))
  end
end
-- A skill the interface aims goes off at the point of the next tap on the world.
function Ctrl.AimSkill(id) Ctrl.Aiming = id end
-- The wheel zooms unless the interface under the pointer took it (UiKit.WheelLink); control gives
-- the close-up on the open maps only (map type 0): the glade, a map of a kind of its own, keeps its camera.
function Ctrl.Zoom(step)
  local taken = Ctrl.WheelTaken
  Ctrl.WheelTaken = nil
  if not taken and Ctrl.InGame() then G_PlayerCtrl:TouchScroll(step) end
end
function Ctrl.CameraBackworld(delta) Ctrl.Zoom(-1) end
function Ctrl.CameraForword(delta) Ctrl.Zoom(1) end
OnPlayerEvent = OnPlayerEvent or {}
-- Hold-to-move runs toward the finger where it rests now. Control asks only while a press is
-- held past its walk's start, or for the focus as a finger lands (which holds no walk).
function OnPlayerEvent.OnFetchScreenPos()
  if not Ctrl.Focusing then Ctrl.Holding = true end
  if Ctrl.Finger then return Ctrl.Finger.x, Ctrl.Finger.y end
end
function OnPlayerEvent.RayPickResult(kind, npc)
  local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
  if kind ~= 1 or not npc or not me or npc == me then return end
  if npc:GetType() == 0 then
    -- Another player is targeted as a player, by his player id (his character's); nothing when
    -- the world no longer holds his character.
    Ctrl.PlayerTargeted = G_PlayerCtrl:SetPlayerTarget(npc:GetID())
    if Ctrl.PlayerTargeted ~= 1 then return end
  else
    me:SetTargetNpc(npc)
  end
  if Ctrl.OnTarget then Ctrl.OnTarget(npc) end
  local map = SGetMapSet():GetClientMap()
  local combat = map and map:GetCombatMgr()
  -- A dialogue character hears it is talked to (its AI answers).
  if npc:GetType() == 2 then me:SendInterActEvent(npc, 1) end
  if npc:GetType() == 1 and npc:IsDead() == 0 and (not combat or combat:IsNull() ~= 0) then
    G_PlayerCtrl:FollowAttack(npc:GetID(), Ctrl.AttackSkill)
  end
end
-- The screens a player meets, over the client's own login manager.
if type(LoginMgr) == 'userdata' then dofile('./scripts/ui/znv_session.lua') end
