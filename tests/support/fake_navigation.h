// A navigation world for logic tests: flat ground at a set height, moves that stop at a wall
// line when one is set, a ground test that ends at a floor edge when one is set, a scripted path answer, and a count of every query.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/inavigation.h"
#include "tests/support/null_graphic.h"

namespace znvtest {

class FakeNavigation : public INavigation {
public:
    int AddRef() override { return ++m_Ref; }
    int Release() override { return --m_Ref; }
    int GetRef() const override { return m_Ref; }

    int GetGroundHeight(int32_t, int32_t, int32_t, SNavResult* outPoint, int32_t* outHeight) override
    {
        ++m_Calls["GetGroundHeight"];
        if (!m_HasGround)
            return 0;
        if (outPoint)
            outPoint->flag = 1;
        if (outHeight)
            *outHeight = m_Ground;
        return 1;
    }
    int FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, SLogicVectorBase* outPoints,
                 int32_t* outCount) override
    {
        ++m_Calls["FindPath"];
        if (m_Path.empty() || (*outCount > 0 && static_cast<size_t>(*outCount) < m_Path.size() + 2))
            return 0;
        int32_t n = 0;
        outPoints[n++] = start;
        for (const SLogicVectorBase& p : m_Path)
            outPoints[n++] = p;
        outPoints[n++] = end;
        *outCount = n;
        return 1;
    }
    int GetReachablePoint(int32_t, int32_t, int32_t, int32_t toX, int32_t toY, SLogicVectorF* out) override
    {
        ++m_Calls["GetReachablePoint"];
        out->x = static_cast<float>(toX);
        out->y = static_cast<float>(toY);
        out->z = static_cast<float>(m_Ground);
        return 1;
    }
    // Goes at most maxDistance towards the target, as the engine's move does; stops at x = m_WallX
    // when the move crosses it.
    int TryMove(const SLogicVectorBase& start, int32_t targetX, int32_t targetY, float maxDistance,
                SNavResult* out) override
    {
        ++m_Calls["TryMove"];
        const double dx = double(targetX) - start.x, dy = double(targetY) - start.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (maxDistance >= 0.0f && length > maxDistance) {
            targetX = start.x + static_cast<int32_t>(std::lround(dx * maxDistance / length));
            targetY = start.y + static_cast<int32_t>(std::lround(dy * maxDistance / length));
        }
        out->pos = {targetX, targetY, m_Ground};
        if (m_WallX >= 0 && start.x < m_WallX && targetX >= m_WallX) {
            out->pos.x = m_WallX - 1;
            return 0;
        }
        return 1;
    }
    int LineCheck2D(const SLogicVectorBase&, const SLogicVectorBase& to, SNavResult* out) override
    {
        ++m_Calls["LineCheck2D"];
        out->flag = 0;
        out->pos = to;
        return 1;
    }
    int LineCheckFloat(const SLogicVectorF&, const SLogicVectorF& to, SLogicVectorF* out) override
    {
        ++m_Calls["LineCheckFloat"];
        *out = to;
        return 1;
    }
    int LineCheck(const SLogicVectorBase&, const SLogicVectorBase&, SLogicVectorBase*) override
    {
        ++m_Calls["LineCheck"];
        return 1;
    }
    int ShapeCheckShape(int32_t, const void*, void*) override
    {
        ++m_Calls["ShapeCheckShape"];
        return 0;
    }
    int CheckPosition(const SLogicVectorBase& position, SNavResult* out) override
    {
        ++m_Calls["CheckPosition"];
        out->pos = position;
        return m_FloorEndX >= 0 && position.x > m_FloorEndX ? 0 : 1;
    }
    void Reserved12(SLogicVectorBase*) override {}
    int GetMapSize(SLogicVectorBase*) override { return 0; }
    int EngineToLogic(SLogicVectorBase*, const SVector3&) override { return 0; }
    int EngineToLogicF(SLogicVectorF*, const SVector3&) override { return 0; }
    int LogicToEngine(SVector3*, const SLogicVectorBase&) override { return 0; }
    int LogicToEngineF(SVector3*, const SLogicVectorF&) override { return 0; }
    int GetCameraPoints(const char*, SLogicCameraPoint*, int32_t* outCount, int32_t, const char*, const char*) override
    {
        ++m_Calls["GetCameraPoints"];
        *outCount = 0;
        return 0;
    }

    int Calls(const std::string& op) const
    {
        auto it = m_Calls.find(op);
        return it == m_Calls.end() ? 0 : it->second;
    }
    int TotalCalls() const
    {
        int n = 0;
        for (const auto& kv : m_Calls)
            n += kv.second;
        return n;
    }

    int m_Ref = 0;
    bool m_HasGround = true;
    int32_t m_Ground = 0;
    int32_t m_WallX = -1;
    // Beyond this x the ground test finds nothing under a position (-1: ground everywhere).
    int32_t m_FloorEndX = -1;
    std::vector<SLogicVectorBase> m_Path;
    std::map<std::string, int> m_Calls;
};

// A facade that hands out one fake navigation world per map name and counts the loads.
class NavigationGraphic : public SNullGraphic {
public:
    INavigation* LoadNavigation(const char* mapName) override
    {
        ++m_Loads[mapName ? mapName : ""];
        FakeNavigation& nav = m_Worlds[mapName ? mapName : ""];
        nav.AddRef();
        return &nav;
    }
    std::map<std::string, FakeNavigation> m_Worlds;
    std::map<std::string, int> m_Loads;
};

}  // namespace znvtest
