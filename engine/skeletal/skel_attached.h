// SSkelAttached: an object carried by a character, created by class name from one attach
// description of the character's configuration: a static-mesh instance, an effect or a whole
// sub-character. Its update and render run with the owner's. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/scene_node.h"

class IRenderInterface;
class SSkeletalInstance;
class SViewport;
struct SSkelMeshAttachedInfo;

class SSkelAttached : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkelAttached)
public:
    SSkelAttached() = default;
    ~SSkelAttached() override;

    uint32_t GetMemBytes() override { return sizeof(SSkelAttached); }
    virtual void Render(IRenderInterface* ri, SViewport* viewport);
    // Keeps a sub-character with its own skeleton in step with the owner's linked actions.
    virtual void Update();

    // Writes the description's switch; a sub-character then borrows the owner's bones or plays its
    // own default action.
    void SetUseOwnerSkeleton(uint32_t value);
    // The description's skins on a sub-character, slot by slot.
    void ApplySkins();

    SSceneNode* m_pNode = nullptr;          // one reference held
    SSkeletalInstance* m_pOwner = nullptr;  // the carrying character, not counted
    uint32_t m_bReady = 0;                  // the carried character was ready this frame
    int32_t m_bVisible = 1;                 // 0 hides the object
    SSkelMeshAttachedInfo* m_pInfo = nullptr;  // points into the owner's configuration
    SMatrix4 m_PlaceMatrix;                 // the last placement
};
