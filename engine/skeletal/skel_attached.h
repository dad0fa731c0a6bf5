// SSkelAttached: an object carried by a character, created by class name from its attach
// description. Its placement comes with the attachment code; for now it reads and writes no body
// and holds what the character's draw reads of it.
#pragma once

#include <cstdint>

#include "engine/core/graphic_object.h"
#include "engine/core/scene_node.h"

class SSkelAttached : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkelAttached)
public:
    SSkelAttached() = default;

    int32_t m_bVisible = 1;  // 0 hides the object
    SSceneNode* m_pNode = nullptr;  // the carried node (an SSkeletalInstance for sub-characters)
    SSceneNode* m_pOwner = nullptr; // the carrying character, not counted
    uint32_t m_bReady = 0;          // the carried character was ready this frame
};
