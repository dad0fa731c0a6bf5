-- The bag's lock: a password the server keeps locks the items; given again, it opens the lock.
-- The boxes show the password masked, and it goes only to the server: no table here keeps it, no
-- line tells it, and each box is emptied once its text was sent. Under it, what more of the bag's
-- cells cost.
BagLock = BagLock or { Sets = 0, Opens = 0, Answers = 0, Refusals = 0, Switched = 0, Flags = 0 }
function BagLock.List()
  local me = SGetLocalPlayer and SGetLocalPlayer()
  return me and me:GetItemList()
end
-- Bit 0 of the flags: a password exists; bit 1: the lock is on.
function BagLock.Refresh()
  local list = BagLock.List()
  local text = 'No password set: type a new one'
  if list and list:IsProtectPwdExist() == 1 then
    text = BagLock.Flags % 4 >= 2 and 'Locked by its password' or 'Open (the password is kept)'
  end
  BagLock.StateText = text
  UiKit.SetText('mu_bag_lock_state', text, 11, 'E0B030')
end
-- Under the lock, what opening more of the bag's cells would cost (the cost table by cell number
-- from the bag's open size on); the game sells no room here, so only the cost shows.
BagLock.MoreCells = 4
function BagLock.RefreshRoom()
  local list = BagLock.List()
  local cost = list and list:GetAddRoomSizeCost(1, BagLock.MoreCells) or 0
  BagLock.RoomText = cost > 0 and (BagLock.MoreCells .. ' more cells: ' .. cost .. ' money') or 'The bag is as large as it grows'
  UiKit.SetText('mu_bag_room', BagLock.RoomText, 10, 'C0C8D0')
end
function BagLock.OnLock()
  local w = UiKit.Win('mu_bag_lock')
  local on = not (w and w:isVisible())
  UiKit.Show('mu_bag_lock', on)
  if on then
    -- Over the buttons at the left edge: drawn beneath them, they hid its labels and took its taps.
    if w then w:moveToFront() end
    BagLock.Refresh()
    BagLock.RefreshRoom()
    if BagWear then BagWear.Refresh() end
    if BagStore and BagStore.RefreshBound then BagStore.RefreshBound() end
    if Gems and Gems.RefreshRoom then Gems.RefreshRoom() end
    return
  end
  UiKit.ClearEdit('mu_bag_lock_pwd')
  UiKit.ClearEdit('mu_bag_lock_new')
  UiKit.HideKeyboard()
end
function BagLock.OnPwdKeyboard() UiKit.Keyboard('mu_bag_lock_pwd', 1) end
function BagLock.OnNewKeyboard() UiKit.Keyboard('mu_bag_lock_new', 1) end
-- Set: a first password needs only the new box; a change gives the one kept too.
function BagLock.OnSet()
  local list = BagLock.List()
  if not list then return end
  local new = UiKit.EditText('mu_bag_lock_new')
  if new == '' then MainUI.AddChat('Type the new password first') return end
  local old = list:IsProtectPwdExist() == 1 and UiKit.EditText('mu_bag_lock_pwd') or ''
  list:ReqResetPwd(old, new)
  old, new = nil, nil
  UiKit.ClearEdit('mu_bag_lock_pwd')
  UiKit.ClearEdit('mu_bag_lock_new')
  UiKit.HideKeyboard()
  BagLock.Sets = BagLock.Sets + 1
end
function BagLock.OnOpen()
  local list = BagLock.List()
  if not list then return end
  if list:IsProtectPwdExist() ~= 1 then MainUI.AddChat('The bag has no password to open') return end
  local typed = UiKit.EditText('mu_bag_lock_pwd')
  if typed == '' then MainUI.AddChat('Type the password first') return end
  list:ReqOpenProtectSetting(typed)
  typed = nil
  UiKit.ClearEdit('mu_bag_lock_pwd')
  UiKit.HideKeyboard()
  BagLock.Opens = BagLock.Opens + 1
end
-- The server's answer: the flags it keeps and whether it refused what was asked.
function BagLock.Answer(flags, refused)
  local list = BagLock.List()
  if not list then return end
  BagLock.Answers = BagLock.Answers + 1
  BagLock.Flags = flags
  list:SetProtectState(flags)
  if refused ~= 0 then
    BagLock.Refusals = BagLock.Refusals + 1
    MainUI.AddChat('The password is wrong: the bag stays as it was')
  elseif flags % 4 >= 2 then
    MainUI.AddChat('The bag is locked by its password')
  end
  BagLock.Refresh()
end
-- The lock switched off (the item list tells it as it takes the flags).
local switched = OnItemEvent and OnItemEvent.SwitchLock
UiKit.On('OnItemEvent', 'SwitchLock', function(state)
  if switched then switched(state) end
  BagLock.Switched = BagLock.Switched + 1
  MainUI.AddChat('The bag\'s lock is open')
end)
