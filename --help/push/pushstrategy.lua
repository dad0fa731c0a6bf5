-- Its own file's checksum and the time of loading go into the service's log.
local crc = SGetFileCrcExt('./push/pushstrategy.lua')
print(string.format('Strategy loaded at %u, its file %s', SGetTime(), crc ~= 0 and 'read whole' or 'unread'))
G_Push.Schedule = function(self)
  self:ClearNotify()
  local d = SDATETIME()
  SGetDateTime(d)
  d.Hour = 20 d.Minute = 0 d.Second = 0
  local at = SFromDataTime(d)
  if at <= SGetTime() then at = at + 86400 end
  self:TriggerNotify('', 'Come back to the game', at, 1, 86400)
  self:TriggerNotify('', 'Your camp fire is lit again', SGetTime() + 2, 1, 0)
end
