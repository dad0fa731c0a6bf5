-- The sample UI's helpers: windows by name, label texts, the on-screen keyboard.
UiKit = UiKit or {}
-- No window once the interface has gone: the game's core ends after it, and a film it stops
-- then still raises its end events.
function UiKit.Win(name)
  if not ZGUI then return nil end
  local wm = ZGUI.WindowManager:getSingleton()
  if wm:isWindowPresent(name) then return wm:getWindow(name) end
end
-- A drop-down list's row: the chosen one shows on the selection colour when the list opens.
function UiKit.ComboRow(text, id)
  local row = ZGUI.CreateComboBoxItem(text, id, nil)
  row:SetSelectionBrush('set:ZnvSession image:Select')
  return row
end
-- Text from the server or the player is shown, never read as markup.
function UiKit.Plain(text)
  return (string.gsub(tostring(text or ''), '[<>]', ''))
end
-- The markup is as wide as the label, so a long text wraps inside it and an aligned one stands
-- where its alignment says; a newline starts a new line.
function UiKit.SetText(name, text, size, colour, align)
  local w = UiKit.Win(name)
  if not w then return end
  local width = math.floor(w:getPixelSize().width)
  w:setProperty('LayoutText', '<Layout w=' .. width .. ' cfl=true><Seg tha=' .. (align or 'left') .. ' fs=' ..
    (size or 16) .. '><E t=text cn=' .. (colour or 'E8E8E8') .. '>' .. UiKit.Plain(text) .. '</E></Seg></Layout>')
end
-- A text set as SetText does, at the largest size up to the one asked for (16) at which `fits`
-- holds for the label's font and size, down to the least (8).
local function FitSize(name, text, size, colour, align, least, fits)
  local w = UiKit.Win(name)
  if not w then return end
  size = size or 16
  local font = w:getFont()
  local plain = UiKit.Plain(text)
  while font and size > (least or 8) and not fits(font, plain, size, w:getPixelSize()) do size = size - 1 end
  UiKit.SetText(name, text, size, colour, align)
  return size
