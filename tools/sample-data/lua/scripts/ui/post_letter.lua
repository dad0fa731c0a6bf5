-- The meadow's post, from the game's menu: Post walks the role to the character who keeps the
-- mail (a function of his template) and talks to him there; he asks what to send, which the
-- player types into the box under his words: Accept sends it, Later puts it off.
MailPost = MailPost or { Walks = 0, Asked = 0, PutOff = 0, Sent = 0, Empty = 0 }
-- The string table's line for a post that nobody keeps on this map (yet).
MailPost.NoKeeperText = 151
function MailPost.OnFind()
  LeaveGame.ShowMenu(false)
  if not MainUI.Shown then return end
  -- A fight holds the role where it stands.
  if MainUI.InFight then
    MainUI.AddChat('The post can wait until the fight is over')
    return
  end
  MailPost.Walks = MailPost.Walks + 1
  MailPost.Started = G_PlayerCtrl:AutoFindMail()
  if MailPost.Started ~= 1 and G_PlayerCtrl:IsAutoPathing() == 0 then
    -- No keeper of the post here, or he stands right by the role: the walk ended at once. Where
    -- none keeps it the player is told so: a tap that does nothing would look lost.
    MailPost.NoWalk = (MailPost.NoWalk or 0) + 1
    if MailPost.Started == 0 then SSysMessageId(MailPost.NoKeeperText, 0, 0, 1) end
    return
  end
  -- Where the walk goes: the place its leg ends, told in the chat.
  local c = G_PlayerCtrl
  MailPost.Dest = { x = c:GetCurAutoPathDestX(), y = c:GetCurAutoPathDestY(), z = c:GetCurAutoPathDestZ() }
  -- Where the sample's keeper (the Herbalist) stands as the walk begins: the leg follows him.
  local map = SGetMapSet():GetClientMap()
  local keeper = map and map:FindNpcByTemplateId(10, 'Herbalist')
  local at = keeper and keeper:GetPos()
  MailPost.KeeperAt = MailPost.KeeperAt or (at and { x = at.x, y = at.y })
  MainUI.AddChat('On the way to the post at ' .. MailPost.Dest.x .. ',' .. MailPost.Dest.y)
end
-- The keeper asks (the server's script call, with his id).
function MailPost.Ask(npcId)
  local map = SGetMapSet():GetClientMap()
  local npc = map and map:FindNpcById(npcId)
  MailPost.Asked = MailPost.Asked + 1
  MailPost.Keeper = npc and UiKit.Plain(npc:GetName()) or 'The keeper'
  UiKit.SetText('mu_dialog_text', MailPost.Keeper .. ': what shall I send with the evening post?', 12)
  UiKit.ClearEdit('mu_dialog_input')
  MailPost.Opening = true
  MainUI.OpenDialogPanel()
  MailPost.Opening = nil
  -- His words roll in as every character's do (a roll left over would cut them short).
  MailPost.Rolls = MainUI.DialogRolled or 0
  MainUI.RollDialog()
  MailPost.Asking = npcId
  UiKit.Show('mu_dialog_input_bg', true)
  MainUI.DialogFigure(nil)
  MainUI.ShowInstanceLevel(0, false)
  MainUI.ShowStarReward(nil)
  UiKit.Show('mu_dialog_mode', false)
end
-- His question rolled in to its end.
function MailPost.Rolled() return MailPost.Rolls ~= nil and (MainUI.DialogRolled or 0) > MailPost.Rolls end
function MailPost.OnKeyboard() UiKit.Keyboard('mu_dialog_input') end
function MailPost.Close()
  MailPost.Asking = nil
  UiKit.HideKeyboard()
  UiKit.Show('mu_dialog_input_bg', false)
  UiKit.Show('mu_dialog', false)
end
function MailPost.Answer(yes)
  local text = UiKit.TrimmedText('mu_dialog_input')
  if yes and text == '' then
    MailPost.Empty = MailPost.Empty + 1
    MainUI.AddChat('Write the letter first')
    return
  end
  MailPost.Close()
  if yes then
    MailPost.Sent = MailPost.Sent + 1
    MailPost.Text = text
    G_PlayerCtrl:ResponseDialogInput(text)
  else
    MailPost.PutOff = MailPost.PutOff + 1
    G_PlayerCtrl:ReqCloseCurDlg()
  end
end
-- The keeper's word that the letter went, in the chat.
function MailPost.Posted()
  for _, line in ipairs(MainUI.ChatLines or {}) do
    if line:find('goes with the evening post', 1, true) then return line end
  end
end
-- Any other dialogue opened in the box's place takes the question away.
local open = MainUI.OpenDialogPanel
function MainUI.OpenDialogPanel()
  if not MailPost.Opening then
    MailPost.Asking = nil
    UiKit.Show('mu_dialog_input_bg', false)
  end
  open()
end
local yes, no = MainUI.OnDialogYes, MainUI.OnDialogNo
function MainUI.OnDialogYes()
  if MailPost.Asking then return MailPost.Answer(true) end
  return yes()
end
function MainUI.OnDialogNo()
  if MailPost.Asking then return MailPost.Answer(false) end
  return no()
end
