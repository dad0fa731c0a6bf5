// The skills' link to the characters, their maps, the local player and the NPC motions, and
// handed to the logic world through its links table.
#include <cstdint>
#include <vector>

#include "client/core/client_communication.h"
#include "client/logic/world/logic_link_impls.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_geometry.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player_local/player_parts.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/social/chat_mgr.h"

namespace {

// Accepts null, so the result of SGetLiveNpc can be passed straight in; no character and no map
// both come out as null.
SLMap* MapOf(const SNpc* npc) { return npc ? SGetLMap(npc->GetMapIndex()) : nullptr; }

// The cast motion of a skill action for the character's figure; action -1 counts as 1.
const SNpcMotion* CastMotion(int32_t npc, int32_t actionId)
{
    // The character, the motion table and the motion id are all checked before the lookup, so a
    // negative id from SGetCastMotionId never reaches GetMotion.
    const SNpc* n = SGetLiveNpc(npc);
    const SNpcMotionSet* set = SGetNpcMotionTable();
    const int32_t motion = SGetCastMotionId(actionId == -1 ? 1 : actionId);
    return n && set && motion >= 0 ? set->GetMotion(n->GetFigureId(), motion) : nullptr;
}

// Goes from the character's index to its player index and then to the player, so the index passed
// in is the character's and not the player's.
SPlayer* PlayerOf(int32_t index)
{
    const SNpc* npc = SGetLiveNpc(index);
    return npc ? SGetPlayerByIndex(npc->GetPlayerIndex()) : nullptr;
}

// Keeps no state. Character indices are resolved again at the time of the call, so a caller may
// hold an index whose character has since gone. It then gets a neutral answer (0, -1, false or
// null) and cannot tell a missing character from a real zero. IsDead and IsLineFree are the
// exceptions: they answer true.
class SSkillNpcLinkImpl final : public ISkillNpcLink {
public:
    SNpc* GetNpc(int32_t npc) override { return SGetLiveNpc(npc); }
    // Hands out the address of the character's list, not a copy, so it must not be kept beyond the
    // character.
    SNpcSkillList* GetSkillList(int32_t npc) override
    {
        SNpc* n = SGetLiveNpc(npc);
        return n ? &n->GetSkillList() : nullptr;
    }
    // A missing character counts as dead but not as pending removal, so the two questions differ
    // for an index that no longer resolves.
    bool IsDead(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return !n || n->IsDead();
    }
    bool IsPendingRemoval(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n && n->IsPendingRemoval();
    }
    int32_t GetType(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetType() : -1;
    }
    bool IsClientPlayer(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n && n->IsClientPlayer();
    }
    // The check for a negative index comes first so that -1 cannot match a reserved index that is
    // itself -1. The slot must also hold a live character.
    bool IsLocalPlayerSlot(int32_t npc) override { return npc >= 0 && npc == SGetReservedNpcIndex() && SGetLiveNpc(npc); }
    int32_t GetLevel(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetLevel() : 0;
    }
    int32_t GetLife(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetLife() : 0;
    }
    // Life's limit is read as a compound attribute, while the mana limit below has its own getter
    // on the character.
    int32_t GetLifeUpLimit(int32_t npc) override { return GetCompoundAttr(npc, NPC_CA_LIFEUPLIMIT); }
    void ModLifeV(int32_t npc, int32_t delta) override
    {
        if (SNpc* n = SGetLiveNpc(npc))
            n->ModLifeV(delta);
    }
    int32_t GetMana(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetMana() : 0;
    }
    int32_t GetManaUpLimit(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetManaUpLimit() : 0;
    }
    // Reads, adds and writes back through SetMana. The delta may be negative, and no limit is
    // applied here.
    void ModManaV(int32_t npc, int32_t delta) override
    {
        if (SNpc* n = SGetLiveNpc(npc))
            n->SetMana(n->GetMana() + delta);
    }
    int32_t GetCompoundAttr(int32_t npc, int32_t a) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetCompoundAttrVal(a) : 0;
    }
    bool HasMap(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n && SIsValidNpcMap(n->GetMapIndex());
    }
    int32_t GetForbidSkillCate(int32_t npc, int32_t i) override
    {
        const SLMap* map = MapOf(SGetLiveNpc(npc));
        return map ? map->GetSkillLimitCate(i) : 0;
    }
    // Two characters without a map would both carry a negative index and compare equal, so a
    // negative index is ruled out before the comparison.
    bool IsSameMap(int32_t a, int32_t b) override
    {
        const SNpc* na = SGetLiveNpc(a);
        const SNpc* nb = SGetLiveNpc(b);
        return na && nb && na->GetMapIndex() >= 0 && na->GetMapIndex() == nb->GetMapIndex();
    }
    SLogicVectorBase GetPos(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetPos() : SLogicVectorBase{0, 0, 0};
    }
    int32_t GetDir(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetDir() : 0;
    }
    int32_t GetRadius(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetRadius() : 0;
    }
    // Without a map there is nothing to block the line, so it counts as free. Otherwise a nonzero
    // RayTest result means free.
    bool IsLineFree(int32_t npc, const SLogicVectorBase& from, const SLogicVectorBase& to) override
    {
        SLMap* map = MapOf(SGetLiveNpc(npc));
        return !map || map->GetGeometry().RayTest(from, to) != 0;
    }
    // Collects the indices from the character's own region first, then from its neighbours.
    // Nothing filters by distance or leaves out the character itself; that is up to the caller.
    void GetNearNpcs(int32_t npc, std::vector<int32_t>& out) override
    {
        out.clear();
        const SNpc* n = SGetLiveNpc(npc);
        SLMap* map = MapOf(n);
        if (!map)
            return;
        // The character needs no check of its own here: MapOf gives null for a null character, and
        // that case has already returned.
        const int32_t region = n->GetRegionIndex();
        // Direction -1 stands for the region itself, and 0 to MAP_REGION_DIRS - 1 for its
        // neighbours. A neighbour that does not exist is skipped.
        for (int32_t dir = -1; dir < MAP_REGION_DIRS; ++dir) {
            SMapRegion* r = dir < 0 ? map->GetRegion(region) : map->GetNeighbourRegion(region, dir);
            if (!r)
                continue;
            // The walk's position is kept in the region, so it has to be rewound before NextNpc. A
            // second walk of the same region inside this loop would disturb it.
            r->RestartNpcWalk();
            while (SNpc* other = r->NextNpc())
                out.push_back(other->GetIndex());
        }
    }
    bool IsTargetable(int32_t caster, int32_t target, int32_t flags) override
    {
        const SNpc* c = SGetLiveNpc(caster);
        return c && c->IsTargetable(target, flags);
    }
    // The three outputs are not written here when the character is missing, so read them only
    // after a true result.
    bool GetCastAim(int32_t npc, int32_t skillId, int32_t& yaw, int32_t& pitch, int32_t& extra) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n && n->GetCastAim(skillId, yaw, pitch, extra);
    }
    // Needs the character, its fighter and the fighter's combat; if one of them is missing the
    // answer is -1.
    int32_t GetCombatRound(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        SCombatUnit* unit = n ? n->GetCombatUnit() : nullptr;
        const SCombatMgr* mgr = unit ? unit->GetMgr() : nullptr;
        return mgr ? mgr->GetRound() : -1;
    }
    bool IsGamerType(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n && n->IsGamerType();
    }
    // Sending is held for the client as a whole, so the character's index plays no part.
    void HoldSend(int32_t /*npc*/, bool on) override { SHoldSend(on ? 1 : 0); }
    void OnStatusCommonEvent(int32_t npc, int32_t event, int32_t value) override
    {
        if (SNpc* n = SGetLiveNpc(npc))
            n->GetStatusList().OnCommonEvent(event, value, 0);
    }
    // Always acts on the local player; without one the change is dropped.
    void ChgMatrix(int32_t i, int32_t kind, int32_t id, int32_t formation) override
    {
        if (SPlayer* p = SGetLocalPlayer())
            p->GetCombat().ChgMatrix(i, kind, static_cast<uint32_t>(id), formation);
    }
    // The pointer is an SPlayer passed as void*, so the caller has to cast it back to exactly that
    // type.
    void* GetPlayer(int32_t npc) override { return PlayerOf(npc); }
    int32_t GetProfession(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetProfession() : 0;
    }
    int64_t GetPlayerMoney(int32_t npc) override
    {
        const SPlayer* p = PlayerOf(npc);
        return p ? p->GetMoneyInBox() : 0;
    }
    // A character without a player cannot pay, so a skill that costs money is refused for it.
    bool PlayerPay(int32_t npc, int64_t n) override
    {
        SPlayer* p = PlayerOf(npc);
        return p && p->Pay(n);
    }
    void RefreshCapEF(int32_t npc) override
    {
        if (SPlayer* p = PlayerOf(npc)) {
            p->GetCombat().RefreshCapEF(0);
            p->GetCombat().RefreshCapEF(1);
        }
    }
    // Without a controller manager the registration is dropped and not remembered for later.
    void RegFuncSkill(int32_t skillId) override
    {
        if (SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr())
            ctr->RegFuncSkill(skillId);
    }
    void UnregFuncSkill(int32_t skillId) override
    {
        if (SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr())
            ctr->UnregFuncSkill(skillId);
    }
    void ClearCastLock() override
    {
        if (SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr())
            ctr->ClearCastLock();
    }
    // The outputs are written only on success. The hit count is also the upper bound for the hit
    // index that GetCastHitTime accepts.
    bool GetCastMotion(int32_t npc, int32_t actionId, int32_t& hits, int32_t& frames) override
    {
        const SNpcMotion* m = CastMotion(npc, actionId);
        if (!m)
            return false;
        hits = static_cast<int32_t>(m->m_Hits.size());
        frames = m->m_FrameCount;
        return true;
    }
    // The frame at which the mover lands the hit.
    int32_t GetCastHitTime(int32_t npc, int32_t actionId, int32_t hit) override
    {
        const SNpcMotion* m = CastMotion(npc, actionId);
        if (!m || hit < 0 || hit >= static_cast<int32_t>(m->m_Hits.size()))
            return 0;
        const SMotionSkillDmgKeyFrame& h = m->m_Hits[static_cast<size_t>(hit)];
        // The middle of the hit's frames, rounded down for positive frames: 10 and 15 give 12. The
        // sum is made in 64 bits so that it cannot overflow.
        return static_cast<int32_t>((int64_t{h.GetFirstFrame()} + h.GetLastFrame()) / 2);
    }
    void CancelCast(int32_t npc) override
    {
        if (SNpc* n = SGetLiveNpc(npc))
            n->CancelCast();
    }
    // Changes the entry of the motion table in place, so the new frames hold for whoever uses that
    // motion and not for one character.
    bool ModifyMotionHit(const char* motion, const char* action, int32_t hit, int32_t value, int32_t firstTime,
                         int32_t secondTime) override
    {
        SNpcMotionSet* set = SGetNpcMotionTable();
        const SNpcMotion* m = set ? set->GetMotionByName(motion, action) : nullptr;
        if (!m || hit < 0 || hit >= static_cast<int32_t>(m->m_Hits.size()))
            return false;
        SMotionSkillDmgKeyFrame& h = const_cast<SNpcMotion*>(m)->m_Hits[static_cast<size_t>(hit)];
        h.SetFirstFrame(firstTime);
        h.SetLastFrame(secondTime);
        // The damage parameter is stored in 16 bits, so the value has to lie between -32768 and
        // 32767.
        h.SetDmgParam(static_cast<int16_t>(value));
        return true;
    }
    void ReqChatInRoom(int32_t room, const char* text) override
    {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->ReqChatInRoom(room, text);
    }
    // -1 means there is no local player character. Zero is not used for that, since it passes as
    // an index elsewhere here.
    int32_t GetLocalPlayerNpc() override
    {
        const SNpc* n = SGetLocalPlayerNpc();
        return n ? n->GetIndex() : -1;
    }
    int32_t FindNpcById(uint32_t id) override
    {
        SNpcSet* set = SGetNpcSet();
        const SNpc* n = set ? set->FindNpcByID(id) : nullptr;
        return n ? n->GetIndex() : -1;
    }
};

SSkillNpcLinkImpl g_SkillNpcLink;

}  // namespace

// Hands out the one static instance, so the pointer is never null and must not be deleted.
ISkillNpcLink* SLogicSkillNpcLink() { return &g_SkillNpcLink; }
