-- The server's script calls: 1 plays a cut-scene, 2 starts a fight's rounds, 3 invites
-- the role into a team, 4 takes the role out of the world back to the role list, 5 sets a gem into
-- a slot of a worn piece, 6 raises a skill of the role's by a level.
S2C = {}
S2C[1] = function(movie) if SessionMovie then SessionMovie(movie) end end
S2C[2] = function() SGetMapSet():GetClientMap():GetCombatMgr():TriggerPlay() end
S2C[3] = function(kind, from) if SessionInvite then SessionInvite(kind, from) end end
S2C[4] = function() SExc2Rolelist() end
S2C[5] = function(...) if Gems then Gems.Inlaid(...) end end
S2C[6] = function(id)
  local me = SGetLocalPlayer()
  local npc = me and me:GetNpc()
  if npc then npc:GetSkillList():ProcessSkillLevelUp(id) end
end
-- 7 and 8 begin and end the player's input of a key the server counts (the meadow's bell): at
-- most one an interval of ms reaches it.
S2C[7] = function(key, interval) G_PlayerCtrl:BeginCatchUserInput(key, interval) end
S2C[8] = function() G_PlayerCtrl:EndCatchUserInput() end
-- 9 has the keeper of the post (his id) ask what the role sends with it.
S2C[9] = function(npc) if MailPost then MailPost.Ask(npc) end end
-- 12 answers the question which instances the role may enter now: the maps, none or more.
S2C[12] = function(...) if MainUI and MainUI.CanEnters then MainUI.CanEnters(...) end end
-- 14 gives a piece of gear its gem slots: its id, how many, and the gem set in the first
-- (genre, detail, particular, level; zeros for none).
S2C[14] = function(...) if Gems and Gems.Slots then Gems.Slots(...) end end
-- 15 opens cells of the gem room the role asked for: how many.
S2C[15] = function(n) if Gems and Gems.RoomOpened then Gems.RoomOpened(n) end end
-- 16 answers the role's reset of its skill points: the list pays the price and resets.
S2C[16] = function()
  local me = SGetLocalPlayer()
  local npc = me and me:GetNpc()
  if npc then npc:GetSkillList():DoResetPoints() end
end
-- 21 answers a purchase of the item mall.
S2C[21] = function(result) IBMgr:OnIBOpRet(result) end
-- 31 answers a change of the bag's lock: the protection flags the server keeps (bit 0 a password
-- exists, bit 1 the lock is on) and 1 when it refused the change.
S2C[31] = function(flags, refused) if BagLock then BagLock.Answer(flags, refused) end end
