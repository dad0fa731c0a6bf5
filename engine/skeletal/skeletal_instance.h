// SSkeletalInstance: the animated character node.
#pragma once

#include "engine/core/scene_node.h"

class SSkeletalInstance : public SSceneNode {
    ZNV_DECLARE_CLASS(SSkeletalInstance)
public:
    SSkeletalInstance() = default;
};
