// Navigation world: coordinate conversion, collision octree, line and point checks, ground,
// moves, waypoint paths, camera point lists and the ".Nav" file.
#include "engine/core/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/crc32.h"
#include "base/fast_math.h"
#include "engine/core/collision_epoch.h"
#include "engine/core/graphic_object.h"
#include "file/archive.h"

namespace {
// AddCollisionObject, BodyAt and LineCheckLocked must all start from this centre with ROOT_HALF,
// because a node's bounds are worked out again on the way down; a different start would look for
// bodies in the wrong octants.
const SVector3 kNavRootCentre(0.0f, -1000.0f, 0.0f);
// Added to the height of most queries so that a low ledge does not block them. A move from height
// 10 sweeps at 42, passes over a body whose top is at 30, and the ground probe dropped from 42
// then lands on that top.
const float kStepUp = 32.0f;
// How far short of a body a move that runs into it stops.
const float kBodyGap = 2.0f;

// Contact bits of a sweep's hit (the trailing word of its answer): which side of the move was
// blocked. The map geometry hands them on to a moving character as its hit flags.
const int32_t kContactAcross = 2;  // a side face: the move's horizontal part stopped
const int32_t kContactUpDown = 4;  // a top or bottom face, or the floor: its vertical part stopped

int32_t ContactBits(const SNavCheckResult& hit)
{
    // A hit without a node is the base floor, which can only stop vertical motion.
    if (!hit.node)
        return kContactUpDown;
    const SCollisionDesc& d = hit.node->desc;
    const SVector3& p = hit.point;
    if (d.shape == 1) {
        // The normal counts as vertical only when it leans less than 45 degrees from the y axis:
        // (1, 2, 0) compares 4 with 1 and gives kContactUpDown, while an exact tie gives
        // kContactAcross.
        const SVector3 n = p - d.sphere.centre;
        return n.y * n.y > n.x * n.x + n.z * n.z ? kContactUpDown : kContactAcross;
    }
    // The face the hit lies on is the one nearest to it; a corner counts as a side.
    const auto gap = [](float v, float lo, float hi) { return std::min(std::fabs(v - lo), std::fabs(v - hi)); };
    // With a box of 0 to 10 on each axis and a hit at (5, 10, 3), the side gaps are 5 and 3, so
    // across is 3; the vertical gap is 0 and the hit is on the top.
    const float across = std::min(gap(p.x, d.box.min.x, d.box.max.x), gap(p.z, d.box.min.z, d.box.max.z));
    return gap(p.y, d.box.min.y, d.box.max.y) < across ? kContactUpDown : kContactAcross;
}

std::mutex g_CacheLock;
// Holds plain pointers and owns no reference; Release takes an entry out when the last reference
// goes. Touch the map only with g_CacheLock held, as GetOrCreate, CacheSize and Release do.
std::map<uint32_t, SNavigation*>& Cache()
{
    static std::map<uint32_t, SNavigation*> cache;
    return cache;
}

// The string must not be null, since strlen reads it at once.
uint32_t NameCrc(const char* s) { return SToCrc32(s, int(std::strlen(s))); }

// Keeps count equal to the number of items in a node and everything below it, by carrying the
// change up to the root. LineCheckLocked relies on this to skip empty branches. The sum is made in
// 64 bits so that a negative delta works on the unsigned count.
void AddCount(SNavOctreeNode* n, int delta)
{
    for (; n; n = n->parent)
        n->count = uint32_t(int64_t(n->count) + delta);
}

// Segment from + s d, s in [0, 1], against centre +- half.
bool SegmentOverlaps(const SVector3& from, const SVector3& d, const SVector3& inv, const SVector3& c,
                     const SVector3& h)
{
    // lo and hi bound the part of the segment that lies inside the slabs tested so far; each axis
    // can only narrow it, and once it is empty the box is missed.
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A segment that does not move along this axis has no crossing times, and its inv is 0, so
        // it is enough to ask whether it lies within the slab.
        if (d[i] == 0.0f) {
            if (std::fabs(c[i] - from[i]) > h[i])
                return false;
            continue;
        }
        float t0 = (c[i] - h[i] - from[i]) * inv[i], t1 = (c[i] + h[i] - from[i]) * inv[i];
        // A negative direction meets the far side first. From 10 with d -10 against centre 2 and
        // half 2, the times come out as 1 and 0.6 and are swapped to 0.6 and 1.
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi)
            return false;
    }
    return true;
}

// The surface of a sphere counts as inside. A shape other than 0 or 1 contains no point, just as
// ItemHit never reports a hit on it.
bool PointCheck(const SVector3& p, const SCollisionDesc& d)
{
    if (d.shape == 1)
        return (p - d.sphere.centre).SquaredLength() <= d.sphere.radius * d.sphere.radius;
    if (d.shape == 0)
        return d.box.Contains(p);
    return false;
}

// A line check prepared once for the whole tree walk. d is the full displacement, used with inv
// for overlap tests over 0 to 1; dir is its unit vector, used for distances from 0 to length. The
// two scales must not be mixed.
struct Segment {
    SVector3 from, d, inv, dir;
    float length;
};

