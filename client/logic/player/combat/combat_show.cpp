// Showing a turn fight: the camera row choice and the focus point.
#include "client/logic/player/combat/combat_show.h"

#include <algorithm>

#include "client/logic/player/combat/combat_mgr.h"

namespace SCombatShow {

// Chooses the camera row of a fight's next shot, the point it looks at and its zoom. The three
// functions keep no state: the caller passes in the current row and the fighters' positions and
// keeps the results. The manager methods at the end of the file do nothing.
int32_t NextCameraRow(int32_t row, bool wide, int32_t seed, bool start, bool selfBig, bool otherBig)
{
    const int32_t h = (seed & 1) == 0 ? 2 : -2;
    const bool odd = (row & 1) != 0;
    // A narrow shot moves to an odd row and a wide one to an even row. From row 4 a narrow shot
    // goes to 5; from row 5 it goes to 3 or 7, depending on the seed's lowest bit.
    if (!wide)
        row += odd ? h : 1;
    else
        row += odd ? 1 : h;
    if (start) {
        if (row < START_ROW_FIRST)
            row += 2;
        else if (row > START_ROW_FIRST + START_ROW_COUNT - 1)
            row = START_ROW_FIRST + (row - START_ROW_FIRST) % START_ROW_COUNT;
        return row;
    }
    row %= ROWS;
    if (row < 1)
        row += 2;
    // Wide fighters hide behind the near rows of their own side: step away from them.
    for (int32_t round = 0; round < ROWS; ++round) {
        const bool blocked = (selfBig && row >= 1 && row <= 6) || (otherBig && (row == 11 || row == 12));
        if (!blocked)
            break;
        row = (row + h) % ROWS;
        if (row < 1)
            row += ROWS;
    }
    row %= ROWS;
    if (row < 1)
        row += 2;
    return row;
}

SLogicVectorBase ActingFocus(const SLogicVectorBase& centre, const SLogicVectorBase& a, int32_t ra,
                             const SLogicVectorBase& b, int32_t rb)
{
    if (ra == 0 || rb == 0)
        return centre;
    const int32_t d = g_pMathUtility->Distance2D(a, b);
    SLogicVector near(a);
    SLogicVector far(b);
    // For fighters standing apart the focus is midway between their facing edges: at x = 0 with
    // radius 100 and x = 1000 with radius 300, the edges are 100 and 700 and the focus is 400.
    // Overlapping fighters use the midpoint of their centres.
    if (static_cast<int64_t>(ra) + rb < d) {
        const SLogicVectorBase ab{b.x - a.x, b.y - a.y, b.z - a.z};
        const SLogicVectorBase ba{a.x - b.x, a.y - b.y, a.z - b.z};
        near.Extend(ab, ra);
        far.Extend(ba, rb);
    }
    return SLogicVectorBase{static_cast<int32_t>((static_cast<int64_t>(near.x) + far.x) / 2),
                            static_cast<int32_t>((static_cast<int64_t>(near.y) + far.y) / 2),
                            static_cast<int32_t>((static_cast<int64_t>(near.z) + far.z) / 2)};
}

float ActingZoom(float scale, const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const float ratio = static_cast<float>(g_pMathUtility->Distance(a, b)) / 1000.0f;
    // A distance of 500 halves the scale; from 1000 up it stays whole, and below 375 it shrinks no
    // further.
    return scale * std::min(1.0f, std::max(0.375f, ratio));
}

}  // namespace SCombatShow

// Until the fighters are there a fight shows nothing.
void SCombatMgr::BeginPreScene() {}
void SCombatMgr::PreSceneStep() {}
void SCombatMgr::PrepareUnit(SCombatUnit*) {}
void SCombatMgr::ChkRP() {}
void SCombatMgr::RefreshSideCenters() {}
void SCombatMgr::PlaceFocus(bool) {}
void SCombatMgr::ChooseCamera(int32_t, bool) {}
void SCombatMgr::LeaveEnv(bool) {}
void SCombatMgr::SetUnitsVisible(bool) {}
void SCombatMgr::EnableMusic(int32_t) {}
void SCombatMgr::OnHitCnt(int32_t) {}
