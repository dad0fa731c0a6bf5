// SSkelAttached: an object carried by a character, created by class name from its attach
// description. Its placement and drawing come with the attachment code; for now it is an empty
// resource that reads and writes no body.
#pragma once

#include <cstdint>

#include "engine/core/graphic_object.h"

class SSkelAttached : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkelAttached)
public:
    SSkelAttached() = default;

    int32_t m_bVisible = 1;  // 0 hides the object
};