// Coarse test, then the hit distance along the unit direction; false when no hit.
bool ItemHit(const Segment& s, const SCollisionDesc& desc, float* t)
{
    const SRay ray(s.from, s.dir);
    if (desc.shape == 1) {
        if (!SSegmentHitsSphere(ray, desc.sphere, 1000000.0f))
            return false;
        // A sphere whose centre is level with or behind the start does not block, so a segment
        // that starts inside it can leave if it heads away from the middle. The box branch keeps
        // the same rule.
        if ((desc.sphere.centre - s.from).Dot(s.dir) <= 0.0f)
            return false;
        float dist = 0;
        if (!SRaySphere(ray, desc.sphere, &dist, true))
            return false;
        // The ray has no end, so a hit past the segment's length has to be dropped here.
        if (dist < 0.0f || dist > s.length)
            return false;
        *t = dist;
        return true;
    }
    if (desc.shape == 0) {
        const SBox& b = desc.box;
        if (b.IsNull())
            return false;
        // Only a finite box has a middle and a half size to work with; any other skips this test
        // and the next one and goes straight to the ray test.
        if (b.IsFinite() && !SegmentOverlaps(s.from, s.d, s.inv, b.GetCenter(), b.GetHalfSize()))
            return false;
        if (b.IsFinite() && (b.GetCenter() - s.from).Dot(s.dir) <= 0.0f)
            return false;
        float tn = 0, tf = 0;
        if (!SRayIntersectBox(ray, b, &tn, &tf))
            return false;
        // A near distance below zero, as when the segment starts inside the box, becomes a hit at
        // the start point itself.
        tn = std::max(tn, 0.0f);
        if (tn > s.length)
            return false;
        *t = tn;
        return true;
    }
    return false;
}
}  // namespace

// ---- cache and references -----------------------------------------------------------------------

SNavigation* SNavigation::GetOrCreate(const char* mapName)
{
    if (mapName == nullptr)
        return nullptr;
    // Held across both lookup and insertion, so two threads asking for the same map cannot each
    // create a navigation.
    std::lock_guard<std::mutex> lock(g_CacheLock);
    const uint32_t key = NameCrc(mapName);
    auto it = Cache().find(key);
    if (it != Cache().end()) {
        // The reference is taken while the cache lock is still held; Release counts down under the
        // same lock, so an object found here cannot be deleted before the caller owns its share.
        it->second->AddRef();
        return it->second;
    }
    SNavigation* nav = new SNavigation();
    nav->m_strName = mapName;
    nav->AddRef();
    Cache()[key] = nav;
    return nav;
}

size_t SNavigation::CacheSize()
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    return Cache().size();
}

int SNavigation::AddRef() { return m_nRef.fetch_add(1, std::memory_order_acq_rel) + 1; }

int SNavigation::Release()
{
    // Taken before the count drops. Otherwise GetOrCreate could find the entry between the drop to
    // zero and the erase, and hand out an object about to be deleted.
    std::unique_lock<std::mutex> lock(g_CacheLock);
    const int left = m_nRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        auto it = Cache().find(NameCrc(m_strName.c_str()));
        // Erases the entry only if it is this object's own, so another navigation stored under the
        // same key stays cached.
        if (it != Cache().end() && it->second == this)
            Cache().erase(it);
        // The destructor runs without the cache lock. After the delete only the local count is
        // used, never a member.
        lock.unlock();
        delete this;
    }
    return left;
}

// A navigation made later at the same address must not be taken for this one.
SNavigation::~SNavigation() { SBumpCollisionEpoch(); }

// ---- setup --------------------------------------------------------------------------------------

void SNavigation::SetFloor(const SVector3& centre, float halfX, float halfZ)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_FloorCentre = centre;
    m_fFloorHalfX = halfX;
    m_fFloorHalfZ = halfZ;
    // The epoch is raised after a change that can alter the answer of a line or point check, such
    // as a new floor or a body added or removed.
    SBumpCollisionEpoch();
}

void SNavigation::SetReady(bool ready)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_bReady = ready ? 1 : 0;
    SBumpCollisionEpoch();
}

void SNavigation::SetWaypoints(const std::vector<SVector3>& points, const std::vector<std::vector<uint32_t>>& distances)
{
    // No epoch change here: line and point checks never read the waypoints. distances[i][j] is the
    // cost from waypoint i to waypoint j, with NOT_CONNECTED for no link; FindPath copes with rows
    // that are missing or short.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Waypoints = points;
    m_Distances = distances;
}

void SNavigation::SetCameraList(const char* name, const std::vector<SLogicCameraPoint>& points)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_CameraLists[NameCrc(name)] = points;
}

// ---- conversions --------------------------------------------------------------------------------

SVector3 SNavigation::ToEngine(float x, float y, float h) const
{
    // Logic y runs against engine z, and logic height is engine y. With a map box from (-100, 0,
    // -100) to (100, 50, 100), logic (10, 20) at height 5 becomes engine (-90, 5, 80).
    return SVector3(m_BoxMin.x + x, m_BoxMin.y + h, m_BoxMax.z - y);
}

SLogicVectorF SNavigation::ToLogicF(const SVector3& e) const
{
    SLogicVectorF r;
    // Exact inverse of ToEngine, apart from rounding: in the same map box, engine (-90, 5, 80)
    // gives back x 10, y 20 and height 5. A change to one must be mirrored in the other.
    r.x = e.x - m_BoxMin.x;
    r.y = m_BoxMax.z - e.z;
    r.z = e.y - m_BoxMin.y;
    return r;
}

SLogicVectorBase SNavigation::ToLogic(const SVector3& e) const
{
    const SLogicVectorF f = ToLogicF(e);
    return SLogicVectorBase{STruncToInt(f.x), STruncToInt(f.y), STruncToInt(f.z)};
}

