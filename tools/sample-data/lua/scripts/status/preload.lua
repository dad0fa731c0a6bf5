-- The statuses' events: each goes to the handlers its template's file gives
-- (./scripts/status/statusevent/<template>.lua), the table StatusEnv passed as self.
StatusEnv = StatusEnv or {}
StatusEnv.Templates = StatusEnv.Templates or {}
local function call(name, tid, ...)
  local handlers = StatusEnv.Templates[tid]
  local f = handlers and handlers[name]
  if f then return f(...) end
end
function StatusEnv:OnAdd(tid, status, launcher, value, extra, pile) call('OnAdd', tid, status, launcher, value, extra, pile) end
function StatusEnv:OnRmv(tid, status, pile) call('OnRmv', tid, status, pile) end
