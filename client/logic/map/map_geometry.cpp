/*
 * Ties a logic map to the navigation world of its template and turns movement, ground, line and
 * path questions into calls on that world. Init comes first: it works out the size in cells and
 * takes the world from the shared cache, loading it there if the slot is empty. A map may have no
 * world, so the queries test m_pNav and give a fixed answer without one. The sense of the answers
 * differs: GetGroundHeight and ProjectPos return false on success. Reset and Release drop the
 * pointer but leave the world in the cache for other maps.
 */
#include "client/logic/map/map_geometry.h"

#include <algorithm>
#include <cmath>

#include "client/core/client_graphic.h"
#include "client/core/client_interface.h"
#include "client/logic/map/map_template.h"
#include "client/logic/npc/npc.h"
#include "engine/graphic/igraphic.h"

namespace {

// Relaxed order is enough for its updates, since the count guards no other data.
std::atomic<int32_t> g_RegisteredNpcs{0};

constexpr int kLockTries = 1000;

}  // namespace

bool SMapGeometry::Init(int32_t templateId)
{
    SMapTemplateQueryer q(templateId);
    if (!q.IsValid())
        return false;
    const int64_t width = q.GetInt(MAPT_WIDTH), height = q.GetInt(MAPT_HIGHT);
    // Rounds up, so a partly covered cell counts: width 3200 gives 1 column, 3201 gives (3201 +
    // 3199) / 3200 = 2. The sum is taken in 64 bits so that adding 3199 cannot overflow.
    const int64_t cols = (width + CELL_SIZE - 1) / CELL_SIZE, rows = (height + CELL_SIZE - 1) / CELL_SIZE;
    m_Cols = static_cast<int32_t>(cols);
    m_Rows = static_cast<int32_t>(rows);
    if (cols <= 0 || rows <= 0 || cols > MAX_CELLS || rows > MAX_CELLS)
        return false;
    m_LayerMask = (static_cast<uint32_t>(q.GetInt(MAPT_FLAGS)) & 8192u) ? 1 : 3;
    m_Ref = 0;
    INavigation** cache = SGetMapNavTable();
    // Slot N - 1 belongs to template N. An id outside the table still initialises, but without a
    // world.
    const bool cached = cache && templateId >= 1 && templateId <= MAP_NAV_TABLE_SIZE;
    IGraphic* graphic = SGetClientGraphic();
    // Loads only into an empty slot; a slot that is still null afterwards is tried again by the
    // next Init of that template.
    if (cached && graphic && !cache[templateId - 1])
        cache[templateId - 1] = graphic->LoadNavigation(q.GetStr(MAPT_RES_NAME));
    m_Handle = -1;
    m_pNav = cached ? cache[templateId - 1] : nullptr;
    if (m_pNav) {
        m_LockSpare = 0;
        m_LockRequest = 0;
        m_LockWord.store(0, std::memory_order_relaxed);
        m_TemplateId = templateId;
    }
    return true;
}

// Size and layer mask keep their values; only the binding and the count are cleared.
void SMapGeometry::Reset()
{
    if (m_pNav) {
        m_TemplateId = 0;
        m_pNav = nullptr;
        m_Handle = -1;
    }
    m_Ref = 0;
}

// Init leaves the count at 0, so a holder must call AddRef before its Release. The object itself
// is not deleted here, only unbound, and the answer never falls below 0.
int SMapGeometry::Release()
{
    if (--m_Ref > 0)
        return m_Ref;
    Reset();
    return 0;
}

int SMapGeometry::MoveTestF(float x, float y, float z, float dx, float dy, float* outX, float* outY, float* outZ)
{
    *outX = x;
    *outY = y;
    *outZ = z;
    if (!m_pNav)
        return 0;
    // Starts as the input, so a query that writes no end point reports no movement.
    SLogicVectorF end;
    end.x = x;
    end.y = y;
    end.z = z;
    // The query takes whole units. The sum is made in floats and cut afterwards: x = 0.6 with dx =
    // 0.6 asks for a move from 0 to 1.
    const int r = m_pNav->GetReachablePoint(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z),
                                            static_cast<int32_t>(x + dx), static_cast<int32_t>(y + dy), &end);
    *outX = end.x;
    *outY = end.y;
    *outZ = end.z;
    return r;
}

