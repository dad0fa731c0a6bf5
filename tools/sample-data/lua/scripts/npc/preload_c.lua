-- The characters' AI events; each AI type's handlers come from ./scripts/npc/ai/<type>.lua.
NpcAi = NpcAi or {}
