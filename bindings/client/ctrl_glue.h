// Script functions of "G_PlayerCtrl" whose script form departs from a native member: inputs the
// client takes and ignores, results the native side does not give, and the bit helpers that
// scripts call as methods. Each is named after its script name.
#pragma once

#include <cstdint>

#include "client/logic/world/logic_modules.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/player/player_ctr_mgr.h"

// Touches and inputs the world leaves to other roads.
inline void TouchDown(SClientPlayerCtrMgr*, int32_t, int32_t) {}
inline void TouchUp(SClientPlayerCtrMgr*, int32_t, int32_t) {}
inline void SendInput(SClientPlayerCtrMgr*, int32_t) {}
inline void SwitchView(SClientPlayerCtrMgr*, int32_t) {}
inline void TriggerTest(SClientPlayerCtrMgr*, int32_t) {}
inline void Catch(SClientPlayerCtrMgr*, int32_t) {}
inline void PickupAroundObject(SClientPlayerCtrMgr*) {}
inline void OnUIEdgeVisible(SClientPlayerCtrMgr*, int32_t) {}
inline void FreshDisplaySettings(SClientPlayerCtrMgr*) {}

inline void TouchMove(SClientPlayerCtrMgr* self, int32_t dx, int32_t dy, int32_t) { self->TouchMove(dx, dy); }
inline int32_t RClickScreen(SClientPlayerCtrMgr* self, int32_t x, int32_t y, int32_t) { return self->RClickScreen(x, y); }

inline void MovieJump(SClientPlayerCtrMgr*)
{
    if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
        movies->MovieJump();
}

inline int32_t BitAnd(SClientPlayerCtrMgr*, int32_t a, int32_t b) { return SClientPlayerCtrMgr::BitAnd(a, b); }
inline int32_t BitOr(SClientPlayerCtrMgr*, int32_t a, int32_t b) { return SClientPlayerCtrMgr::BitOr(a, b); }
inline int32_t BitNot(SClientPlayerCtrMgr*, int32_t a, int32_t) { return SClientPlayerCtrMgr::BitNot(a); }
inline int32_t BitShiftLeft(SClientPlayerCtrMgr*, int32_t a, int32_t b) { return SClientPlayerCtrMgr::BitShiftLeft(a, b); }
inline int32_t BitShiftRight(SClientPlayerCtrMgr*, int32_t a, int32_t b)
{
    return SClientPlayerCtrMgr::BitShiftRight(a, b);
}
