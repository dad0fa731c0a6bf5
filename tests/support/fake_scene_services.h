// The scene services a test's nodes reach in place of the facade: nodes by id from a map, a
// viewport, the ground and the navigation a test sets up; every other answer is neutral.
#pragma once

#include <map>

#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/frustum.h"

namespace znvtest {

class FakeServices : public SNoSceneServices {
public:
    std::map<int32_t, SSceneNode*> nodes;
    float worldScale = 1.0f;
    SViewport* viewport = nullptr;           // its camera is the scene's camera
    int notifies = 0;
    bool hasGround = false;
    float groundY = 0.0f;
    SOctreeSceneManager* scene = nullptr;
    SViewController* world = nullptr;
    bool navigation = false;                 // EngineToLogicPos answers: x, z, y - boxMinY
    float boxMinY = 0.0f;

    SSceneNode* FindSceneNode(int32_t id) override
    {
        auto it = nodes.find(id);
        return it == nodes.end() ? nullptr : it->second;
    }
    float GetWorldScale() override { return worldScale; }
    SCamera* GetCamera() override { return viewport ? &viewport->m_Camera : nullptr; }
    SViewport* GetViewport() override { return viewport; }
    void NotifyClient(void (*)(int32_t, uintptr_t, const void*, int32_t), uintptr_t) override { ++notifies; }
    bool GetGroundHeight(const SVector3&, float* height) override
    {
        if (!hasGround) return false;
        *height = groundY;
        return true;
    }
    SOctreeSceneManager* GetCameraScene() override { return scene; }
    SViewController* GetWorldViewController() override { return world; }
    bool EngineToLogicPos(const SVector3& e, SVector3* l) override
    {
        if (!navigation) return false;
        *l = SVector3(e.x, e.z, e.y - boxMinY);
        return true;
    }
};

// The process's scene services for its lifetime, as a started facade's Init sets its own; the
// previous ones come back after.
using ScopedSceneServices = SScopedSceneServices;

}  // namespace znvtest
