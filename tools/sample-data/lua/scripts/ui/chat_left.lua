-- Under the chat line, how many characters it can still take, gold when few are left. A whisper's
-- "/w Name " is not part of what is said: the line takes that much more, so a whisper says as much
-- as a line to all.
ChatLeft = ChatLeft or {}
local EventTextChanged = 2

function ChatLeft.Box()
  local w = UiKit.Win('mu_chat_line')
  return w and tolua.cast(w, 'ZGUI::Editbox')
end
-- Characters, not bytes: the line's length counts code points.
local function length(text) return select(2, string.gsub(text, '[^\128-\191]', '')) end

function ChatLeft.Refresh()
  local box = ChatLeft.Box()
  if not box or ChatLeft.Busy then return end
  ChatLeft.Busy = true
  -- The line's own length, as the layout gave it.
  ChatLeft.Limit = ChatLeft.Limit or box:getMaxTextLength()
  local to = UiKit.EditText('mu_chat_line'):match('^/w %S+ ')
  local max = ChatLeft.Limit + (to and length(to) or 0)
  if box:getMaxTextLength() ~= max then box:setMaxTextLength(max) end
  ChatLeft.Max = box:getMaxTextLength()
  if to then ChatLeft.WhisperMax = ChatLeft.Max end
  local text = UiKit.EditText('mu_chat_line')
  ChatLeft.Left = ChatLeft.Max - length(text)
  UiKit.SetText('mu_chat_left', tostring(ChatLeft.Left), 9, ChatLeft.Left <= 10 and 'E0B030' or 'C0C8D0', 'right')
  ChatLeft.Busy = false
end

function ChatLeft.Attach()
  local w = UiKit.Win('mu_chat_line')
  if not w or w:isUserStringDefined('ChatLeft') then return end
  w:setUserString('ChatLeft', '1')
  w:subscribeEvent(EventTextChanged, ChatLeft.Refresh)
  ChatLeft.Refresh()
end

-- It comes with the game interface.
if not ChatLeft.Hooked then
  ChatLeft.Hooked = true
  local shown = MainUI.Show
  function MainUI.Show(...)
    shown(...)
    ChatLeft.Attach()
  end
  -- The game's text box tells no change when it is emptied (a line sent) or given a line said
  -- before: the count is made again then.
  local clear = UiKit.ClearEdit
  function UiKit.ClearEdit(name, ...)
    clear(name, ...)
    if name == 'mu_chat_line' then ChatLeft.Refresh() end
  end
  local last = MainUI.OnChatLast
  function MainUI.OnChatLast(...)
    last(...)
    ChatLeft.Refresh()
  end
end
