-- Speech bubbles: a line said nearby floats over its speaker's head (the chat's local room), and a
-- character's own speech over its head, each in a bubble of the character's scene node beside its
-- plate, until it has shown for a few seconds or the character's speech is hidden.
Bubbles = Bubbles or { Shown = {}, Live = {}, Made = 0 }
Bubbles.Size, Bubbles.Seconds, Bubbles.Margin = 13, 5, 8
local EventTimer = 132
function Bubbles.Node(npc)
  local rp = npc and npc:GetRepresent()
  return rp and rp:GetNodeId() or -1
end
-- A bubble's windows, one tree per scene node, read once from its layout.
function Bubbles.Tree(node)
  local live = Bubbles.Live[node]
  if live then return live end
  local prefix = 'sb' .. node .. '_'
  local root = ZGUI.WindowManager:getSingleton():loadWindowLayout('speech_bubble.layout', prefix)
  if not root then return nil end
  live = { root = root, prefix = prefix }
  Bubbles.Live[node] = live
  return live
end
-- The words wrap at the bubble's widest, measured in the label's font as the plates measure their
-- names; the bubble takes the size of its lines, with a margin around them.
Bubbles.Widest, Bubbles.LineHeight = 200, 22
function Bubbles.Lines(font, text)
  local measure = function(t) return font and font:getAnsiTextExtent(t, Bubbles.Size, 0) or 9 * #t end
  local room = Bubbles.Widest - 2 * Bubbles.Margin
  local lines, line, widest = {}, '', 0
  for word in string.gmatch(text, '%S+') do
    local longer = line == '' and word or line .. ' ' .. word
    if line ~= '' and measure(longer) > room then
      lines[#lines + 1] = line
      widest = math.max(widest, measure(line))
      line = word
    else
      line = longer
    end
  end
  lines[#lines + 1] = line
  widest = math.max(widest, measure(line))
  return lines, math.ceil(widest)
end
-- A line said nearby opens to the right of its speaker's head; a character's own speech to the
-- left, toward the middle of the screen, where the role stands: beside the Guide's head at the
-- right, a bubble opened rightward went under the task tracker, which stands at head height.
Bubbles.Placement, Bubbles.SpeechPlacement = 2, 1
function Bubbles.Say(npc, text, placement)
  placement = placement or Bubbles.Placement
  local node = Bubbles.Node(npc)
  if node < 0 or not ZGUI or not text or text == '' then return end
  local live = Bubbles.Tree(node)
  if not live then return end
  local name = live.prefix .. 'sb_text'
  local label = UiKit.Win(name)
  if not label then return end
  local lines, widest = Bubbles.Lines(label:getFont(), text)
  local width = widest + 2 * Bubbles.Margin + 8
  local height = Bubbles.LineHeight * #lines + 2 * Bubbles.Margin
  live.root:setProperty('UnifiedAreaRect', string.format('{{0,0},{0,0},{0,%d},{0,%d}}', width, height))
  label:setProperty('UnifiedAreaRect', string.format('{{0,%d},{0,%d},{1,%d},{1,%d}}', Bubbles.Margin, Bubbles.Margin - 2,
    -Bubbles.Margin, 2 - Bubbles.Margin))
  -- The lines are the ones measured above: the layout is set wider than any, so it breaks none.
  label:setProperty('LayoutText', '<Layout w=4096 cfl=true><Seg tha=left fs=' .. Bubbles.Size ..
    '><E t=text cn=202020>' .. UiKit.Plain(table.concat(lines, '\n')) .. '</E></Seg></Layout>')
  local board = ZGUI.SBillBoard:Instance()
  local made = board:GetCreatedCount()
  -- A node's bubble keeps the side it was made with: a new side needs a new bubble.
  if live.placement and live.placement ~= placement then Bubbles.Drop(node) end
  live.placement = placement
  board:UpdateBubble(node, live.root, placement)
  live.ticks, live.shown = 0, true
  Bubbles.Made = Bubbles.Made + 1
  -- Whether the engine took the bubble (a new one counts as made).
  Bubbles.Shown[npc:GetName()] = { Text = text, Node = node, Lines = #lines, Width = width,
    Engine = board:GetCreatedCount() - made, Placement = placement }
  Bubbles.Clock(true)
end
-- The engine drops a node's bubble by walking the node's billboards in the order they were made,
-- and a plate it meets before the bubble goes with it: the speaker's plate is made anew.
function Bubbles.Drop(node)
  local board = ZGUI.SBillBoard:Instance()
  board:DestoryBubble(node)
  local plate = HeadInfo and HeadInfo.Plates[node]
  if not plate or not plate.drawn then return end
  board:DestorySceneNode(node)
  plate.drawn = false
  HeadInfo.Render(plate)
  Bubbles.PlatesMade = (Bubbles.PlatesMade or 0) + (plate.drawn and 1 or 0)
end
function Bubbles.Hide(npc)
  local node = Bubbles.Node(npc)
  local live = Bubbles.Live[node]
  if not live or not live.shown then return end
  live.shown = false
  Bubbles.Gone = (Bubbles.Gone or 0) + 1
  if ZGUI then Bubbles.Drop(node) end
end
-- One clock for all bubbles: a tick a second on the interface's root while any shows.
function Bubbles.Clock(on)
  local root = UiKit.Win('mu_root')
  if not root or Bubbles.Ticking == on then return end
  Bubbles.Ticking = on
  if on then
    if not Bubbles.Heard then
      root:subscribeEvent(EventTimer, function(args)
        local t = tolua.cast(args, 'const ZGUI::TimerEventArgs')
        if t and t.id == 41 then Bubbles.Tick() end
      end)
      Bubbles.Heard = true
    end
    root:setTimer(41, 1)
  else
    root:removeTimer(41)
  end
end
function Bubbles.Tick()
  local any = false
  for node, live in pairs(Bubbles.Live) do
    if live.shown then
      live.ticks = live.ticks + 1
      if live.ticks >= Bubbles.Seconds then
        live.shown = false
        Bubbles.Gone = (Bubbles.Gone or 0) + 1
        Bubbles.Drop(node)
      else
        any = true
      end
    end
  end
  if not any then Bubbles.Clock(false) end
end
UiKit.On('OnChatEvent', 'ShowLocalMsg', function(npc, text) Bubbles.Say(npc, text) end)
UiKit.On('OnChatEvent', 'ShowNpcMsg', function(npc, text) Bubbles.Say(npc, text, Bubbles.SpeechPlacement) end)
UiKit.On('OnChatEvent', 'HideNpcMsg', function(npc) Bubbles.Hide(npc) end)
-- A character that leaves takes its bubble along, and the bubble's windows (its node is not used
-- again).
function Bubbles.Remove(npc)
  local node = Bubbles.Node(npc)
  Bubbles.Hide(npc)
  local live = Bubbles.Live[node]
  if not live then return end
  Bubbles.Live[node] = nil
  if not ZGUI then return end
  ZGUI.SBillBoard:Instance():DestoryBubble(node)
  ZGUI.WindowManager:getSingleton():destroyWindow(live.root)
end
local dropped = OnRepresentEvent and OnRepresentEvent.RmvHeadInfo
UiKit.On('OnRepresentEvent', 'RmvHeadInfo', function(npc)
  if dropped then dropped(npc) end
  Bubbles.Remove(npc)
end)
