// Script functions of the reward tables, the player's reward, VIP and crafting parts whose
// script name or body departs from a native member; each is named after its script name, which
// the "invalid 'self'" error names. Truth values come back as 1 or 0.
#pragma once

#include <cstdint>

#include "client/logic/item/player_shop_parts.h"
#include "client/logic/social_player/player_social_parts.h"
#include "client/logic/social/reward_mgr.h"

// --- SRewardMgr ---
inline int ChkEndofMonth(SRewardMgr* self) { return self->ChkEndofMonth() ? 1 : 0; }

// --- SPlayerReward ---
inline int ChkHasRcvedTargetReward(SPlayerReward* self, int n) { return self->ChkHasRcvedTargetReward(n) ? 1 : 0; }

// --- SPlayerIBProvider ---
inline int HasFirstIBGift(SPlayerIBProvider* self) { return self->HasFirstIBGift() ? 1 : 0; }
inline int CanFreetransLeague(SPlayerIBProvider* self, unsigned int mask)
{
    return self->CanFreetransLeague(mask) ? 1 : 0;
}
// Takes whatever the recharge page passes and does nothing: recharging is the platform's.
inline void Recharge(SPlayerIBProvider*, int, int, int, int, int, int) {}

// --- SPlayerCompound ---
inline int ChkRulePass(SPlayerCompound* self, int i) { return self->ChkRulePass(i) ? 1 : 0; }
inline int ReqPreCompound(SPlayerCompound* self, unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                          unsigned int e, unsigned int f, unsigned int g)
{
    const uint32_t ids[COMPOUND_SELECTED] = {a, b, c, d, e, f, g};
    return self->ReqPreCompound(ids);
}
inline void ReqCompound(SPlayerCompound* self, int i, int times) { self->ReqCompound(i, times); }
inline void ReqCompound(SPlayerCompound* self, unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                        unsigned int e, unsigned int f, unsigned int g, unsigned int x, unsigned int y)
{
    const uint32_t ids[COMPOUND_SELECTED] = {a, b, c, d, e, f, g};
    self->ReqCompound(ids, x, y);
}
inline void ReqGetCost(SPlayerCompound* self, unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                       unsigned int e, unsigned int f, unsigned int g, unsigned int x, unsigned int y)
{
    const uint32_t ids[COMPOUND_SELECTED] = {a, b, c, d, e, f, g};
    self->ReqGetCost(ids, x, y);
}
inline void ReqBindItem(SPlayerCompound* self, unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                        unsigned int e, unsigned int f, unsigned int g, unsigned int h)
{
    const uint32_t ids[8] = {a, b, c, d, e, f, g, h};
    self->ReqBindItem(ids);
}