int SNavigation::EngineToLogic(SLogicVectorBase* out, const SVector3& engine)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // An unusable navigation answers 0 and leaves the output as it was; the other three
    // conversions do the same.
    if (!Usable())
        return 0;
    *out = ToLogic(engine);
    return 1;
}

int SNavigation::EngineToLogicF(SLogicVectorF* out, const SVector3& engine)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    *out = ToLogicF(engine);
    return 1;
}

int SNavigation::LogicToEngine(SVector3* out, const SLogicVectorBase& l)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    *out = ToEngine(float(l.x), float(l.y), float(l.z));
    return 1;
}

int SNavigation::LogicToEngineF(SVector3* out, const SLogicVectorF& l)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    *out = ToEngine(l.x, l.y, l.z);
    return 1;
}

// Reported in logic axes, so the second value is the extent along engine z and the third is the
// height.
int SNavigation::GetMapSize(SLogicVectorBase* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    *out = SLogicVectorBase{STruncToInt(m_BoxMax.x - m_BoxMin.x), STruncToInt(m_BoxMax.z - m_BoxMin.z),
                            STruncToInt(m_BoxMax.y - m_BoxMin.y)};
    return 1;
}

void SNavigation::Reserved12(SLogicVectorBase* out)
{
    if (out)
        *out = SLogicVectorBase{0, 0, 0};
}

// ---- collision objects --------------------------------------------------------------------------

void SNavigation::RemoveObject(int32_t id)
{
    auto it = m_Objects.find(id);
    if (it == m_Objects.end())
        return;
    SCollisionNode* item = it->second.get();
    // The tree holds a plain pointer to the item while m_Objects owns it, so the item must leave
    // its node before the map entry is erased, or later checks would follow a dangling pointer.
    if (SNavOctreeNode* n = item->node) {
        auto pos = std::find(n->items.begin(), n->items.end(), item);
        if (pos != n->items.end()) {
            n->items.erase(pos);
            AddCount(n, -1);
        }
    }
    m_Objects.erase(it);
    SBumpCollisionEpoch();
}

void SNavigation::EnsureCollisionTable()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_pRoot) {
        m_pRoot.reset(new SNavOctreeNode());
        SBumpCollisionEpoch();
    }
}

bool SNavigation::AddCollisionObject(int32_t id, const SCollisionData& data, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Adding an id that exists replaces its body. The old one goes first, so it is gone even when
    // the new one is turned down below.
    RemoveObject(id);
    std::unique_ptr<SCollisionNode> item(new SCollisionNode());
    SCollisionDesc& d = item->desc;
    d.shape = data.shape;
    std::copy(data.words, data.words + 5, d.words);
    // The data gives the box by its centre in x and z but by its base in y. Centre 10 with width 4
    // spans 8 to 12, while base 5 with height 3 spans 5 to 8.
    d.box.SetExtents(SVector3(data.boxCentreX - data.boxWidth * 0.5f, data.boxBaseY, data.boxCentreZ - data.boxDepth * 0.5f),
                     SVector3(data.boxCentreX + data.boxWidth * 0.5f, data.boxBaseY + data.boxHeight,
                              data.boxCentreZ + data.boxDepth * 0.5f));
    // Both volumes are filled whatever the shape. The box alone decides the range tests and the
    // place in the octree, so a sphere body needs a box that encloses it or checks may not reach
    // it.
    d.sphere = SSphere(data.sphereRadius, SVector3(data.sphereX, data.sphereY, data.sphereZ));
    const SBox& b = d.box;
    if (b.max.x < -ROOT_HALF || b.min.x > ROOT_HALF || b.max.z < -ROOT_HALF || b.min.z > ROOT_HALF ||
        data.boxBaseY < -ROOT_HALF - data.boxHeight || data.boxBaseY > ROOT_HALF)
        return false;
    // Mode 0 accepts no bodies, mode 2 accepts them without regard to the map box, and any other
    // mode wants the body's box to touch or overlap the map box.
    if (m_nBoundsMode == 0)
        return false;
    if (m_nBoundsMode != 2) {
        const bool overlaps = b.min.x <= m_BoxMax.x && b.max.x >= m_BoxMin.x && b.min.y <= m_BoxMax.y &&
                              b.max.y >= m_BoxMin.y && b.min.z <= m_BoxMax.z && b.max.z >= m_BoxMin.z;
        if (!overlaps)
            return false;
    }
    item->id = id;
    item->value = value;
    if (!m_pRoot)
        m_pRoot.reset(new SNavOctreeNode());
    InsertItem(m_pRoot.get(), item.get(), kNavRootCentre, ROOT_HALF);
    if (item->node == nullptr)
        return false;
    // Moving the owner does not move the item, so the pointer InsertItem put in the tree stays
    // valid.
    m_Objects[id] = std::move(item);
    SBumpCollisionEpoch();
    return true;
}

