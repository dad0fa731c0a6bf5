-- The plates over the characters' heads, one per scene node, by the characters' head events.
HeadInfo = HeadInfo or { Plates = {}, Shown = {} }
HeadInfo.NamesDrawn = HeadInfo.NamesDrawn or {}
-- Placement 3: centred over the head, its foot at the anchor.
HeadInfo.Placement = 3
function HeadInfo.Node(npc)
  local rp = npc and npc:GetRepresent()
  return rp and rp:GetNodeId() or -1
end
function HeadInfo.Plate(npc)
  local node = HeadInfo.Node(npc)
  if node < 0 then return nil end
  local plate = HeadInfo.Plates[node]
  if not plate then
    local prefix = 'hi' .. node .. '_'
    local root = ZGUI.WindowManager:getSingleton():loadWindowLayout('head_info.layout', prefix)
    if not root then return nil end
    plate = { node = node, root = root, prefix = prefix, id = npc:GetID() }
    HeadInfo.Plates[node] = plate
  end
  return plate
end
-- The plate holds only the rows it shows: as wide as its name (and never narrower than a short
-- life bar), so that plates of characters side by side do not cover each other; without a name
-- (a fighter's: the target frame names the foe) only the life bar row.
HeadInfo.MinWidth, HeadInfo.NameSize = 64, 14
-- Nor wider than this: a long name is cut at the plate's edge.
HeadInfo.MaxWidth = 240
-- A plate's width for a line in its name label: the label's insets and room for the layout to set
-- the whole line.
function HeadInfo.LineWidth(label, text, size)
  local font = label and label:getFont()
  local extent = font and font:getAnsiTextExtent(text, size, 0) or 10 * #text
  return math.ceil(extent) + 16
end
function HeadInfo.Fit(plate)
  local named = (plate.name or '') ~= ''
  local height = named and 44 or 15
  local want = named and HeadInfo.LineWidth(UiKit.Win(plate.prefix .. 'hi_name'), plate.name, HeadInfo.NameSize) or 0
  local fitted = ZGUI.Rect(0, 0, want, height):constrainSize(ZGUI.Size(HeadInfo.MaxWidth, height),
    ZGUI.Size(HeadInfo.MinWidth, height))
  local width = fitted:getWidth()
  plate.root:setArea(ZGUI.URect(ZGUI.UDim(0, 0), ZGUI.UDim(0, 0), ZGUI.UDim(0, width), ZGUI.UDim(0, height)))
  local bar = UiKit.Win(plate.prefix .. 'hi_life')
  if bar then
    -- The bar runs across the plate 6 pixels in from either side, 9 pixels high, under the name.
    local top = named and 31 or 3
    local area = ZGUI.URect(ZGUI.UVector2(ZGUI.UDim(0, 6), ZGUI.UDim(0, top)), ZGUI.UVector2(ZGUI.UDim(1, -6), ZGUI.UDim(0, top)))
    area:setHeight(0, 9)
    bar:setArea(area)
  end
  -- The areas as the windows read them back: the plate may go with its character before a look.
  HeadInfo.LastFit = { Prefix = plate.prefix, Width = width, Named = named, Want = want,
    Area = plate.root:getProperty('UnifiedAreaRect'), BarArea = bar and bar:getProperty('UnifiedAreaRect') }
  UiKit.SetText(plate.prefix .. 'hi_name', plate.name or '', HeadInfo.NameSize, 'E8E8E8', 'center')
  return named or (bar ~= nil and bar:isVisible())
end
-- The plate's windows recorded again into its texture; a plate with nothing to show is not drawn.
function HeadInfo.Render(plate)
  if not plate.shown or not ZGUI then return end
  local board = ZGUI.SBillBoard:Instance()
  if not HeadInfo.Fit(plate) then
    if plate.drawn then board:DestorySceneNode(plate.node) end
    plate.drawn = false
    return
  end
  -- The plate as large as its windows at the interface's scale.
  local size = plate.root:getPixelSize()
  board:UpdateSceneNode(plate.node, plate.root, HeadInfo.Placement, 0,
    math.floor(size.width + 0.5), math.floor(size.height + 0.5))
  plate.drawn = true
  -- The names the plates have shown over the heads.
  if (plate.name or '') ~= '' then HeadInfo.NamesDrawn[plate.name] = true end
end
function HeadInfo.SetName(plate, name)
  plate.name = name
end
UiKit.On('OnRepresentEvent', 'ShowHeadInfo', function(npc)
  local plate = HeadInfo.Plate(npc)
  if not plate then return end
  plate.shown = true
  HeadInfo.Shown[npc:GetName()] = plate.node
  HeadInfo.Render(plate)
end)
UiKit.On('OnRepresentEvent', 'UpdateNameInfo', function(npc)
  local plate = HeadInfo.Plate(npc)
  if not plate then return end
  HeadInfo.SetName(plate, npc:GetName())
  HeadInfo.Named = (HeadInfo.Named or 0) + 1
  HeadInfo.Render(plate)
end)
UiKit.On('OnRepresentEvent', 'HideNameInfo', function(npc)
  local plate = HeadInfo.Plate(npc)
  if not plate then return end
  HeadInfo.NamesHidden = (HeadInfo.NamesHidden or 0) + 1
  HeadInfo.SetName(plate, '')
  HeadInfo.Render(plate)
end)
-- A fighter's life changed: its bar shows the share of life left.
UiKit.On('OnRepresentEvent', 'UpdateBloodInfo', function(npc, unitId)
  local plate = HeadInfo.Plate(npc)
  if not plate then return end
  local bar = UiKit.Win(plate.prefix .. 'hi_life')
  if not bar then return end
  local unit = npc:GetCurCombatUnit()
  local top = unit and unit:GetOrgLifeUplimit() or 0
  local share = top > 0 and math.max(0, math.min(1, unit:GetCurLife() / top)) or 1
  bar:setProperty('CurrentProgress', tostring(share))
  bar:setVisible(true)
  HeadInfo.Bloods = (HeadInfo.Bloods or 0) + 1
  HeadInfo.Render(plate)
end)
-- Out of a fight the bar goes; a fighter keeps it through the fight, where its name gave way.
UiKit.On('OnRepresentEvent', 'HeadUnSensitive', function(npc)
  if npc:GetCurCombatUnit() then return end
  local plate = HeadInfo.Plate(npc)
  local bar = plate and UiKit.Win(plate.prefix .. 'hi_life')
  if not bar or not bar:isVisible() then return end
  bar:setVisible(false)
  HeadInfo.Render(plate)
end)
-- Hidden or removed: the engine's plate goes; the windows wait for the character's next show.
function HeadInfo.Drop(npc)
  local node = HeadInfo.Node(npc)
  local plate = HeadInfo.Plates[node]
  if not plate or not plate.shown then return end
  plate.shown = false
  -- Without the interface its billboards went with it.
  if not ZGUI or not plate.drawn then return end
  plate.drawn = false
  ZGUI.SBillBoard:Instance():DestorySceneNode(node)
end
UiKit.On('OnRepresentEvent', 'HideHeadInfo', HeadInfo.Drop)
-- Removed (the character left the world, or its model was made anew on another node): its plate's
-- windows go as well. Nodes are not used again, so a plate kept for its node would only wait, and
-- every entry into the world would leave one more behind.
function HeadInfo.Remove(npc)
  local node = HeadInfo.Node(npc)
  HeadInfo.Drop(npc)
  local plate = HeadInfo.Plates[node]
  if not plate then return end
  HeadInfo.Plates[node] = nil
  HeadInfo.Removed = (HeadInfo.Removed or 0) + 1
  if not ZGUI then return end
  ZGUI.SBillBoard:Instance():DestorySceneNode(node)
  ZGUI.WindowManager:getSingleton():destroyWindow(plate.root)
end
UiKit.On('OnRepresentEvent', 'RmvHeadInfo', HeadInfo.Remove)
-- A blow of the role's side names itself over the foe the role targets: an attack billboard that
-- rises and fades by itself (motion kind 1), drawn once from a plate of its own, copied from the
-- first plate shown (the layout is read once per character, not again for the blows).
HeadInfo.Hits, HeadInfo.HitSize = 0, 16
function HeadInfo.ShowHit(npc, text)
  local node = HeadInfo.Node(npc)
  if node < 0 or not ZGUI then return end
  if not HeadInfo.HitRoot then
    local plate = HeadInfo.Plate(npc)
    if not plate then return end
    HeadInfo.HitRoot = ZGUI.WindowManager:getSingleton():copyWindowWithChild(plate.root, 'hit_')
    HeadInfo.HitPrefix = 'hit_' .. plate.prefix
    -- The copy took the plate's state along: a blow shows no life bar.
    UiKit.Show(HeadInfo.HitPrefix .. 'hi_life', false)
  end
  local root = HeadInfo.HitRoot
  if not root then return end
  local name = HeadInfo.HitPrefix .. 'hi_name'
  local width = HeadInfo.LineWidth(UiKit.Win(name), text, HeadInfo.HitSize)
  local area = ZGUI.URect()
  area:setSize(0, width, 0, 30)
  root:setArea(area)
  UiKit.SetText(name, text, HeadInfo.HitSize, 'F5D96F', 'center')
  local size = root:getPixelSize()
  ZGUI.SBillBoard:Instance():CreateSceneNodeInteractive(node, root, 1, math.floor(size.width + 0.5),
    math.floor(size.height + 0.5))
  HeadInfo.Hits = HeadInfo.Hits + 1
end
UiKit.On('OnCombatEvent', 'OnSkillOut', function(pos, npc)
  local map = SGetMapSet():GetClientMap()
  local combat = map and map:GetCombatMgr()
  local pick = MainUI and MainUI.FoePick
  if not combat or not pick or combat:GetCombatUnitNpc(combat:GetSelfSide(), pos) ~= npc then return end
  HeadInfo.ShowHit(combat:GetCombatUnitNpc(pick.Side, pick.Pos), 'Strike!')
end)
