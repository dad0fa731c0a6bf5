-- Guard (template 1): each blow taken up again piles it, counted in its first value; what it went
-- through is kept for the session's check.
StatusEnv.Guard = StatusEnv.Guard or { Added = 0, Piled = 0 }
StatusEnv.Templates[1] = {
  OnAdd = function(status, launcher, value, extra, pile)
    local seen = StatusEnv.Guard
    if pile == 1 then
      seen.Piled = seen.Piled + 1
      status:ModIntVal(0, 1)
    else
      seen.Added = seen.Added + 1
      seen.Launcher = launcher and launcher:GetName()
    end
  end,
  -- Its end (not a pile's): the life it had left, 0 once it ran out, more when it was taken off.
  OnRmv = function(status, pile)
    if pile == 0 then StatusEnv.Guard.EndedWith = status:GetPersist() end
  end,
}
