-- A voice memo: a tap records from the microphone, a tap stops; the kit sends the clip to the
-- voice service at once. Once the service holds it the device's copy goes, and a tap plays it
-- back from the service.
VoiceMemo = { State = 'idle', Kind = 2 }
function VoiceMemo.Show(text) UiKit.SetText('mu_voice_text', text, 13, 'FFFFFF', 'center') end
-- The bar under the button runs through a second while the microphone listens, and goes once the
-- recording is over.
function VoiceMemo.Bar(on)
  local w = UiKit.Win('mu_voice_bar')
  local bar = w and tolua.cast(w, 'ZGUI::SProgressBar')
  if not bar then return end
  if not on then
    VoiceMemo.BarShown = bar:getProgress()
    bar:setVisible(false)
    return
  end
  bar:setVisible(true)
  bar:StartAutoProgress(0, 1, 1)
  VoiceMemo.BarRuns = (VoiceMemo.BarRuns or 0) + 1
end
function VoiceMemo.OnTap()
  local app = GameUI.SUIAppController:Instance()
  if VoiceMemo.State == 'idle' then
    if not VoiceMemo.Ready then
      -- No address of its own: the kit's configured voice service.
      local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()
      app:InitVoice('znv', me and tostring(me:GetName()) or 'player', '')
      VoiceMemo.Ready = true
    end
    VoiceMemo.State = 'recording'
    VoiceMemo.Show('Stop')
    VoiceMemo.Bar(true)
    app:StartRecord(VoiceMemo.Kind)
  elseif VoiceMemo.State == 'recording' then
    VoiceMemo.State = 'sending'
    VoiceMemo.Show('...')
    VoiceMemo.Bar(false)
    app:StopRecord()
  elseif VoiceMemo.State == 'sent' then
    VoiceMemo.State = 'playing'
    app:StartPlay(VoiceMemo.Kind, VoiceMemo.Id)
  end
end
OnRecordEvent = OnRecordEvent or {}
-- code 2: recorded (number: its seconds); 1: the service took it; 0: not sent; 3: no recording.
function OnRecordEvent.RecFinish(id, code, number)
  if code == 2 then
    VoiceMemo.Id = id
    VoiceMemo.Recorded = id
  elseif code == 1 and id == VoiceMemo.Id then
    VoiceMemo.Sent = id
    GameUI.SUIAppController:Instance():ClearRecord(VoiceMemo.Kind, id)
    VoiceMemo.State = 'sent'
    VoiceMemo.Show('Play')
  else
    VoiceMemo.Failed = code
    VoiceMemo.State = 'idle'
    VoiceMemo.Show('Mic')
  end
end
function OnRecordEvent.PlayFinish(id)
  VoiceMemo.Played = id
  VoiceMemo.State = 'sent'
end
