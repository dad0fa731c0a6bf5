// The bases of the tests' fakes of the characters' links to the missiles, the turn combat, the
// local player and the maps: no missile, no fighter, no local player, maps without geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/skill_combat_link.h"
#include "tests/support/skill_link_base.h"

namespace znvtest {

// Supplies fixed answers for four interfaces that character code calls out through, so that a fake
// derived from one of them overrides just what its test is about. The classes hold no state and do
// not call each other. Lookups mostly answer with -1, 0 or false, and list outputs are emptied.
// The map base does a little more: its move functions compute an unobstructed end position, and
// FindNpcOnMap searches the live characters.
class NpcMissleLinkBase : public INpcMissleLink {
public:
    int32_t GetTemplateId(uint32_t) override { return -1; }
    int32_t GetCollideRange(uint32_t) override { return 0; }
    int32_t GetCollideHeight(uint32_t) override { return 0; }
    bool IsNearGround(uint32_t) override { return false; }
};

class SkillCombatLinkBase : public ISkillCombatLink {
public:
    // The result is 0 whatever the two arguments are, even for a range that does not contain 0, so
    // runs are repeatable.
    int32_t CombatRand(int32_t, int32_t) override { return 0; }
    // The position is left unwritten, so a caller may read it only after a true result.
    bool GetInitPos(int32_t, SLogicVectorBase&) override { return false; }
    void GetSideNpcs(int32_t, bool, std::vector<int32_t>& out) override { out.clear(); }
};

class NpcPlayerLinkBase : public INpcPlayerLink {
public:
    void OnCombatValChanged(int32_t) override {}
    int32_t GetLastDlgerIndex() override { return -1; }
    // Each flag reads as set, unlike the other queries of this class, which answer with 0, -1 or
    // false. A test of the unset case has to override this.
    bool IsPlayerFlagSet(int32_t) override { return true; }
    int32_t GetNameShowTemplate() override { return 0; }
    uint32_t TakeCharacter(int32_t) override { return 0; }
    void OnLevelUp(int32_t) override {}
    void OnChgMapReady(uint32_t) override {}
    bool OnTransfer(int32_t, int32_t) override { return false; }
    void OnMoved(const SLogicVectorBase&) override {}
    void OnPlayerDeath(int32_t) override {}
    void OnPlayerKill(int32_t) override {}
    void ShowPlayerOnNode(int32_t, uint32_t, const char*) override {}
};

// Maps without collision geometry: moves are free. The fakes say which maps exist.
class NpcMapLinkBase : public INpcMapLink {
public:
    int32_t GetTemplateId(int32_t) override { return 0; }
    int32_t CalcRegionIndex(int32_t, const SLogicVectorBase&) override { return -1; }
    void ChgNpcRegion(int32_t, int32_t, int32_t, int32_t) override {}
    // The delta is applied in full on all three axes: from (100, 200, 50) with delta (5, 0, -10)
    // the result is (105, 200, 40).
    SLogicVectorBase MoveTest3D(int32_t, int32_t, const SLogicVectorBase& from, const SLogicVectorBase& delta) override
    {
        return SLogicVectorBase{from.x + delta.x, from.y + delta.y, from.z + delta.z};
    }
    int32_t GetClientMapIndex() override { return -1; }
    int32_t GetMapType(int32_t) override { return 0; }
    int32_t GetInstanceLevel(int32_t) override { return -1; }
    // The end position is the same sum that MoveTest3D returns; the constant 0 goes with a sweep
    // that was not cut short.
    int32_t SweepNpc3D(int32_t, int32_t, const SLogicVectorBase& from, const SLogicVectorBase& delta,
                       SLogicVectorBase& end) override
    {
        end = SLogicVectorBase{from.x + delta.x, from.y + delta.y, from.z + delta.z};
        return 0;
    }
    // The height is carried over and only x and y change: (10, 20, 5) with dx 3 and dy -4 ends at
    // (13, 16, 5). The false result comes together with a completed move, so the position has to
    // be read from end.
    bool MoveNpc2D(int32_t, int32_t, const SLogicVectorBase& from, int32_t dx, int32_t dy,
                   SLogicVectorBase& end) override
    {
        end = SLogicVectorBase{from.x + dx, from.y + dy, from.z};
        return false;
    }
    // The end position comes from SNpcFreeMoveTo, the client's own helper, so a fake moves
    // characters by the same arithmetic as the code that calls it.
    bool MoveNpcTo(int32_t, int32_t, const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t length,
                   SLogicVectorBase& end) override
    {
        SNpcFreeMoveTo(from, to, length, end);
        return false;
    }
    bool FindFloor(int32_t, int32_t, const SLogicVectorBase&, int32_t&) override { return false; }
    // The position is copied to out unchanged even though the result is false, so out is defined
    // either way.
    bool SnapToGround(int32_t, const SLogicVectorBase& pos, SLogicVectorBase& out) override
    {
        out = pos;
        return false;
    }
    // The answer is 2 for any position, and bodyNpc is set to -1 so that no stale index is left in
    // it.
    int32_t CheckGround(int32_t, int32_t, const SLogicVectorBase&, int32_t& bodyNpc) override
    {
        bodyNpc = -1;
        return 2;
    }
    void CheckTrap(int32_t, int32_t, const SLogicVectorBase&, const SLogicVectorBase&, bool) override {}
    bool ShowsPlayers(int32_t) override { return false; }
    bool HasSpawnTable(int32_t) override { return false; }
    int32_t GetSpawnInt(int32_t, int32_t, int32_t) override { return 0; }
    // An empty string rather than null, so the result can be read as a C string without a test.
    const char* GetSpawnStr(int32_t, int32_t, int32_t) override { return ""; }
    // Any spot counts as free, so the requested position itself is handed back with true.
    bool FindFreeSpot(int32_t, int32_t, const SLogicVectorBase& pos, SLogicVectorBase& spot) override
    {
        spot = pos;
        return true;
    }
    bool GetRevivePos(int32_t, int32_t, SLogicVectorBase&) override { return false; }
    bool TestMapFlag(int32_t, uint32_t) override { return false; }
    bool RegisterBody(int32_t, SNpcCollideRecord*) override { return false; }
    void UnregisterBody(int32_t, SNpcCollideRecord*) override {}
    // As a bit mask, -1 has all 32 bits set.
    int32_t GetCollideMask(int32_t) override { return -1; }
    bool GetPatrolPath(int32_t, SNpcPatrolPath&) override { return false; }
    bool FindNearestPlainTrap(int32_t, const SLogicVectorBase&, int32_t, SLogicVectorBase&, int32_t&) override
    {
        return false;
    }
    void GetNearNpcs(int32_t, const SLogicVectorBase&, int32_t, std::vector<int32_t>& out) override { out.clear(); }
    void OnBossDead(int32_t, int32_t) override {}
    SNpc* FindNpcOnMap(int32_t mapIndex, int32_t id) override
    {
        // Indices 0 to 1023 are tried in ascending order and empty slots are skipped. Should two
        // characters share a map and an id, the one with the lower index is returned; a character
        // at index 1024 or above would not be found.
        for (int32_t i = 0; i < 1024; ++i)
            if (SNpc* npc = SGetLiveNpc(i); npc && npc->GetMapIndex() == mapIndex && npc->GetId() == id)
                return npc;
        return nullptr;
    }
    bool BuildRoute(int32_t, const SLogicVectorBase&, const SLogicVectorBase&) override { return false; }
};

}  // namespace znvtest
