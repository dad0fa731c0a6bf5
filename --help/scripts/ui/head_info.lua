-- The plates over the characters' heads, one per scene node, by the characters' head events.
HeadInfo = HeadInfo or { Plates = {}, Shown = {} }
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
    plate = { node = node, root = root, prefix = prefix }
    HeadInfo.Plates[node] = plate
  end
  return plate
end
-- The plate holds only the rows it shows: as wide as its name (and never narrower than a short
-- life bar), so that plates of characters side by side do not cover each other; without a name
-- (a fighter's: the target frame names the foe) only the life bar row.
HeadInfo.MinWidth, HeadInfo.NameSize = 64, 14
function HeadInfo.Fit(plate)
  local named = (plate.name or '') ~= ''
  local width = HeadInfo.MinWidth
  if named then
    local label = UiKit.Win(plate.prefix .. 'hi_name')
    local font = label and label:getFont()
    local text = font and font:getAnsiTextExtent(plate.name, HeadInfo.NameSize, 0) or 10 * #plate.name
    -- The label's insets and room for the layout to set the whole line.
    width = math.max(width, math.ceil(text) + 16)
  end
  plate.root:setProperty('UnifiedAreaRect', string.format('{{0,0},{0,0},{0,%d},{0,%d}}', width, named and 44 or 15))
  local bar = UiKit.Win(plate.prefix .. 'hi_life')
  if bar then
    bar:setProperty('UnifiedAreaRect', named and '{{0,6},{0,31},{1,-6},{0,40}}' or '{{0,6},{0,3},{1,-6},{0,12}}')
  end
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
UiKit.On('OnRepresentEvent', 'RmvHeadInfo', HeadInfo.Drop)