end
-- A text that must stay on one line (a button's): wrapped, its second line fell below the button's
-- edge and was lost.
function UiKit.FitText(name, text, size, colour, align, least)
  return FitSize(name, text, size, colour, align, least, function(font, plain, at, room)
    return font:getAnsiTextExtent(plain, at, 0) <= math.floor(room.width) - 16
  end)
end
-- A text of several lines kept within its label, its lines wrapped word by word at the label's
-- width: a narrow screen wrapped them to more lines than the label holds, and the last ones fell
-- below its foot.
function UiKit.FitLines(name, text, size, colour, align, least)
  return FitSize(name, text, size, colour, align, least, function(font, plain, at, room)
    local n = 0
    for para in (plain .. '\n'):gmatch('(.-)\n') do
      n = n + 1
      local line = ''
      for word in para:gmatch('%S+') do
        local try = line == '' and word or line .. ' ' .. word
        if line ~= '' and font:getAnsiTextExtent(try, at, 0) > room.width then
          n = n + 1
          line = word
        else
          line = try
        end
      end
    end
    return n * font:getLineSpacing(at, 0) <= room.height
  end)
end
function UiKit.Show(name, on)
  local w = UiKit.Win(name)
  if w then w:setVisible(on and true or false) end
end
function UiKit.EditText(name)
  local w = UiKit.Win(name)
  local box = w and tolua.cast(w, 'ZGUI::SEditBox')
  return box and box:GetUtf8Text() or ''
end
-- A name typed into a box, without the spaces around it.
function UiKit.TrimmedText(name) return (UiKit.EditText(name):match('^%s*(.-)%s*$')) end
function UiKit.ClearEdit(name)
  local w = UiKit.Win(name)
  local box = w and tolua.cast(w, 'ZGUI::SEditBox')
  if box then box:ClearText() end
end
-- The keyboard comes up for the focused text box; kind 1 is the plain letters of a password.
function UiKit.Keyboard(name, kind)
  UiKit.KeyboardFor = name
  GameUI.SUIAppController:Instance():OpenInputBox(1, UiKit.EditText(name), kind or 0)
end
-- The pixels below the text box being typed into, which the shell keeps above the keyboard.
function UiKit.ViewUpPos()
  local w = UiKit.KeyboardFor and UiKit.Win(UiKit.KeyboardFor)
  if not w then return 0 end
  local rect = w:getUnclippedOuterRect()
  return math.max(0, math.floor(w:getParentPixelHeight() - rect.bottom))
end
function UiKit.HideKeyboard()
  GameUI.SUIAppController:Instance():OpenInputBox(0, '', 0)
end
-- Tab moves along a window's children in the order named. A text box stands on its field, so the
-- field is what the order names; the field hands the focus on to its box. Set once a window.
UiKit.Tabbed = UiKit.Tabbed or {}
function UiKit.TabOrder(parentName, names)
  local parent = UiKit.Win(parentName)
  if not parent or UiKit.Tabbed[parentName] == parent then return end
  UiKit.Tabbed[parentName] = parent
  for _, name in ipairs(names) do
    local w = UiKit.Win(name)
    if w then
      parent:addToTabOrder(w)
      local box = string.match(name, '^(.*)_bg$')
      if box and UiKit.Win(box) then
        w:subscribeEvent(6, function() local b = UiKit.Win(box) if b and not b:isActive() then b:activate() end end)
      end
    end
  end
end
-- The toolkit gives a press held past its long press no tap, yet on a button or a row a person
-- still means the tap when the finger lifts on it. A held button notes itself, and its release
-- calls its tap handler (by window name in UiKit.Taps); every new press forgets the note, so a
-- press held and lifted elsewhere leaves nothing behind.
UiKit.Taps = UiKit.Taps or {}
-- The value a dotted global name ('MainUI.OnBag') stands for, or nil.
function UiKit.Named(dotted)
  local v = _G
  for part in string.gmatch(dotted, '[^.]+') do v = type(v) == 'table' and v[part] or nil end
  return v
end
function UiKit.TapWindow(args)
  local e = args and tolua.cast(args, 'const ZGUI::WindowEventArgs')
  local w = e and e.window
  while w and not UiKit.Taps[w:getName()] do w = w:getParent() end
  return w
end
-- On a table the held press means the line under it: the table chose a tapped line itself.
function UiKit.LineUnder(w, args)
  local e = w and w:testClassName('Table') and args and tolua.cast(args, 'const ZGUI::TouchEventArgs')
  return e and tolua.cast(w, 'ZGUI::STable'):GetLineAtPos(e.position.x, e.position.y)
end
function UiKit.OnHeld(args)
  local w = UiKit.TapWindow(args)
  local line = UiKit.LineUnder(w, args)
  UiKit.Held = w and w:getName()
  UiKit.HeldLine = line and line:GetID()
  return false
end
-- A long press goes to the window under the finger alone: on a table that is the container of its
-- lines, which notes the press for the table.
UiKit.HeldTables = UiKit.HeldTables or {}
function UiKit.TableTapsWhenHeld(name)
  local w = UiKit.Win(name)
  local container = w and tolua.cast(w, 'ZGUI::STable'):GetContainer()
  if not container or UiKit.HeldTables[name] == container then return end
  UiKit.HeldTables[name] = container
  container:subscribeEvent(ZGUI.EventTouchLongDown, function(args) return UiKit.OnHeld(args) end)
end
-- A button that holds the finger hears its release wherever it is: only one on the button taps.
function UiKit.OnLifted(args)
  local w, held = UiKit.TapWindow(args), UiKit.Held
  local e = args and tolua.cast(args, 'const ZGUI::TouchEventArgs')
  local name = w and e and w:isHit(e.position) and w:getName()
  local heldLine, line = UiKit.HeldLine, UiKit.LineUnder(w, args)
  UiKit.Held, UiKit.HeldLine = nil, nil
  if not name or name ~= held then return false end
  if heldLine or line then
    if not line or line:GetID() ~= heldLine then return false end
    tolua.cast(w, 'ZGUI::STable'):SetSelectedLine(line)
  end
  local fn = UiKit.Named(UiKit.Taps[name])
  if type(fn) == 'function' then fn(args) end
  return false
end
-- It takes no press: one no window took still goes on to the world.
UiKit.PressLink = UiKit.PressLink or
  ZGUI.GlobalEventSet:getSingleton():subscribeEvent(158, function() UiKit.Held, UiKit.HeldLine = nil, nil return false end)
-- A wheel turned over a window is the interface's, as a press there is, whether the window
-- scrolls with it or not: the camera does not zoom behind it (it zoomed behind the help page and
-- the friends). Where the world shows, the wheel reaches the sheet itself.
function UiKit.OnWindowWheel(args)
  local e = args and tolua.cast(args, 'const ZGUI::MouseEventArgs')
  local over = e and e.window
  local sheet = ZGUI.System:getSingleton():getGUISheet()
  if over and Ctrl and not (sheet and over:getName() == sheet:getName()) and not over:isMousePassThroughEnabled() then
    Ctrl.WheelTaken = true
  end
  return false
end
UiKit.WheelLink = UiKit.WheelLink or ZGUI.GlobalEventSet:getSingleton():subscribeEvent(24, UiKit.OnWindowWheel)
-- A screen's labels get their first texts once the screen stands on the sheet at its size.
UiKit.Texts = UiKit.Texts or {}
function UiKit.LoadScreen(layout)
  local root = ZGUI.WindowManager:getSingleton():loadWindowLayout(layout)
  local sheet = ZGUI.System:getSingleton():getGUISheet()
  if root and sheet then sheet:addChildWindow(root) end
  -- A button's word keeps to its line: on a screen narrower than the session's (480 by 320) the bar's
  -- "Menu" lost its last letter and the tracker's "Give up" its second word. Only a word wider than
  -- its button is set smaller, to the size at which it fits.
  for _, t in ipairs(root and UiKit.Texts[root:getName()] or {}) do
    local w = t[6] and UiKit.Win(t[1])
    local font = w and w:getFont()
    local size, room = t[3], w and math.floor(w:getPixelSize().width) or 0
    while font and size > 6 and font:getAnsiTextExtent(UiKit.Plain(t[2]), size, 0) > room do size = size - 1 end
    UiKit.SetText(t[1], t[2], size, t[4], t[5])
  end
  return root
end
-- The events of the logic: a handler added to the table each logic event goes through.
function UiKit.On(tableName, name, fn)
  _G[tableName] = _G[tableName] or {}
  _G[tableName][name] = fn
end
-- What the interface notes of the events of a stay (a refused cast, a dialogue's figure, an
-- arrival, a buff's tip, a walk for a task) keeps the newest of them: a long stay adds to the
-- notes at every such event, and nothing else ever takes one away.
UiKit.RecordsKept = 64
function UiKit.Record(list, value)
  list[#list + 1] = value
  if #list > UiKit.RecordsKept then table.remove(list, 1) end
end
