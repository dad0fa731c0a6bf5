// The missiles' way to the logic maps and the camera (through the logic world's links table),
// and the missile template table's creator.
#include "client/core/client_scene.h"
#include "client/logic/world/logic_link_impls.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/missle/missle.h"
#include "client/logic/missle/missle_map_link.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/player/missle_template.h"

namespace {

// What the geometry's shape test gets: the missile's hit shape and the character's body.
struct SMissleBodyQuery {
    // The shape is held by value, while the body is only pointed to and stays the character's
    // property. A query must therefore not outlive the character it was built from.
    SMissleShape m_Shape;
    const SNpcCollideRecord* m_Body;
};

// Replaces whatever the output held with a copy of the list's indices, in list order. Callers work
// on the copy, so they can move or remove units during their loop without upsetting the region's
// own links.
void CollectIndices(const SMapIndexList& list, std::vector<int32_t>& out)
{
    out.clear();
    for (const SMapIndexList::Node* n = list.First(); n; n = n->m_Next)
        out.push_back(n->m_Index);
}

// Keeps no state: each method that needs a map looks it up again by index, so no map pointer is
// held between calls. When the lookup fails, queries give a neutral answer such as -1, 0 or false,
// and changes do nothing.
class SMissleMapLinkImpl final : public IMissleMapLink {
public:
    bool IsValidMap(int32_t map) override { return SGetLMap(map) != nullptr; }
    int32_t CalcRegionIndex(int32_t map, const SLogicVectorBase& pos) override
    {
        const SLMap* m = SGetLMap(map);
        // Stays -1 if the map does not exist.
        int32_t index = -1;
        if (m)
            m->CalcRegionIndex(pos, index);
        return index;
    }
    // The column and row are written only when the result is true.
    bool GetRegionColRow(int32_t map, int32_t region, int32_t& col, int32_t& row) override
    {
        const SLMap* m = SGetLMap(map);
        const SMapRegion* r = m ? m->GetRegion(region) : nullptr;
        if (!r)
            return false;
        r->GetColRow(col, row);
        return true;
    }
    int32_t AddMissle(int32_t map, int32_t slot, const SLogicVectorBase& pos) override
    {
        SLMap* m = SGetLMap(map);
        return m ? m->AddMissle(slot, pos) : -1;
    }
    void RemoveMissle(int32_t map, int32_t slot, int32_t region) override
    {
        if (SLMap* m = SGetLMap(map))
            m->RemoveMissle(slot, region);
    }
    bool ChgMissleRegion(int32_t map, int32_t slot, int32_t from, int32_t to) override
    {
        SLMap* m = SGetLMap(map);
        return m && m->ChgMissleRegion(slot, from, to);
    }
    int32_t GetNearRegions(int32_t map, const SLogicVectorBase& pos, int32_t* list, int32_t capacity,
                           int32_t distance) override
    {
        const SLMap* m = SGetLMap(map);
        // For an unknown map the count is 0 and the list is left as it was, so callers must read
        // no further than the count.
        return m ? m->GetNearRegions(pos, list, capacity, distance) : 0;
    }
    // A missing map or region empties the output too, so indices from an earlier query never
    // remain in a reused vector.
    void GetRegionNpcs(int32_t map, int32_t region, std::vector<int32_t>& out) override
    {
        const SLMap* m = SGetLMap(map);
        SMapRegion* r = m ? m->GetRegion(region) : nullptr;
        if (r)
            CollectIndices(r->Npcs(), out);
        else
            out.clear();
    }
    void GetRegionMissles(int32_t map, int32_t region, std::vector<int32_t>& out) override
    {
        const SLMap* m = SGetLMap(map);
        SMapRegion* r = m ? m->GetRegion(region) : nullptr;
        if (r)
            CollectIndices(r->Missles(), out);
        else
            out.clear();
    }
    void MoveTestTo(int32_t map, const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t step,
                    SLogicVectorBase& end) override
    {
        // Set first so that a missing map means an unhindered move: going from x 0 to x 100 ends
        // at x 100. Since this write comes before the start is read, the end must not be the same
        // object as the start.
        end = to;
        if (SLMap* m = SGetLMap(map))
            m->GetGeometry().MoveTestTo(from, to, step, end);
    }
    bool ProjectPos(int32_t map, const SLogicVectorBase& pos, SLogicVectorBase& out) override
    {
        SLMap* m = SGetLMap(map);
        int32_t a = 0, b = 0, c = 0;
        // The geometry reports success as 0, hence the negation. The three extra outputs are
        // required by the call and then discarded.
        return m && !m->GetGeometry().ProjectPos(pos, out, a, b, c);
    }
    bool RayTestHit(int32_t map, const SLogicVectorBase& pos) override
    {
        SLMap* m = SGetLMap(map);
        // Casts a short ray straight down, from z to z - 32: a missile at z 100 is tested down to
        // z 68. A result of 0 from the ray test counts as a hit.
        return m && m->GetGeometry().RayTest(pos, SLogicVectorBase{pos.x, pos.y, pos.z - 32}) == 0;
    }
    bool GetGroundHeight(int32_t map, const SLogicVectorBase& pos, int32_t& height) override
    {
        SLMap* m = SGetLMap(map);
        // Zero means success here as well; without a map the height keeps the caller's value.
        return m && !m->GetGeometry().GetGroundHeight(pos, height);
    }
    bool ShapeTouchesBody(int32_t map, const SMissleShape& shape, int32_t npc) override
    {
        SLMap* m = SGetLMap(map);
        SNpc* n = SGetLiveNpc(npc);
        if (!m || !n)
            return false;
        // The query lives on the stack and is passed by address, so it serves this one check only.
        SMissleBodyQuery query{shape, &n->GetCollideRecord()};
        int32_t touched = 0;
        // Here a nonzero result means yes, unlike the ground and projection calls above, where 0
        // does.
        return m->GetGeometry().ShapeCheckShape(shape.m_Kind, &query, &touched) != 0;
    }
    void OnSpawnGone(int32_t map, int32_t point) override
    {
        if (SLMap* m = SGetLMap(map))
            m->GetSpawner().OnSpawnGone(point);
    }
    // Takes no map: the current client scene's camera shakes wherever the missile is, so the
    // caller decides whether the shake applies.
    void ShakeCamera(int32_t duration, int32_t offset, int32_t angle, int32_t blur) override
    {
        SGetClientScene().Camera().Shake(true, SShakeCameraDesc{duration, offset, angle, blur});
    }
};

// One instance is enough for all maps, as the map index comes with each call.
SMissleMapLinkImpl g_MissleMapLink;

// The characters' combat effects find the world's missiles by id.
class SNpcMissleLinkImpl final : public INpcMissleLink {
public:
    // A missile that is gone gives -1 here, while the range and height queries below give 0.
    int32_t GetTemplateId(uint32_t id) override
    {
        const SMissle* m = Find(id);
        return m ? m->GetTemplateId() : -1;
    }
    int32_t GetCollideRange(uint32_t id) override
    {
        const SMissle* m = Find(id);
        return m ? m->GetCollideRange() : 0;
    }
    int32_t GetCollideHeight(uint32_t id) override
    {
        const SMissle* m = Find(id);
        return m ? m->GetCollideHeight() : 0;
    }
    // A missile that cannot be found counts as not near the ground.
    bool IsNearGround(uint32_t id) override
    {
        const SMissle* m = Find(id);
        return m && m->IsNearGround();
    }

private:
    // Looks the missile up anew for each query, so no pointer is kept to one that may disappear in
    // between. Null covers both a missing set and an unknown id.
    static const SMissle* Find(uint32_t id)
    {
        const SMissleSet* set = SGetMissleSet();
        return set ? set->FindMissle(id) : nullptr;
    }
};

SNpcMissleLinkImpl g_NpcMissleLink;

}  // namespace

// The motion data load before the missile templates, so rows find their lines at load.
int32_t SLogicMissleMoveLine(const char* name)
{
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    // A row read while there is no motion table gets -1 as its line.
    return motions ? motions->GetMoveLineIndex(name) : -1;
}

// Both links are static objects that last as long as the program; callers must not delete them.
IMissleMapLink* SLogicMissleMapLink() { return &g_MissleMapLink; }
INpcMissleLink* SLogicNpcMissleLink() { return &g_NpcMissleLink; }

void SFillMissleCfgCreator(SCfgListCreators& table)
{
    // Built once, on the first call, and shared by every table filled later. Being static, it
    // stays valid after this function returns, which the stored pointer relies on.
    static SMissleTemplateSetCreator s_Creator(&SLogicMissleMoveLine);
    table.m_Creators["MissleTemplate"] = &s_Creator;
}
