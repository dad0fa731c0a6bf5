// SLight: a light node as the scene selects it. Its drawing side belongs with the environment code;
// this is the part the scene manager reads.
#pragma once

#include "engine/core/scene_node.h"

class SLight : public SSceneNode {
    ZNV_DECLARE_CLASS(SLight)
public:
    enum { TYPE_POINT = 0, TYPE_DIRECTIONAL = 1 };

    int GetRenderGroup() const override { return 9; }

    int32_t m_nType = TYPE_POINT;
    float m_fRange = 0.0f;
    int32_t m_bOn = 1;
    int32_t m_bCharacter = 0;   // also lights characters
    // Selection of the current frame.
    int32_t m_nKey = 0;
    float m_fKeyDistance = 0.0f;
};
