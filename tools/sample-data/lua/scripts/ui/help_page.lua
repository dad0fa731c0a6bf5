-- The help page: a frame window of the toolkit's own widgets over the game interface, opened by
-- its button. Its windows answer a finger's tap; where a toolkit widget waits for a mouse button
-- (push buttons, radio buttons, list entries, the spinner's arrows) the tap is handed on as that
-- widget's own event.
HelpPage = HelpPage or { Ticks = 0, Effects = 0, Clicks = 0, BlownUp = 0, HintsShown = 0 }

local EventTextChanged, EventClicked, EventCloseClicked = 2, 72, 74
local EventSelectionChanged, EventSelectStateChanged, EventValueChanged = 63, 112, 118
local EventTimer, EventTouchClick, EventMouseButtonDown = 132, 162, 25
local EventAlphaFadingFinished, EventBlowUpFinished = 133, 142
local EventListSelectionAccepted, EventScrollPositionChanged, EventScrollConfigChanged = 44, 79, 82
local EventProgressChanged, EventProgressDone, EventTouchUp, EventAutoAreaFinished = 110, 111, 161, 140
local EventTouchLongDown, EventDragSizingStarted, EventDragSizingEnded = 163, 75, 76

-- A window of the page, or nil: an optional window a layout may lack is asked for all the same,
-- and the window manager's refusal (logged) is the answer.
function HelpPage.Win(name)
  local ok, w = pcall(function() return ZGUI.WindowManager:getSingleton():getWindow(name) end)
  if ok and w then return w end
  HelpPage.Missing = name
end

local function sender(args)
  local e = tolua.cast(args, 'const ZGUI::WindowEventArgs')
  return e and e.window
end

-- A tap on the window calls fn. The toolkit gives a press held past its long press no tap, yet
-- lifted on the window it was held on it is the tap a person meant: the kit's held-press taps
-- call fn then too (by the window's name in UiKit.Taps).
HelpPage.HeldTaps = HelpPage.HeldTaps or {}
local function onTap(w, fn)
  local name = w:getName()
  w:subscribeEvent(EventTouchClick, fn)
  w:subscribeEvent(EventTouchLongDown, function(args) return UiKit.OnHeld(args) end)
  w:subscribeEvent(EventTouchUp, function(args) return UiKit.OnLifted(args) end)
  HelpPage.HeldTaps[name] = fn
  UiKit.Taps[name] = 'HelpPage.HeldTaps.' .. name
end

-- A tap on the window fires `event` on `target` (the window itself when not given).
local function tapAs(name, event, targetName)
  local w = HelpPage.Win(name)
  if not w then return end
  onTap(w, function(args)
    local t = HelpPage.Win(targetName or name)
    if not t then return end
    if event == EventMouseButtonDown then
      local m = ZGUI.MouseEventArgs:new_local(t)
      m.button = 0
      t:fireEvent(event, m)
    else
      t:fireEvent(event, ZGUI.WindowEventArgs:new_local(t))
    end
  end)
end

-- The about text in its own colours: the device and the local host, as the app sees them.
function HelpPage.About()
  local about = HelpPage.Win('hp_about')
  if not about then return end
  local top, bottom = ZGUI.colour(0.91, 0.91, 0.91, 1), ZGUI.colour(0.88, 0.69, 0.19, 1)
  local mid = ZGUI.colour:gradient(top:getARGB(), bottom:getARGB(), 0.5)
  local rect = ZGUI.ColourRect(top, top, bottom, bottom)
  HelpPage.TextColours = ZGUI.PropertyHelper:colourRectToString(rect)
  HelpPage.MidColour = string.format('%08X', mid)
  about:setProperty('TextColours', HelpPage.TextColours)
  -- The page's gradient, which the reading label takes as far as the share read.
  HelpPage.Gradient = rect
  HelpPage.Device = SApp.SGetUDID()
  HelpPage.Host = SApp.SGetHostIP('localhost')
  -- A skill's mark leads the text and the word to try stands out; the rest keeps the page's
  -- colours. What the app reports is shown as it is, never read as markup.
  local function plain(text) return (tostring(text):gsub('<', '\\<')) end
  about:setText("<colour='FFFFFFFF'><image-size='w:14 h:14'><image='set:ZnvSession image:Skill'><colour-rect='" ..
    HelpPage.TextColours .. "'> Tap a character to <colour='FF40C0A0'>talk<colour-rect='" .. HelpPage.TextColours ..
    "'>, hold to walk. Device " .. plain(HelpPage.Device) .. ', this host ' .. plain(HelpPage.Host) .. '.')
  local pane = HelpPage.Win('hp_pane_text')
  if pane then
    local lines = {}
    for i = 1, 12 do lines[i] = 'Hint ' .. i .. ': rest a finger on an item to read it.' end
    pane:setText(table.concat(lines, '\n'))
  end
end

-- Where the layout file puts the frame and its effect, read as layout data without windows.
function HelpPage.ReadLayoutData()
  local data = ZGUI.WindowDataManager:getSingleton():loadWindowLayout('help_page.layout')
  local frameData = data and data:getChild('hp_frame')
  if not frameData then return end
  HelpPage.LayoutEffect = frameData:getEffect(0)
  HelpPage.LayoutEffectScale = frameData:getEffectScale(0)
  local frame = HelpPage.Win('hp_frame')
  if not frame then return end
  -- The frame goes back where its layout put it, however it was dragged.
  local parent = frame:getParent()
  local x = frameData:getAbsXPosition(parent:getPixelSize().width)
  local y = frameData:getAbsYPosition(parent:getPixelSize().height)
  frame:setProperty('UnifiedPosition', ZGUI.PropertyHelper:uvector2ToString(frameData:getPosition()))
  local at = ZGUI.CoordConverter:windowToScreen(parent, ZGUI.Vector2(x, y))
  HelpPage.FrameAt = { x = at.x, y = at.y }
end

-- The note's kind, the toolkit's own combo box, its kinds in the order of their names (the list
-- sorts them): a problem, the first choice, is reported when the page closes, an idea stays on
-- the page.
HelpPage.Kinds = { 'Problem', 'Idea' }
HelpPage.KindPicks = 0
local function kindBox()
  local w = HelpPage.Win('hp_kind')
  return w and tolua.cast(w, 'ZGUI::Combobox')
end
-- A row becomes the choice: the box, told to select it, shows its text and accepts it.
local function acceptKind(combo, item)
  combo:hideDropList()
  combo:clearAllSelections()
  combo:setItemSelectState(item, true)
end
function HelpPage.FillKinds()
  local combo = kindBox()
  if not combo or combo:getItemCount() > 0 then return end
  combo:setSortingEnabled(true)
  for i, kind in ipairs(HelpPage.Kinds) do combo:addItem(UiKit.ComboRow(kind, i)) end
  acceptKind(combo, combo:findItemWithText(HelpPage.Kinds[1], nil))
  HelpPage.KindPicks = 0
end
function HelpPage.OnKindChosen()
  local combo = kindBox()
  -- Only a lift on the open list chooses.
  if not combo or not combo:isDropDownListVisible() then return end
  local item = combo:getSelectedItem()
  if item then acceptKind(combo, item) else combo:hideDropList() end
end

-- The share of the hints read: what was scrolled past and what is in view. When all of it has been
-- read, a sparkle plays once at the bar's end.
function HelpPage.ShowRead()
  local w, s = HelpPage.Win('hp_read'), HelpPage.Win('hp_pane__auto_vscrollbar__')
  local bar, sb = w and tolua.cast(w, 'ZGUI::ProgressBar'), s and tolua.cast(s, 'ZGUI::Scrollbar')
  if not bar or not sb or sb:getDocumentSize() <= 0 then return end
  HelpPage.Read = math.min(1, (sb:getScrollPosition() + sb:getPageSize()) / sb:getDocumentSize())
  bar:setProgress(HelpPage.Read)
  -- The label warms at its foot from the page's grey to its gold as more is read: the gradient
  -- from its top down to the share read.
  local label = HelpPage.Win('hp_read_label')
  if label and HelpPage.Gradient then
    HelpPage.ReadColour = string.format('%08X', HelpPage.Gradient:getColourAtPoint(0, HelpPage.Read):getARGB())
    HelpPage.ReadColours = ZGUI.PropertyHelper:colourRectToString(HelpPage.Gradient:getSubRectangle(0, 1, 0, HelpPage.Read))
    label:setProperty('TextColours', HelpPage.ReadColours)
  end
end
-- Turned to, the topics page draws its reading bar out from its left end to its length.
function HelpPage.GrowReadBar()
  local bar = HelpPage.Win('hp_read')
  if not bar then return end
  if not HelpPage.ReadBarHome then
    local a = bar:getArea()
    HelpPage.ReadBarHome = { a.min.x.scale, a.min.x.offset, a.max.x.scale - a.min.x.scale, a.max.x.offset - a.min.x.offset }
  end
  local home = HelpPage.ReadBarHome
  bar:setWidth(0, 0)
  bar:startAutoAreaX(home[1], home[2], home[3], home[4], 0.3)
end
function HelpPage.AllRead()
  local bar = HelpPage.Win('hp_read')
  if not bar then return end
  HelpPage.ReadDone = true
  bar:setUIEffectNumber(1)
  bar:setUIEffect(0, 'sparkle')
  bar:setUIEffectPosition(0, 1, 0, 0.5, 0)
  bar:setUIEffectScale(0, 0.4)
  bar:setPlayUIEffectOnce(0, true)
  bar:setPlayUIEffect(true, 0)
  HelpPage.ReadSparkles = (HelpPage.ReadSparkles or 0) + 1
end

function HelpPage.Open()
  local frame = HelpPage.Win('hp_frame')
  if not frame then return end
  HelpPage.ReadLayoutData()
  HelpPage.About()
  frame:setVisible(true)
  frame:activate()
  -- The frame swells a little as it comes, and its hint shows for a while and goes.
  frame:blowUp()
  local hint = HelpPage.Win('hp_hint')
  if hint then hint:startAutoFadeInOut(4, 6) end
  -- While the page is open it hears every button's click, its own and the interface's.
  HelpPage.ClickLink = HelpPage.ClickLink or
    ZGUI.GlobalEventSet:getSingleton():subscribeEvent(EventClicked, function() HelpPage.Clicks = HelpPage.Clicks + 1 end)
  frame:setPlayUIEffect(true, 0)
  HelpPage.Effects = HelpPage.Effects + 1
  -- The page's clock: a tick every half second while it is open.
  frame:setTimer(1, 0.5)
  HelpPage.Opened = (HelpPage.Opened or 0) + 1
end

function HelpPage.Close()
  local frame = HelpPage.Win('hp_frame')
  if not frame then return end
  frame:removeTimer(1)
  if HelpPage.ClickLink then
    HelpPage.ClickLink:disconnect()
    HelpPage.ClickLink = nil
  end
  frame:setPlayUIEffect(false, 0)
  -- The reading bar's sparkle, if it still plays, goes with the page.
  local read = HelpPage.Win('hp_read')
  if read and HelpPage.ReadSparkles then
    read:stopUIEffect(0)
    HelpPage.ReadSparkleStopped = true
  end
  frame:setVisible(false)
  -- Opening raised the whole page, its button too: closed, it goes back beneath the panels.
  if HelpPage.Root then HelpPage.Root:moveToBack() end
  HelpPage.Closed = (HelpPage.Closed or 0) + 1
  -- A note left on the page as a problem is reported: the client's log and dumps go along.
  if HelpPage.NoteKind == 'Problem' and HelpPage.Notes and HelpPage.Notes ~= '' and
    HelpPage.Notes ~= HelpPage.Reported then
    HelpPage.Reported = HelpPage.Notes
    SClientReport()
    HelpPage.Reports = (HelpPage.Reports or 0) + 1
  end
end

local function onSubscribe(name, event, fn)
  local w = HelpPage.Win(name)
  if w then w:subscribeEvent(event, fn) end
end

-- The about text carries a note of its own in the page's tooltip, the toolkit's plain one, shown
-- while a finger rests on the text.
function HelpPage.AttachTip()
  local about = HelpPage.Win('hp_about')
  local tip = about and ZGUI.WindowManager:getSingleton():createWindow('ZnvH/Tooltip', 'hp_about_tip')
  if not tip then return end
  about:setTooltip(tolua.cast(tip, 'ZGUI::Tooltip'))
  about:setAnsiTooltipText('More in the Topics tab')
  HelpPage.Tip = tip
end

function HelpPage.Attach()
  if HelpPage.Root then return end
  local parent = UiKit.Win('mu_root')
  if not parent then return end
  local root = ZGUI.WindowManager:getSingleton():loadWindowLayout('help_page.layout')
  if not root then return end
  parent:addChildWindow(root)
  HelpPage.Root = root
  -- Each topic names the page that tells of it.
  for i, page in ipairs({ 'hp_tab_opts', 'hp_tab_notes', 'hp_tab_topics' }) do
    local w = HelpPage.Win('hp_topic' .. i)
    if w then w:setUserString('page', page) end
  end
  HelpPage.Win('hp_tip')
  HelpPage.AttachTip()
  -- The pane scrolls what its content pane holds.
  local container, text = HelpPage.Win('hp_pane__auto_container__'), HelpPage.Win('hp_pane_text')
  if container and text then container:addChildWindow(text) end
  local open = HelpPage.Win('hp_open')
  if open then onTap(open, HelpPage.Open) end
  tapAs('hp_frame__auto_closebutton__', EventClicked)
  -- The close button's event goes to the page's function by its name.
  local frame = HelpPage.Win('hp_frame')
  if frame then frame:subscribeEvent(EventCloseClicked, 'HelpPage.Close') end
  onSubscribe('hp_frame', EventTimer, function(args)
    local t = tolua.cast(args, 'const ZGUI::TimerEventArgs')
    if t and t.id == 1 then HelpPage.Ticks = HelpPage.Ticks + 1 end
  end)
  onSubscribe('hp_frame', EventBlowUpFinished, function() HelpPage.BlownUp = HelpPage.BlownUp + 1 end)
  -- A finger on the frame's border sizes it: how large it stood when the drag began and ended.
  onSubscribe('hp_frame', EventDragSizingStarted, function(args)
    local size = sender(args):getPixelSize()
    HelpPage.SizedFrom = { width = size.width, height = size.height }
  end)
  onSubscribe('hp_frame', EventDragSizingEnded, function(args)
    local size = sender(args):getPixelSize()
    HelpPage.SizedTo = { width = size.width, height = size.height }
    HelpPage.Sizings = (HelpPage.Sizings or 0) + 1
    -- Its foot sparkles once where the finger let go.
    sender(args):setPlayUIEffect(true, 1)
    HelpPage.FootSparkles = (HelpPage.FootSparkles or 0) + 1
  end)
  -- The hint's fade ends twice: shown (its hold begins) and gone.
  onSubscribe('hp_hint', EventAlphaFadingFinished, function(args)
    if sender(args):getAlpha() < 0.1 then HelpPage.HintsShown = HelpPage.HintsShown + 1 end
  end)
  onSubscribe('hp_music', EventSelectStateChanged, function(args)
    HelpPage.Music = sender(args):getProperty('Selected') == 'True'
  end)
  for _, name in ipairs({ 'hp_slow', 'hp_fast' }) do
    local w = HelpPage.Win(name)
    if w then
      onTap(w, function() w:setProperty('Selected', 'True') end)
      w:subscribeEvent(EventSelectStateChanged, function(args)
        local r = sender(args)
        if r:getProperty('Selected') == 'True' then HelpPage.Speed = r:getName() end
      end)
    end
  end
  tapAs('hp_size__auto_incbtn__', EventMouseButtonDown)
  tapAs('hp_size__auto_decbtn__', EventMouseButtonDown)
  onSubscribe('hp_size', EventValueChanged, function(args)
    HelpPage.Size = tonumber(sender(args):getProperty('SpinnerCurrentValue'))
  end)
  -- A tap gives the box the keys (a touch alone does not activate a window) and the keyboard, which
  -- holds the box's text so that Backspace deletes what the box shows, not only what was typed
  -- since. The spinner's box takes its number so too.
  local function keysOnTap(name, mask)
    local w = HelpPage.Win(name)
    if not w then return end
    onTap(w, function(args)
      local box = sender(args)
      box:activate()
      GameUI.SUIAppController:Instance():OpenInputBox(1, box:getProperty('Text'), mask)
    end)
  end
  keysOnTap('hp_notes', 0)
  keysOnTap('hp_size__auto_editbox__', 2)
  onSubscribe('hp_notes', EventTextChanged, function(args)
    HelpPage.Notes = sender(args):getProperty('Text')
  end)
  for i = 1, 3 do
    local entry = HelpPage.Win('hp_topic' .. i)
    if entry then
      onTap(entry, function() entry:setProperty('ItemEntrySelected', 'True') end)
    end
  end
  onSubscribe('hp_topics', EventSelectionChanged, function()
    for i = 1, 3 do
      local entry = HelpPage.Win('hp_topic' .. i)
      if entry and entry:getProperty('ItemEntrySelected') == 'True' then
        HelpPage.Topic = entry:getProperty('Text')
        HelpPage.TopicPage = entry:getUserString('page')
      end
    end
  end)
  onSubscribe('hp_tabs', EventSelectionChanged, function()
    local was = HelpPage.Tab
    for _, page in ipairs({ 'hp_tab_opts', 'hp_tab_notes', 'hp_tab_topics' }) do
      local w = HelpPage.Win(page)
      if w and w:isVisible(true) then HelpPage.Tab = page end
    end
    HelpPage.ShowRead()
    if HelpPage.Tab == 'hp_tab_topics' and was ~= 'hp_tab_topics' then HelpPage.GrowReadBar() end
  end)
  onSubscribe('hp_read', EventAutoAreaFinished, function() HelpPage.ReadBarGrown = (HelpPage.ReadBarGrown or 0) + 1 end)
  -- The kind's box opens its list as the toolkit's press would; a row lifted on is taken.
  tapAs('hp_kind__auto_editbox__', EventMouseButtonDown)
  onSubscribe('hp_kind__auto_droplist__', EventTouchUp, HelpPage.OnKindChosen)
  onSubscribe('hp_kind', EventListSelectionAccepted, function()
    local item = kindBox():getSelectedItem()
    HelpPage.NoteKind = item and item:getAnsiText()
    HelpPage.KindPicks = HelpPage.KindPicks + 1
  end)
  HelpPage.FillKinds()
  onSubscribe('hp_pane__auto_vscrollbar__', EventScrollPositionChanged, HelpPage.ShowRead)
  onSubscribe('hp_pane__auto_vscrollbar__', EventScrollConfigChanged, HelpPage.ShowRead)
  onSubscribe('hp_read', EventProgressChanged, function() HelpPage.ReadSteps = (HelpPage.ReadSteps or 0) + 1 end)
  onSubscribe('hp_read', EventProgressDone, HelpPage.AllRead)
  -- The menu's Notes opens the notes page as its tab's button would.
  onSubscribe('hp_menu_notes', EventClicked, function()
    HelpPage.Menu = 'Notes'
    local button = HelpPage.Win('hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_notes')
    if button then button:fireEvent(EventClicked, ZGUI.WindowEventArgs:new_local(button)) end
  end)
  onSubscribe('hp_menu_reset', EventClicked, function()
    HelpPage.Menu = 'Reset'
    local size = HelpPage.Win('hp_size')
    if size then size:setProperty('SpinnerCurrentValue', '14') end
  end)
end

-- The page comes with the game interface.
local shown = MainUI.Show
function MainUI.Show(...)
  shown(...)
  HelpPage.Attach()
end

-- The places a note tells of: the toolkit's list box in multi-selection, where the first tap takes
-- one place and each later tap every place from the last taken to the one tapped.
HelpPage.PlaceNames = { 'Meadow', 'Glade', 'Hollow' }
function HelpPage.PlacesList()
  local w = HelpPage.Win('hp_places')
  return w and tolua.cast(w, 'ZGUI::Listbox')
end
function HelpPage.NotePlaces()
  local list = HelpPage.PlacesList()
  if not list then return end
  local names, item = {}, list:getFirstSelectedItem()
  for _ = 1, list:getItemCount() do
    if not item then break end
    names[#names + 1] = item:getAnsiText()
    item = list:getNextSelected(item)
  end
  HelpPage.Places = table.concat(names, ',')
  HelpPage.PlacesChosen = list:getSelectedCount()
end
local attachPage = HelpPage.Attach
function HelpPage.Attach()
  local fresh = HelpPage.Root == nil
  attachPage()
  local list = fresh and HelpPage.Root and HelpPage.PlacesList()
  if not list then return end
  HelpPage.PlacesMulti = list:isMultiselectEnabled()
  for i, name in ipairs(HelpPage.PlaceNames) do
    local row = ZGUI.createListboxTextItem(name, i)
    row:setSelectionBrushImage('ZnvSession', 'ItemTile')
    row:setSelectionColours(ZGUI.colour(1, 1, 1, 1))
    list:addItem(row)
  end
  list:subscribeEvent(EventSelectionChanged, HelpPage.NotePlaces)
end