// Puts the item in the smallest existing node that holds it without crossing a middle plane, and
// splits a full node on the way. The caller passes the node's own centre and half size.
void SNavigation::InsertItem(SNavOctreeNode* node, SCollisionNode* item, const SVector3& c, float h)
{
    const SBox& b = item->desc.box;
    int octant = 0;
    bool straddles = false;
    for (int axis = 0; axis < 3 && !straddles; ++axis) {
        // Bit 4 stands for the high side of x, 2 for y and 1 for z, the numbering SOctantCentre
        // must share. Around centre 0, a box at x 1 to 2, y -3 to -1 and z 4 to 5 gets octant 5. A
        // box that crosses a plane stays in this node.
        if (c[axis] < b.min[axis])
            octant |= 4 >> axis;
        else if (c[axis] < b.max[axis])
            straddles = true;
    }
    if (!straddles && node->children) {
        InsertItem(&node->children[octant], item, SOctantCentre(c, h, octant), h * 0.5f);
        return;
    }
    // The fifth item splits a node that holds four, but only while the children's half size stays
    // above 100; this limit stops the recursion when many bodies crowd one spot. A node that
    // already has children may hold more than four straddling items.
    if (!node->children && node->items.size() > 3 && h * 0.5f > 100.0f) {
        node->children.reset(new SNavOctreeNode[8]);
        for (int i = 0; i < 8; ++i)
            node->children[i].parent = node;
        std::vector<SCollisionNode*> taken;
        taken.swap(node->items);
        // The taken items leave the count before they go in again, because InsertItem adds one for
        // each. Without this, four items moved into the children would be counted as eight.
        AddCount(node, -int(taken.size()));
        for (SCollisionNode* t : taken) {
            t->node = nullptr;
            InsertItem(node, t, c, h);
        }
        InsertItem(node, item, c, h);
        return;
    }
    // A node splits past three: room for four at once, not by doubling from one.
    if (node->items.capacity() == 0) node->items.reserve(4);
    node->items.push_back(item);
    AddCount(node, 1);
    item->node = node;
}

// ---- checks -------------------------------------------------------------------------------------

bool SNavigation::PointCollision(const SVector3& p, int32_t excludedId)
{
    return BodyAt(p, excludedId) != nullptr;
}

// Returns the first body found to contain the point, not the nearest. With overlapping bodies the
// answer depends on the order in the tree.
const SCollisionNode* SNavigation::BodyAt(const SVector3& p, int32_t excludedId)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_pRoot)
        return nullptr;
    // Each query takes a new stamp and marks the items it has tested. The marks are written into
    // the shared items, so even a pure query needs the lock.
    const uint32_t stamp = ++m_nStamp;
    struct Walk {
        static const SCollisionNode* Run(const SNavOctreeNode* n, const SVector3& c, float h, const SVector3& p,
                                         uint32_t stamp, int32_t excluded)
        {
            // The limits are inclusive, so a point on the plane between two octants is looked up
            // in both.
            if (std::fabs(p.x - c.x) > h || std::fabs(p.y - c.y) > h || std::fabs(p.z - c.z) > h)
                return nullptr;
            for (SCollisionNode* item : n->items) {
                if (item->stamp == stamp || item->id == excluded)
                    continue;
                item->stamp = stamp;
                if (PointCheck(p, item->desc))
                    return item;
            }
            if (n->children) {
                for (int i = 0; i < 8; ++i) {
                    if (const SCollisionNode* hit =
                            Run(&n->children[i], SOctantCentre(c, h, i), h * 0.5f, p, stamp, excluded))
                        return hit;
                }
            }
            return nullptr;
        }
    };
    return Walk::Run(m_pRoot.get(), kNavRootCentre, ROOT_HALF, p, stamp, excludedId);
}

bool SNavigation::OnFloor(const SVector3& p) const
{
    return std::fabs(p.x - m_FloorCentre.x) <= m_fFloorHalfX && std::fabs(p.z - m_FloorCentre.z) <= m_fFloorHalfZ;
}

// Brings a point into the floor rectangle, and lifts it to floor height if it is below.
void SNavigation::ClampToFloor(SVector3& p) const
{
    const float x0 = m_FloorCentre.x - m_fFloorHalfX, x1 = m_FloorCentre.x + m_fFloorHalfX;
    const float z0 = m_FloorCentre.z - m_fFloorHalfZ, z1 = m_FloorCentre.z + m_fFloorHalfZ;
    p.x = std::max(x0, std::min(x1, p.x));
    // Must be worked out before p.z is clamped, since afterwards it would always hold. With a
    // floor at the origin and half sizes of 50, (60, -3, 10) becomes (50, 0, 10), while (60, -3,
    // 70) becomes (50, -3, 50) and keeps its height.
    const bool zInside = p.z >= z0 && p.z <= z1;
    p.z = std::max(z0, std::min(z1, p.z));
    if (zInside)
        p.y = std::max(p.y, m_FloorCentre.y);
}

bool SNavigation::LineCheckEngine(const SVector3& from, const SVector3& to, int32_t excludedId, SNavCheckResult* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return LineCheckLocked(from, to, excludedId, out);
}

