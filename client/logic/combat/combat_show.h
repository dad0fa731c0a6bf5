// The arithmetic of showing a turn fight: which combat camera row comes next and where the
// camera's focus point stands. The manager's presentation steps feed them its values and draws.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

namespace SCombatShow {

// Start rows of the combat camera table lie in 21..24.
enum { START_ROW_FIRST = 21, START_ROW_COUNT = 4, ROWS = 12 };

// The next camera row. row: the local control's current row, or with start set 21 + a draw
// below 4. seed: the manager's combat seed (even steps by +2, odd by -2). selfBig / otherBig:
// the self / other side holds fighters wider than the NPC configuration allows (not looked at
// with start set).
int32_t NextCameraRow(int32_t row, bool wide, int32_t seed, bool start, bool selfBig, bool otherBig);

// Where the camera looks while a fighter acts: the combat centre when either radius is 0,
// the midpoint of both side centres when their circles meet, else the midpoint of the two
// circles' near edges. Needs g_pMathUtility.
SLogicVectorBase ActingFocus(const SLogicVectorBase& centre, const SLogicVectorBase& a, int32_t ra,
                             const SLogicVectorBase& b, int32_t rb);

// The camera zoom while a fighter acts: scale × (3-D distance of the side centres / 1000,
// limited to 0.375..1.0).
float ActingZoom(float scale, const SLogicVectorBase& a, const SLogicVectorBase& b);

}  // namespace SCombatShow
