// What a character's combat effects ask of a missile, named by its id. The missiles sit above
// the characters in the layers, so they install their implementation here; without one no
// missile is found and the defaults below answer.
#pragma once

#include <cstdint>

// Main thread only.
class INpcMissleLink {
public:
    virtual ~INpcMissleLink() = default;

    // The missile's template id; -1 when no missile has the id.
    virtual int32_t GetTemplateId(uint32_t /*missleId*/) { return -1; }
    // The horizontal and vertical collision ranges (SMissle::GetCollideRange / GetCollideHeight);
    // 0 when no missile has the id.
    virtual int32_t GetCollideRange(uint32_t /*missleId*/) { return 0; }
    virtual int32_t GetCollideHeight(uint32_t /*missleId*/) { return 0; }
    // Whether the missile is near the ground (SMissle::IsNearGround); false when none has the id.
    virtual bool IsNearGround(uint32_t /*missleId*/) { return false; }
};

// Null uninstalls. The link must outlive its installation.
void SSetNpcMissleLink(INpcMissleLink* link);
// Never null: the default link while none is installed.
INpcMissleLink& SGetNpcMissleLink();