bool SNavigation::LineCheckLocked(const SVector3& from, const SVector3& to, int32_t excludedId, SNavCheckResult* out)
{
    // The caller holds m_Lock. Bodies are searched first, and the floor is asked only when none
    // was hit, so a true answer with a null node means the floor.
    const uint32_t stamp = ++m_nStamp;
    Segment s;
    s.from = from;
    s.d = to - from;
    // The zero put in for a still axis is never used as a reciprocal: SegmentOverlaps handles such
    // an axis separately.
    for (int i = 0; i < 3; ++i)
        s.inv[i] = s.d[i] != 0.0f ? 1.0f / s.d[i] : 0.0f;
    s.length = s.d.Length();
    s.dir = s.d.GetNormalized();
    // The chosen hit is the nearest one along the segment.
    bool found = false;
    SNavCheckResult best;
    struct Walk {
        static void Run(const SNavOctreeNode* n, const SVector3& c, float h, const Segment& s, uint32_t stamp,
                        int32_t excluded, bool& found, SNavCheckResult& best)
        {
            if (n->count == 0 || !SegmentOverlaps(s.from, s.d, s.inv, c, SVector3(h, h, h)))
                return;
            for (SCollisionNode* item : n->items) {
                if (item->stamp == stamp || item->id == excluded)
                    continue;
                item->stamp = stamp;
                float t = 0;
                if (!ItemHit(s, item->desc, &t))
                    continue;
                // On equal distances the first body found is kept.
                if (!found || t < best.distance) {
                    best.node = item;
                    best.point = s.from + s.dir * t;
                    best.distance = t;
                    found = true;
                }
            }
            // The children are searched even after a hit, because octants are visited by number
            // and not by distance, and a later one may hold a nearer body.
            if (n->children) {
                for (int i = 0; i < 8; ++i)
                    Run(&n->children[i], SOctantCentre(c, h, i), h * 0.5f, s, stamp, excluded, found, best);
            }
        }
    };
    if (m_pRoot)
        Walk::Run(m_pRoot.get(), kNavRootCentre, ROOT_HALF, s, stamp, excludedId, found, best);
    if (!found) {
        float t = 0;
        // The base floor ends at its rectangle: beyond it lies no ground, however the hit would clamp.
        if (SRayPlane(SRay(from, s.dir), SPlane(SVector3(0, 1, 0), -m_FloorCentre.y), &t) && t <= s.length &&
            OnFloor(from + s.dir * t)) {
            best.node = nullptr;
            best.point = from + s.dir * t;
            best.distance = t;
            found = true;
        }
    }
    if (!found)
        return false;
    // Only the point is clamped; the distance stays the one measured along the segment.
    ClampToFloor(best.point);
    if (out)
        *out = best;
    return true;
}

// ---- logic queries ------------------------------------------------------------------------------

int SNavigation::GetGroundHeight(int32_t x, int32_t y, int32_t fromHeight, SNavResult* outPoint, int32_t* outHeight)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    // The probe starts a step above the given height, so from 100 it begins at 132 and can find a
    // ledge at 120, but never starts above the map's top.
    SVector3 top = ToEngine(float(x), float(y), float(fromHeight) + kStepUp);
    top.y = std::min(top.y, m_BoxMax.y);
    const SVector3 bottom(top.x, m_BoxMin.y, top.z);
    SNavCheckResult hit;
    if (!LineCheckLocked(top, bottom, -1, &hit))
        return 0;
    const SLogicVectorBase l = ToLogic(hit.point);
    if (outPoint) {
        outPoint->flag = 1;
        outPoint->pos = l;
    }
    if (outHeight)
        *outHeight = l.z;
    return 1;
}

int SNavigation::TryMove(const SLogicVectorBase& start, int32_t tx, int32_t ty, float maxDistance, SNavResult* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    return TryMoveLocked(start, tx, ty, maxDistance, out);
}

int SNavigation::TryMoveLocked(const SLogicVectorBase& start, int32_t tx, int32_t ty, float maxDistance,
                               SNavResult* out)
{
    // The sweep runs level at the start height plus the step. The caller holds m_Lock. The answer
    // is 1 only for an unblocked move that ends over ground; a blocked one answers 0, yet still
    // fills the result with the place where it stopped.
    const SVector3 a = ToEngine(float(start.x), float(start.y), float(start.z) + kStepUp);
    const SVector3 b = ToEngine(float(tx), float(ty), float(start.z) + kStepUp);
    const SVector3 delta = b - a;
    // A target 100 away with a limit of 30 is swept for 30 only, so a body beyond the limit does
    // not matter.
    const float move = std::min(maxDistance, delta.Length());
    const SVector3 dir = delta.GetNormalized();
    const SVector3 e = a + dir * move;
    SNavResult result;
    result.pos = start;
    int ok = 0;
    // A character standing inside a body (set down there) is not held by it: it walks out.
    const SCollisionNode* inside = BodyAt(ToEngine(float(start.x), float(start.y), float(start.z)), -1);
    const int32_t excluded = inside ? inside->id : -1;
    SNavCheckResult hit;
    // Only a body stops the move; a hit on the floor, which has no node, goes on to the ground
    // probe as a free move.
    if (LineCheckLocked(a, e, excluded, &hit) && hit.node != nullptr) {
        // Stopped short of the body, not on its face: standing on it would count as inside it, and
        // every way off it that passes its middle would be held.
        const SVector3 stop = hit.point - dir * std::min(kBodyGap, hit.distance);
        SNavCheckResult ground;
        if (LineCheckLocked(stop, SVector3(stop.x, m_BoxMin.y, stop.z), -1, &ground)) {
            const SLogicVectorBase end = ToLogic(ground.point);
            // The landing place may lie inside a body other than the one being left; the character
            // then stays at the start.
            const SCollisionNode* body =
                BodyAt(ToEngine(float(end.x), float(end.y), float(end.z)), excluded);
            result.flag = 1;
            result.pos = body ? start : end;
        }
    } else {
        SNavCheckResult ground;
        if (LineCheckLocked(e, SVector3(e.x, m_BoxMin.y, e.z), -1, &ground)) {
            const SLogicVectorBase le = ToLogic(e), lg = ToLogic(ground.point);
            result.flag = 1;
            // Only the height comes from the ground hit. Its point may have been clamped to the
            // floor rectangle, so x and y are taken from the end of the sweep.
            result.pos = SLogicVectorBase{le.x, le.y, lg.z};
            ok = 1;
        }
    }
    if (out)
        *out = result;
    return ok;
}

