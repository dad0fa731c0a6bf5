// What a character's combat effects ask of a missile, named by its id. The missiles sit above
// the characters in the layers, so the logic world installs their implementation here before
// any module runs.
#pragma once

#include <cstdint>

// Main thread only.
class INpcMissleLink {
public:
    virtual ~INpcMissleLink() = default;

    // The missile's template id; -1 when no missile has the id.
    virtual int32_t GetTemplateId(uint32_t missleId) = 0;
    // The horizontal and vertical collision ranges (SMissle::GetCollideRange / GetCollideHeight);
    // 0 when no missile has the id.
    virtual int32_t GetCollideRange(uint32_t missleId) = 0;
    virtual int32_t GetCollideHeight(uint32_t missleId) = 0;
    // Whether the missile is near the ground (SMissle::IsNearGround); false when none has the id.
    virtual bool IsNearGround(uint32_t missleId) = 0;
};

// The current logic world's link; none is a wiring fault that stops the client, naming it.
INpcMissleLink& SGetNpcMissleLink();
