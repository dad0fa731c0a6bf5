-- The inbox: the mailbox's newest mail as the mail manager keeps it, opened by a tap on its line
-- (the server's answer opens it in the mail manager), read there with what it holds; Take has the
-- mail manager take its money and items into the bag, one after the other.
MailBox = MailBox or {}
table.insert(MainUI.Panels, 'mu_inbox')
function MailBox.OnInbox()
  MainUI.ShowPanel('mu_inbox')
  MailBox.Refresh()
end
-- A mail's line: its sender and title, gold while it is unread.
function MailBox.Refresh()
  local m = MailMgr and MailMgr:GetMail(0)
  MailBox.Line = m and (m.Sender .. ': ' .. m.Title)
  MailBox.Unread = m and m.IsRead == 0
  UiKit.Show('mu_inbox_row1', m ~= nil)
  if m then UiKit.SetText('mu_inbox_row1_text', MailBox.Line, 12, MailBox.Unread and 'E0B030' or 'FFFFFF', 'center') end
  MailBox.RefreshOpen()
end
-- What the open mail still holds: its money, then its items by name and count.
function MailBox.Holds()
  local mgr = MailMgr
  local cur = mgr and mgr:GetCurMail()
  if not cur then return nil end
  local parts = {}
  if cur.Money > 0 then parts[#parts + 1] = cur.Money .. ' money' end
  for i = 0, mgr:GetCurItemCount() - 1 do
    local item = mgr:GetCurItem(i)
    if item then parts[#parts + 1] = item:GetName() .. ' x' .. item:GetItemCount() end
  end
  return parts
end
function MailBox.RefreshOpen()
  local holds = MailBox.Holds()
  UiKit.Show('mu_inbox_take', holds ~= nil and #holds > 0)
  if not holds then
    UiKit.SetText('mu_inbox_text', 'Tap a mail to read it.', 12)
    return
  end
  MailBox.Text = MailMgr:GetCurText()
  MailBox.Holding = table.concat(holds, ', ')
  -- How long the mail is kept, then its words and what is in it.
  MailBox.Kept = 'Kept ' .. MailMgr:GetCurMail():GetLeftText()
  UiKit.SetText('mu_inbox_text', MailBox.Kept .. '. ' .. MailBox.Text .. '\n' ..
    (#holds > 0 and 'In it: ' .. MailBox.Holding or 'Nothing left in it.'), 12)
end
-- The mail's line tapped: the server is asked to open it.
function MailBox.OnRow1()
  local m = MailMgr and MailMgr:GetMail(0)
  if m then MailBox.Asked = SCallSvr('ReqOpenMail', m.MailId) end
end
-- Take: the mail manager takes the money, then each item, each step once the server took the last.
function MailBox.OnTake()
  if not MailMgr or MailMgr:IsMailOpen() == 0 then return end
  MailBox.Fetched = false
  MailMgr:StartAutoFetch()
end
UiKit.On('OnMailEvent', 'OnMailOpened', function()
  local cur = MailMgr:GetCurMail()
  MailBox.Opened = { From = cur.Sender, Title = cur.Title, Text = MailMgr:GetCurText(), Money = cur.Money,
    Items = MailMgr:GetCurItemCount() }
  MailBox.RefreshOpen()
  MailBox.Opened.Holding = MailBox.Holding
end)
UiKit.On('OnMailEvent', 'OnListMailChged', function(line)
  MailBox.LineChanged = line
  MailBox.Refresh()
end)
UiKit.On('OnMailEvent', 'OnCurMailChged', function()
  MailBox.Changes = (MailBox.Changes or 0) + 1
  MailBox.RefreshOpen()
end)
UiKit.On('OnMailEvent', 'OnAutoFetchDone', function()
  MailBox.Fetched = true
  MailBox.RefreshOpen()
end)
-- A new page of the mailbox shows in the inbox too.
local listed = OnMailEvent.OnMailList
UiKit.On('OnMailEvent', 'OnMailList', function(...)
  listed(...)
  MailBox.Refresh()
end)