int SMapGeometry::MoveTest3DF(float x, float y, float z, float dx, float dy, float dz, float* outX, float* outY,
                              float* outZ)
{
    *outX = x;
    *outY = y;
    *outZ = z;
    if (!m_pNav)
        return 0;
    SLogicVectorF from, to, end;
    from.x = x;
    from.y = y;
    from.z = z;
    to.x = x + dx;
    to.y = y + dy;
    to.z = z + dz;
    end = from;
    // Unlike MoveTestF, this query gets the floats uncut.
    const int r = m_pNav->LineCheckFloat(from, to, &end);
    *outX = end.x;
    *outY = end.y;
    *outZ = end.z;
    return r;
}

bool SMapGeometry::TryLock()
{
    for (int i = 0; i < kLockTries; ++i) {
        // Must be set anew for each try: a failed exchange writes the current value into it, and
        // with 1 left there the next try would swap 1 for 1 and pass for a taken lock.
        int32_t expected = 0;
        // Acquire pairs with the release store in Unlock, so the new holder sees what the previous
        // one wrote.
        if (m_LockWord.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            return true;
    }
    return false;
}

int SMapGeometry::Lock(int32_t* result)
{
    if (result)
        *result = 0;
    TryLock();
    return 0;
}

void SMapGeometry::LockStep()
{
    // The request stays set after a success, and the lock is not recursive: while it is held, each
    // step runs through its tries and gives up.
    if (m_LockRequest)
        TryLock();
}

int SMapGeometry::CheckNpc(int32_t npcIndex)
{
    if (!m_pNav)
        return 2;
    if (const SNpc* npc = SGetLiveNpc(npcIndex)) {
        (void)npc->GetCollideType();
        (void)npc->GetRadius();
    }
    return 0;
}

bool SMapGeometry::GetGroundHeight(const SLogicVectorBase& pos, int32_t& height, SNpcCollideRecord*, int32_t)
{
    if (!m_pNav) {
        height = pos.z;
        return false;
    }
    SNavResult r;
    int32_t h = pos.z;
    // The world answers true for a found height, the reverse of this method. On failure height
    // stays untouched.
    if (!m_pNav->GetGroundHeight(pos.x, pos.y, pos.z, &r, &h))
        return true;
    height = h;
    return false;
}

int SMapGeometry::MoveTest2D(int32_t x, int32_t y, int32_t z, int32_t dx, int32_t dy, int32_t& outX, int32_t& outY,
                             int32_t& outZ, SNpcCollideRecord* record, int32_t* blocked)
{
    if (blocked)
        *blocked = 0;
    // Tested before the world, so a zero move gives 1 even on a map without one.
    if (dx == 0 && dy == 0) {
        outX = x;
        outY = y;
        outZ = z;
        return 1;
    }
    // Added in 64 bits, because a signed 32-bit sum could overflow.
    const int32_t tx = static_cast<int32_t>(static_cast<int64_t>(x) + dx);
    const int32_t ty = static_cast<int32_t>(static_cast<int64_t>(y) + dy);
    if (!m_pNav) {
        outX = tx;
        outY = ty;
        outZ = 0;
        return 0;
    }
    // The length handed to the world is that of the horizontal move: (300, 400) gives 250000 and
    // so 500.
    const int64_t d2 = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
    const int32_t length = g_pMathUtility ? g_pMathUtility->Sqrt(d2) : 0;
    SNavResult r;
    // The preset result is the target at height 0, which stands if the query writes no position.
    r.pos = {tx, ty, 0};
    const int result = m_pNav->TryMove(SLogicVectorBase{x, y, z}, tx, ty, static_cast<float>(length), &r);
    outX = r.pos.x;
    outY = r.pos.y;
    outZ = r.pos.z;
    // Only an answer of 0 clears the contact; after other answers the record keeps its earlier
    // one.
    if (result == 0 && record)
        record->m_Contact = nullptr;
    return result;
}

int SMapGeometry::MoveTestTo(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t length,
                             SLogicVectorBase& end, SNpcCollideRecord* record)
{
    end = to;
    if (!m_pNav)
        return 0;
    SNavResult r;
    r.pos = to;
    // The length is the caller's and is not derived from the two points, and the preset end keeps
    // the height of the target, where MoveTest2D presets 0.
    const int result = m_pNav->TryMove(from, to.x, to.y, static_cast<float>(length), &r);
    end = r.pos;
    if (result == 0 && record)
        record->m_Contact = nullptr;
    return result;
}

namespace {

// Where a sweep that hit something stops across: as far along the move as its line (lifted by
// the sweep's 32 units) got, a little short of what it hit; not at the lifted hit point itself,
// from which a character would climb the face it ran into and stand inside it. Its height goes
// the whole move, along the face (the ground below catches a descent).
SLogicVectorBase SweepStop(const SLogicVectorBase& from, int32_t dx, int32_t dy, int32_t dz, const SLogicVectorBase& hit)
{
    constexpr double kLift = 32.0, kGap = 2.0;
    const double length2 = double(dx) * dx + double(dy) * dy + double(dz) * dz;
    // Without a length there is no direction to project on, and the division below would be by
    // zero.
    if (length2 <= 0.0)
        return from;
    // Dot product of the way to the hit, with the lift taken off again, and the move.
    const double along = (double(hit.x) - from.x) * dx + (double(hit.y) - from.y) * dy +
                         (double(hit.z) - kLift - from.z) * dz;
    // Fraction of the move that is made, held within 0..1 so that a hit closer than the gap never
    // pushes the character backwards. A move of (100, 0, 0) from the origin that hits at (60, 0,
    // 32) has along = 6000 and length2 = 10000, so f = 0.6 - 0.02 = 0.58 and x ends at 58.
    const double f = std::max(0.0, std::min(1.0, along / length2 - kGap / std::sqrt(length2)));
    return SLogicVectorBase{static_cast<int32_t>(std::lround(from.x + f * dx)),
                            static_cast<int32_t>(std::lround(from.y + f * dy)),
                            static_cast<int32_t>(static_cast<int64_t>(from.z) + dz)};
}

}  // namespace

int SMapGeometry::MoveTest3D(int32_t x, int32_t y, int32_t z, int32_t dx, int32_t dy, int32_t dz,
                             SLogicVectorBase& end, int32_t& kind, SNpcCollideRecord* record)
{
    end = {-1, -1, -1};
    kind = 0;
    if (!m_pNav)
        return 0;
    const SLogicVectorBase from{x, y, z};
    const SLogicVectorBase to{static_cast<int32_t>(static_cast<int64_t>(x) + dx),
                              static_cast<int32_t>(static_cast<int64_t>(y) + dy),
                              static_cast<int32_t>(static_cast<int64_t>(z) + dz)};
    SNavResult r;
    const int result = m_pNav->LineCheck2D(from, to, &r);
    end = r.pos;
    uint32_t flags = static_cast<uint32_t>(r.extra);
    // A vertical move was asked for but the height did not change. This compares the world's own
    // point, so it has to come before SweepStop replaces the end.
    if (dz != 0 && r.pos.z == z)
        flags |= 8;
    if (result == 0 && r.flag)
        end = SweepStop(from, dx, dy, dz, r.pos);
    // The sweep's line runs 32 units over the move, so a descent that ends less deep under the
    // ground meets nothing: it ends on the ground instead, its vertical part stopped, and never
    // below it (where every later move of the character would be refused).
    SNavResult ground;
    int32_t height = 0;
    // The probe starts from the higher of start and end height, since the end may already lie
    // under the ground. Falling from z = 100 by 50 over ground at 70 gives an end of 50, which is
    // raised to 70.
    if (dz < 0 && m_pNav->GetGroundHeight(end.x, end.y, std::max(z, end.z), &ground, &height) && end.z < height) {
        end.z = height;
        flags |= 8;
    }
    // Bits 1 and 2 give 0..3 and bit 3 adds 4, while bit 0 is dropped: flags 10 gives 1 + 4 = 5.
    kind = static_cast<int32_t>((flags >> 1) & 3) + ((flags & 8) ? 4 : 0);
    // Cleared whatever the result, unlike in the horizontal moves.
    if (record)
        record->m_Contact = nullptr;
    return result;
}

int SMapGeometry::RayTest(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* hit)
{
    if (!m_pNav)
        return 2;
    // Without a reported hit point the caller gets the target back.
    SLogicVectorBase out = to;
    const int result = m_pNav->LineCheck(from, to, &out);
    if (hit)
        *hit = out;
    return result;
}

int SMapGeometry::RayTest(const SLogicVectorBase& pos, SNpcCollideRecord*)
{
    if (!m_pNav)
        return 2;
    SNavResult r;
    return m_pNav->CheckPosition(pos, &r);
}

bool SMapGeometry::ProjectPos(const SLogicVectorBase& pos, SLogicVectorBase& point, int32_t& a, int32_t& b, int32_t& c)
{
    if (!m_pNav)
        return true;
    SNavResult r;
    // Outputs are written only after this test, so a caller may keep its own defaults in them.
    if (m_pNav->CheckPosition(pos, &r) != 0)
        return true;
    point = r.pos;
    a = r.flag;
    b = r.extra;
    c = 0;
    return false;
}

int32_t SMapGeometry::FindPath(const SLogicVectorBase& start, const SLogicVectorBase& target, SLogicVectorBase* points,
                               int32_t capacity, SNpcCollideRecord*)
{
    if (!m_pNav || !points || capacity < 1)
        return 0;
    SLogicVectorBase grounded = target;
    SNavResult r;
    int32_t h = target.z;
    // The target is put on the ground before the search; without ground there, points stays
    // unwritten.
    if (!m_pNav->GetGroundHeight(target.x, target.y, target.z, &r, &h))
        return 0;
    grounded.z = h;
    // Goes in as the room in the list and comes back as the number of points.
    int32_t count = capacity;
    if (m_pNav->FindPath(start, grounded, points, &count))
        return count;
    // No path: straight from start to the target, as far as the list holds.
    points[0] = start;
    // With room for one point only the start is given. A caller cannot tell the two-point fallback
    // from a found path by the count.
    if (capacity < 2)
        return 1;
    points[1] = grounded;
    return 2;
}

int32_t SMapGeometry::QueryNavPath(const char* list, SLogicCameraPoint* points, int32_t capacity, const char* from,
                                   const char* to)
{
    if (!m_pNav)
        return 0;
    int32_t count = 0;
    // The count is the world's own; BuildSegment in the route code limits its copy to the room it
    // has.
    if (!m_pNav->GetCameraPoints(list, points, &count, capacity, from, to))
        return 0;
    return count;
}

int SMapGeometry::ShapeCheckShape(int32_t shape, const void* parameters, void* output)
{
    return m_pNav ? m_pNav->ShapeCheckShape(shape, parameters, output) : 0;
}

bool SMapGeometry::RegisterNpc(SNpcCollideRecord* record)
{
    // Only a null record fails; true does not mean that the record was entered.
    if (!record)
        return false;
    if (m_pNav && m_Handle != -1) {
        g_RegisteredNpcs.fetch_add(1, std::memory_order_relaxed);
        record->m_WorldEntry = m_Handle;
        record->m_Registered = 1;
    }
    return true;
}

void SMapGeometry::UnregisterNpc(SNpcCollideRecord* record)
{
    // An entry of -1 marks a record that is not registered, so a repeated call does not lower the
    // counter twice.
    if (!record || record->m_WorldEntry == -1 || !m_pNav || m_Handle == -1)
        return;
    g_RegisteredNpcs.fetch_sub(1, std::memory_order_relaxed);
    record->m_WorldEntry = -1;
    record->m_Registered = 0;
}
