-- Guard (template 1): each blow taken up again piles it, counted in its first value; what it went
-- through on each carrier, by name, is kept for the session's check.
StatusEnv.Guard = StatusEnv.Guard or { Added = {}, Piled = {}, Launcher = {}, EndedWith = {} }
local function carrier(status)
  local npc = status:GetTarget()
  return npc and npc:GetName() or ''
end
StatusEnv.Templates[1] = {
  OnAdd = function(status, launcher, value, extra, pile)
    local seen, name = StatusEnv.Guard, carrier(status)
    if pile == 1 then
      seen.Piled[name] = (seen.Piled[name] or 0) + 1
      status:ModIntVal(0, 1)
    else
      seen.Added[name] = (seen.Added[name] or 0) + 1
      seen.Launcher[name] = launcher and launcher:GetName()
    end
  end,
  -- Its end (not a pile's): the life it had left, 0 once it ran out, more when it was taken off.
  OnRmv = function(status, pile)
    if pile == 0 then StatusEnv.Guard.EndedWith[carrier(status)] = status:GetPersist() end
  end,
}
