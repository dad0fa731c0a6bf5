// The base of the tests' fakes of the missiles' link to the maps: no map is valid.
#pragma once

#include <cstdint>
#include <vector>

#include "client/logic/missle/missle_map_link.h"

namespace znvtest {

// Answers the map queries with fixed failure values, so that a derived fake overrides just the
// calls its test needs. List outputs are emptied, while the refused lookups leave their output
// arguments as the caller set them. Movement is the exception: MoveTestTo grants the whole move.
class MissleMapLinkBase : public IMissleMapLink {
public:
    bool IsValidMap(int32_t) override { return false; }
    int32_t CalcRegionIndex(int32_t, const SLogicVectorBase&) override { return -1; }
    bool GetRegionColRow(int32_t, int32_t, int32_t&, int32_t&) override { return false; }
    int32_t AddMissle(int32_t, int32_t, const SLogicVectorBase&) override { return -1; }
    void RemoveMissle(int32_t, int32_t, int32_t) override {}
    bool ChgMissleRegion(int32_t, int32_t, int32_t, int32_t) override { return false; }
    int32_t GetNearRegions(int32_t, const SLogicVectorBase&, int32_t*, int32_t, int32_t) override { return 0; }
    void GetRegionNpcs(int32_t, int32_t, std::vector<int32_t>& out) override { out.clear(); }
    void GetRegionMissles(int32_t, int32_t, std::vector<int32_t>& out) override { out.clear(); }
    // No obstacle is looked for, so a move from (0, 0, 0) to (300, 40, 0) ends at (300, 40, 0).
    // The function returns nothing, which makes end its sole result and means it must be written.
    void MoveTestTo(int32_t, const SLogicVectorBase&, const SLogicVectorBase& to, int32_t,
                    SLogicVectorBase& end) override
    {
        end = to;
    }
    bool ProjectPos(int32_t, const SLogicVectorBase&, SLogicVectorBase&) override { return false; }
    bool RayTestHit(int32_t, const SLogicVectorBase&) override { return false; }
    bool GetGroundHeight(int32_t, const SLogicVectorBase&, int32_t&) override { return false; }
    bool ShapeTouchesBody(int32_t, const SMissleShape&, int32_t) override { return false; }
    void OnSpawnGone(int32_t, int32_t) override {}
    void ShakeCamera(int32_t, int32_t, int32_t, int32_t) override {}
};

}  // namespace znvtest
