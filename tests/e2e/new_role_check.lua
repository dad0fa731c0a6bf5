-- Run by scripts/run-local --new-role once the input ended: the role made on the role screen
-- entered for the first time, its calling's introduction film played and ended by itself, and
-- its end welcomed the role (NewMovieEnd) before the film's end was told.
local failures = 0
local function check(name, ok, got)
  if ok then print("CHECK ok " .. name) else
    failures = failures + 1
    print("CHECK FAIL " .. name .. " (got " .. tostring(got) .. ")")
  end
end
local me = SGetLocalPlayer()
check("a new role plays, not the listed Hero", me ~= nil and me:GetNpc():GetName() ~= "Hero" and me:GetLevel() == 1,
  me and me:GetNpc():GetName())
check("the server marked the entry as the role's first (IsFirstLogin)", me ~= nil and me:IsFirstLogin() == 1,
  me and me:IsFirstLogin())
-- The middle calling was chosen: the role plays as it, in its calling's player template.
local npc = me and me:GetNpc()
check("the role plays as the calling chosen (GetProf, its character's template)",
  me ~= nil and me:GetProf() == 1 and npc:GetTemplateId() == 4, me and (me:GetProf() .. '/' .. npc:GetTemplateId()))
local intro = MainUI.Intro or {}
local want = (me and me:GetProf() == 2) and 137 or 135
check("the calling's introduction film played", intro.Movie == want and intro.Played == 1, intro.Movie)
check("the film ended by itself", MainUI.MovieEnded == want, MainUI.MovieEnded)
check("its end welcomed the role once, before the end was told", intro.Ended == 1 and intro.Welcomed == 1,
  tostring(intro.Ended) .. '/' .. tostring(intro.Welcomed))
check("no film left loaded", MovieMgr:IsProcess() == 0, MovieMgr:IsProcess())
print("new role check: " .. failures .. " failure(s)")
