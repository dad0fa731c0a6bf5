// Script functions of "NpcSet", the characters' AI and the inter-act events whose script form
// departs from a native member: truth values as 1 or 0, the module's template queries called
// on the module object. Each is named after its script name.
#pragma once

#include <cstdint>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_set.h"

// Each function takes the module or AI object first and makes one native call on it, keeping no
// state of its own. Script numbers used as flags become bool by a test against zero, while ids,
// indexes and coordinates pass on without a range check here. The template queries and the two
// RPID functions call static members, so they never read the object they are given.
inline int ReloadScripts(SNpcSet* self) { return self->ReloadScripts() ? 1 : 0; }
inline const char* GetNpcName(SNpcSet*, int templateId) { return SNpcSet::GetNpcName(templateId); }
inline int GetNpcDlgId(SNpcSet*, int templateId) { return SNpcSet::GetNpcDlgId(templateId); }
inline int IsNpcAutoLsVisible(SNpcSet*, int templateId) { return SNpcSet::IsNpcAutoLsVisible(templateId) ? 1 : 0; }
inline int IsNpcCate(SNpcSet*, int templateId, int category) { return SNpcSet::IsNpcCate(templateId, category) ? 1 : 0; }
// The result is passed on as the native number, not reduced to 1 or 0 as in Add.
inline int Create(SNpcSet* self, int templateId, int level, int grade, int fromReserved, unsigned int serverId,
                  int createModel)
{
    // Any nonzero fromReserved counts as true, so 2 and -1 act like 1; createModel stays a plain
    // int.
    return self->Create(templateId, level, grade, fromReserved != 0, serverId, createModel);
}
// Forwards to AddNpcToMap, the native member's different name.
inline int Add(SNpcSet* self, int index, int mapIndex, int x, int y, int z)
{
    return self->AddNpcToMap(index, mapIndex, x, y, z) ? 1 : 0;
}
inline int RequireRPID(SNpcSet*) { return SNpcSet::RequireRPID(); }
inline void AbandonRPID(SNpcSet*, int node) { SNpcSet::AbandonRPID(node); }
inline void VisibleForAllPlayer(SNpcSet* self, int flag) { self->VisibleForAllPlayer(flag != 0); }
inline int GetVisibleForOtherPlayers(SNpcSet* self) { return self->GetVisibleForOtherPlayers() ? 1 : 0; }
inline void SetVisibleForOtherPlayers(SNpcSet* self, int flag) { self->SetVisibleForOtherPlayers(flag != 0); }

inline int IsLastAtkHitTgt(SNpcAI* self) { return self->IsLastAtkHitTgt() ? 1 : 0; }
inline int JudgeStscType(SNpcAI* self, int a, int b) { return self->JudgeStscType(a, b) ? 1 : 0; }
inline int IsActChainRunning(SNpcAI* self) { return self->IsActChainRunning() ? 1 : 0; }
inline int IsAtomOpRunning(SNpcAI* self) { return self->IsAtomOpRunning() ? 1 : 0; }
inline int IsDoAction(SNpcAI* self, int type) { return self->IsDoAction(type) ? 1 : 0; }
// The count goes through unchecked, zero and negatives included.
inline int FormationGrp(SNpcAI* self, int count) { return self->FormationGrp(count) ? 1 : 0; }