int SNavigation::GetReachablePoint(int32_t fromX, int32_t fromY, int32_t fromHeight, int32_t toX, int32_t toY,
                                   SLogicVectorF* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    const SVector3 a = ToEngine(float(fromX), float(fromY), float(fromHeight) + kStepUp);
    const SVector3 b = ToEngine(float(toX), float(toY), float(fromHeight) + kStepUp);
    SNavCheckResult hit;
    SVector3 probe = b;
    int32_t excluded = -1;
    if (LineCheckLocked(a, b, -1, &hit) && hit.node) {
        probe = hit.point;
        // The blocking body is left out of the drop, since the probe starts on its face and could
        // otherwise hit that body again instead of the ground beneath.
        excluded = hit.node->id;
    }
    SNavCheckResult ground;
    SVector3 result = probe;
    if (LineCheckLocked(probe, SVector3(probe.x, m_BoxMin.y, probe.z), excluded, &ground))
        result = ground.point;
    if (out)
        *out = ToLogicF(result);
    // Answers 1 even when no ground is found; the result is then the probe point itself, at the
    // raised height.
    return 1;
}

int SNavigation::LineCheck2D(const SLogicVectorBase& from, const SLogicVectorBase& to, SNavResult* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    SNavCheckResult hit;
    if (!LineCheckLocked(ToEngine(float(from.x), float(from.y), float(from.z) + kStepUp),
                         ToEngine(float(to.x), float(to.y), float(to.z) + kStepUp), -1, &hit)) {
        if (out) {
            out->flag = 0;
            out->pos = to;
            out->extra = 0;
        }
        // Here 1 means a clear line and 0 a hit, the reverse of LineCheckFloat. The floor counts
        // as a hit in both.
        return 1;
    }
    if (out) {
        out->flag = 1;
        out->pos = ToLogic(hit.point);
        out->extra = ContactBits(hit);
    }
    return 0;
}

int SNavigation::LineCheckFloat(const SLogicVectorF& from, const SLogicVectorF& to, SLogicVectorF* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    SNavCheckResult hit;
    const SVector3 a = ToEngine(from.x, from.y, from.z + kStepUp), b = ToEngine(to.x, to.y, to.z + kStepUp);
    const bool hitSomething = LineCheckLocked(a, b, -1, &hit);
    // A clear line gives back the target at its own height, without the step added for the check.
    if (out)
        *out = ToLogicF(hitSomething ? hit.point : ToEngine(to.x, to.y, to.z));
    return hitSomething ? 1 : 0;
}

int SNavigation::LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // An unusable navigation reports a clear line here, unlike the other checks. The line is also
    // taken at the exact heights given, with no step.
    if (!Usable())
        return 1;
    SNavCheckResult hit;
    if (!LineCheckLocked(ToEngine(float(from.x), float(from.y), float(from.z)),
                         ToEngine(float(to.x), float(to.y), float(to.z)), -1, &hit))
        return 1;
    if (out)
        *out = ToLogic(hit.point);
    return 0;
}

int SNavigation::CheckPosition(const SLogicVectorBase& position, SNavResult* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!Usable())
        return 0;
    const SVector3 p = ToEngine(float(position.x), float(position.y), float(position.z));
    // Answers 2 inside a body, 1 when something carries the position, 0 otherwise. PointCollision
    // takes m_Lock again, which works because the mutex is recursive.
    if (PointCollision(p, -1)) {
        if (out)
            out->pos = position;
        return 2;
    }
    SNavCheckResult hit;
    if (LineCheckLocked(p, SVector3(p.x, std::max(p.y - kStepUp, m_BoxMin.y), p.z), -1, &hit)) {
        if (out)
            out->pos = position;
        return 1;
    }
    const bool inside = std::fabs(p.x - m_FloorCentre.x) < m_fFloorHalfX && std::fabs(p.z - m_FloorCentre.z) < m_fFloorHalfZ;
    // Reached when the short probe down met nothing, as for a position below the floor. Such a
    // position is accepted and its height set to that of the floor.
    if (inside && p.y - m_FloorCentre.y <= kStepUp) {
        if (out) {
            out->flag = 1;
            out->pos = SLogicVectorBase{position.x, position.y, STruncToInt(m_FloorCentre.y - m_BoxMin.y)};
            out->extra = 0;
        }
        return 1;
    }
    return 0;
}

