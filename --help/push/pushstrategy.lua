G_Push.Schedule = function(self)
  self:ClearNotify()
  local d = SDATETIME()
  SGetDateTime(d)
  d.Hour = 20 d.Minute = 0 d.Second = 0
  self:TriggerNotify('', 'Come back to the game', SFromDataTime(d), 1, 86400)
end
