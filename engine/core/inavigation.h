// INavigation: a map's navigation and collision world as the game logic and the engine use it.
// Positions are logic (map) coordinates unless a name says engine. Header-only so that logic code
// can include it without the renderer.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "engine/core/object.h"

struct SVector3;

// A query's answer: flag (1 found, 0 not), the point, a trailing word.
struct SNavResult {
    int32_t flag = 0;
    SLogicVectorBase pos = {0, 0, 0};
    int32_t extra = 0;
};

struct SLogicVectorF {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct SLogicCameraPoint {
    int32_t x = 0, y = 0, height = 0;
    uint32_t name = 0;  // CRC-32 of the point's name
};

// Calls from the game thread and the engine thread are serialised inside the object.
class INavigation : public IZenvor {
public:
    virtual int GetGroundHeight(int32_t x, int32_t y, int32_t fromHeight, SNavResult* outPoint, int32_t* outHeight) = 0;
    // A positive *outCount on entry is the capacity of outPoints: a longer path is not found.
    // Otherwise outPoints must hold at least the waypoint count + 3 points.
    virtual int FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, SLogicVectorBase* outPoints,
                         int32_t* outCount) = 0;
    virtual int GetReachablePoint(int32_t fromX, int32_t fromY, int32_t fromHeight, int32_t toX, int32_t toY,
                                  SLogicVectorF* out) = 0;
    virtual int TryMove(const SLogicVectorBase& start, int32_t targetX, int32_t targetY, float maxDistance,
                        SNavResult* out) = 0;
    // A hit answers 0 with the hit point and, in extra, the blocked side: 2 across (a side face),
    // 4 up or down (a top or bottom face, or the floor); nothing hit answers 1 with extra 0.
    virtual int LineCheck2D(const SLogicVectorBase& from, const SLogicVectorBase& to, SNavResult* out) = 0;
    virtual int LineCheckFloat(const SLogicVectorF& from, const SLogicVectorF& to, SLogicVectorF* out) = 0;
    // 1 when nothing is hit.
    virtual int LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* out) = 0;
    virtual int ShapeCheckShape(int32_t shape, const void* parameters, void* output) = 0;
    // 2 inside an object, 1 on the ground, 0 neither.
    virtual int CheckPosition(const SLogicVectorBase& position, SNavResult* out) = 0;
    virtual void Reserved12(SLogicVectorBase* out) = 0;
    virtual int GetMapSize(SLogicVectorBase* out) = 0;
    virtual int EngineToLogic(SLogicVectorBase* out, const SVector3& engine) = 0;
    virtual int EngineToLogicF(SLogicVectorF* out, const SVector3& engine) = 0;
    virtual int LogicToEngine(SVector3* out, const SLogicVectorBase& logic) = 0;
    virtual int LogicToEngineF(SVector3* out, const SLogicVectorF& logic) = 0;
    virtual int GetCameraPoints(const char* listName, SLogicCameraPoint* outPoints, int32_t* outCount,
                                int32_t maxCount, const char* fromName, const char* toName) = 0;

protected:
    ~INavigation() = default;
};