int SNavigation::FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, SLogicVectorBase* outPoints,
                          int32_t* outCount)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // outCount carries the capacity in and the number of points out. Zero or less sets no limit,
    // so outPoints must then have room for every waypoint plus the two ends.
    const size_t capacity = *outCount > 0 ? size_t(*outCount) : SIZE_MAX;
    if (!Usable() || m_Waypoints.empty() || m_Distances.empty() || capacity < 2)
        return 0;
    auto horizontal = [](const SLogicVectorBase& a, const SLogicVectorBase& b) {
        // The differences are made in double, so far apart coordinates cannot overflow an integer.
        // The length is cut to whole units: (3, 4) gives 5 and (1, 1) gives 1, so a sweep may end
        // less than one unit short.
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        return float(int64_t(std::sqrt(dx * dx + dy * dy)));
    };
    SNavResult r;
    // When the straight way is free, the path is just the two ends and the waypoints are not
    // consulted.
    if (TryMoveLocked(start, end.x, end.y, horizontal(start, end), &r)) {
        outPoints[0] = start;
        outPoints[1] = end;
        *outCount = 2;
        return 1;
    }
    const size_t n = m_Waypoints.size();
    // Nearest waypoint reachable in a straight line from p; -1 when none.
    auto nearestReachable = [&](const SLogicVectorBase& p) {
        const SVector3 pe = ToEngine(float(p.x), float(p.y), float(p.z));
        int best = -1;
        float bestCost = float(NOT_CONNECTED);
        for (size_t i = 0; i < n; ++i) {
            const SLogicVectorBase w = ToLogic(m_Waypoints[i]);
            SNavResult tr;
            if (!TryMoveLocked(p, w.x, w.y, horizontal(p, w), &tr))
                continue;
            const float dx = m_Waypoints[i].x - pe.x, dz = m_Waypoints[i].z - pe.z;
            const float cost = std::sqrt(dx * dx + dz * dz);
            if (cost < bestCost) {
                bestCost = cost;
                best = int(i);
            }
        }
        return best;
    };
    const int a = nearestReachable(start);
    if (a < 0)
        return 0;
    // The test for the far end also sweeps from the end out to the waypoint, not from the waypoint
    // in.
    const int b = nearestReachable(end);
    if (b < 0)
        return 0;
    // A short or ragged row counts as not connected.
    auto edge = [&](size_t i, size_t j) -> uint32_t {
        return i < m_Distances.size() && j < m_Distances[i].size() ? m_Distances[i][j] : uint32_t(NOT_CONNECTED);
    };
    std::vector<uint32_t> dist(n);
    std::vector<size_t> previous(n, 0);
    std::vector<char> visited(n, 0);
    for (size_t k = 0; k < n; ++k) {
        // Shortest path search from waypoint a, seeded with its direct links; an unlinked waypoint
        // keeps NOT_CONNECTED until a detour reaches it.
        dist[k] = edge(size_t(a), k);
        if (dist[k] != uint32_t(NOT_CONNECTED))
            previous[k] = size_t(a);
    }
    visited[size_t(a)] = 1;
    for (size_t round = 1; round < n; ++round) {
        size_t k = n;
        for (size_t j = 0; j < n; ++j) {
            if (!visited[j] && dist[j] < uint32_t(NOT_CONNECTED) && (k == n || dist[j] < dist[k]))
                k = j;
        }
        // No unvisited waypoint can be reached any more, so further rounds would change nothing.
        if (k == n)
            break;
        visited[k] = 1;
        for (size_t j = 0; j < n; ++j) {
            const uint32_t e = edge(k, j);
            if (visited[j] || e == uint32_t(NOT_CONNECTED))
                continue;
            // Summed in 64 bits so that large costs cannot wrap round and look cheap. With a
            // direct cost of 10 and a detour of 3 plus 4, the distance becomes 7 and k is stored
            // as the step before j.
            if (uint64_t(dist[k]) + e < dist[j]) {
                dist[j] = dist[k] + e;
                previous[j] = k;
            }
        }
    }
    // When both ends share a waypoint, no link is needed, whatever the table says about a
    // waypoint's distance to itself.
    if (size_t(b) != size_t(a) && dist[size_t(b)] == uint32_t(NOT_CONNECTED))
        return 0;
    std::vector<size_t> chain;
    // Follows the predecessors back from b, so the chain comes out reversed. The size test ends
    // the walk even if it never meets a.
    for (size_t k = size_t(b); ; k = previous[k]) {
        chain.push_back(k);
        if (k == size_t(a) || chain.size() > n)
            break;
    }
    std::reverse(chain.begin(), chain.end());
    if (chain.size() + 2 > capacity)
        return 0;
    int32_t count = 0;
    outPoints[count++] = start;
    for (size_t k : chain)
        outPoints[count++] = ToLogic(m_Waypoints[k]);
    outPoints[count++] = end;
    *outCount = count;
    return 1;
}

int SNavigation::GetCameraPoints(const char* listName, SLogicCameraPoint* outPoints, int32_t* outCount,
                                 int32_t maxCount, const char* fromName, const char* toName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Cleared before the tests below, so a refused request reports no points.
    if (outCount)
        *outCount = 0;
    if (listName == nullptr || !m_bReady || outPoints == nullptr || maxCount <= 0)
        return 0;
    auto it = m_CameraLists.find(NameCrc(listName));
    if (it == m_CameraLists.end() || it->second.empty())
        return 0;
    const std::vector<SLogicCameraPoint>& list = it->second;
    // Finds a point by the CRC of its name; a null or unknown name falls back to the given end of
    // the list.
    auto indexOf = [&](const char* name, size_t fallback) {
        if (name == nullptr)
            return fallback;
        const uint32_t crc = NameCrc(name);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].name == crc)
                return i;
        }
        return fallback;
    };
    const size_t first = indexOf(fromName, 0), last = indexOf(toName, list.size() - 1);
    // The range is copied in list order even if the names are given the other way round: from
    // index 3 to index 1 yields points 1, 2 and 3.
    const size_t lo = std::min(first, last), hi = std::max(first, last);
    int32_t count = 0;
    for (size_t i = lo; i <= hi && count < maxCount; ++i)
        outPoints[count++] = list[i];
    if (outCount)
        *outCount = count;
    return 1;
}

// ---- file ---------------------------------------------------------------------------------------

bool SNavigation::Load(const char* path)
{
    SGMemArchive archive;
    if (path == nullptr || !archive.Open(path))
        return false;
    return Read(archive);
}

