-- The statuses' events: each goes to the handlers its template's file gives
-- (./scripts/status/statusevent/<template>.lua), the table StatusEnv passed as self.
StatusEnv = StatusEnv or {}
StatusEnv.Templates = StatusEnv.Templates or {}
local function call(name, tid, ...)
  local handlers = StatusEnv.Templates[tid]
  local f = handlers and handlers[name]
  if f then return f(...) end
end
function StatusEnv:OnAdd(tid, status, launcher, value, extra, pile)
  call('OnAdd', tid, status, launcher, value, extra, pile)
  -- A pile laid on a status already there raises no event of the interface's: it hears it here.
  if pile == 1 and StatusEnv.OnPileAdded then StatusEnv.OnPileAdded(status) end
end
function StatusEnv:OnRmv(tid, status, pile) call('OnRmv', tid, status, pile) end