bool SNavigation::Read(SArchive& archive)
{
    // The failure state is shared by archive reads, so an old failure is cleared first and each
    // failing exit clears its own. All data goes into locals, and a failed read leaves the
    // navigation as it was.
    SArClearFailure();
    uint32_t ignored = 0, version = 0;
    // The first word is only stepped over; the second decides whether camera lists and point names
    // follow.
    SArRead(archive, ignored);
    SArRead(archive, version);
    SVector3 mn, mx, floor;
    uint32_t mode = 1;
    float hx = 0, hz = 0;
    for (int i = 0; i < 3; ++i)
        SArRead(archive, mn[i]);
    for (int i = 0; i < 3; ++i)
        SArRead(archive, mx[i]);
    SArRead(archive, mode);
    for (int i = 0; i < 3; ++i)
        SArRead(archive, floor[i]);
    SArRead(archive, hx);
    SArRead(archive, hz);
    uint32_t count = 0;
    SArRead(archive, count);
    // Every length is checked against what is left before anything is reserved.
    if (SArFailed() || count > SArLeft(archive) / 12) {
        SArFail("navigation waypoints");
        SArClearFailure();
        return false;
    }
    std::vector<SVector3> points(count);
    for (SVector3& p : points)
        for (int i = 0; i < 3; ++i)
            SArRead(archive, p[i]);
    uint32_t rows = 0;
    SArRead(archive, rows);
    // Each row takes at least the 4 bytes of its column count, even when it is empty.
    if (SArFailed() || rows > SArLeft(archive) / 4) {
        SArFail("navigation distance rows");
        SArClearFailure();
        return false;
    }
    std::vector<std::vector<uint32_t>> dist(rows);
    for (auto& row : dist) {
        uint32_t cols = 0;
        SArRead(archive, cols);
        if (SArFailed() || cols > SArLeft(archive) / 4) {
            SArFail("navigation distance columns");
            SArClearFailure();
            return false;
        }
        row.resize(cols);
        for (uint32_t& d : row)
            SArRead(archive, d);
    }
    std::map<uint32_t, std::vector<SLogicCameraPoint>> lists;
    if (version >= VERSION_CAMERA_LISTS) {
        uint32_t listCount = 0;
        SArRead(archive, listCount);
        // A list takes at least 8 bytes, for its name CRC and its point count.
        if (SArFailed() || listCount > SArLeft(archive) / 8) {
            SArFail("navigation camera lists");
            SArClearFailure();
            return false;
        }
        const uint32_t pointBytes = version >= VERSION_POINT_NAMES ? 16 : 12;
        for (uint32_t l = 0; l < listCount; ++l) {
            uint32_t crc = 0, m = 0;
            SArRead(archive, crc);
            SArRead(archive, m);
            if (SArFailed() || m > SArLeft(archive) / pointBytes) {
                SArFail("navigation camera points");
                SArClearFailure();
                return false;
            }
            // If a CRC occurs twice, the later list takes the place of the earlier one.
            std::vector<SLogicCameraPoint>& list = lists[crc];
            list.resize(m);
            for (SLogicCameraPoint& p : list) {
                SArRead(archive, p.x);
                SArRead(archive, p.y);
                SArRead(archive, p.height);
                if (pointBytes == 16)
                    SArRead(archive, p.name);
            }
        }
    }
    // Catches a read that failed in the last values, after the final length check.
    if (SArFailed()) {
        SArClearFailure();
        return false;
    }
    // The lock is taken only for the swap, so queries are not held up while the archive is read.
    // Bodies already added stay in place.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_BoxMin = mn;
    m_BoxMax = mx;
    m_nBoundsMode = mode;
    m_FloorCentre = floor;
    m_fFloorHalfX = hx;
    m_fFloorHalfZ = hz;
    m_Waypoints.swap(points);
    m_Distances.swap(dist);
    m_CameraLists.swap(lists);
    SBumpCollisionEpoch();
    return true;
}

void SNavigation::Write(SArchive& archive) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    archive << m_BoxMin.x << m_BoxMin.y << m_BoxMin.z << m_BoxMax.x << m_BoxMax.y << m_BoxMax.z << m_nBoundsMode
            << m_FloorCentre.x << m_FloorCentre.y << m_FloorCentre.z << m_fFloorHalfX << m_fFloorHalfZ;
    const uint32_t n = uint32_t(m_Waypoints.size());
    archive << n;
    for (const SVector3& p : m_Waypoints)
        archive << p.x << p.y << p.z;
    archive << n;
    // Writes a full n by n table whatever the stored rows look like, filling gaps with
    // NOT_CONNECTED, which is how FindPath treats them too.
    for (uint32_t i = 0; i < n; ++i) {
        archive << n;
        for (uint32_t j = 0; j < n; ++j) {
            const bool present = i < m_Distances.size() && j < m_Distances[i].size();
            archive << (present ? m_Distances[i][j] : uint32_t(NOT_CONNECTED));
        }
    }
    // Points are written with their names, the layout Read expects from VERSION_POINT_NAMES on.
    // The map keeps lists sorted by CRC, so their order in the output does not depend on the order
    // in which they were set.
    archive << uint32_t(m_CameraLists.size());
    for (const auto& l : m_CameraLists) {
        archive << l.first << uint32_t(l.second.size());
        for (const SLogicCameraPoint& p : l.second)
            archive << p.x << p.y << p.height << p.name;
    }
}
