// ISelectTracker: up to nine rectangle outlines drawn over the whole UI, for a host that edits or
// inspects it. The UI manager owns the tracker and hands it out. Main thread only.
#pragma once

#include "engine/core/object.h"

// An outline in screen pixels.
struct SSelectRect {
    float x0, x1, y0, y1;
};

class ISelectTracker : public IZenvor {
public:
    enum { RECTS = 9 };
    virtual void SetRects(const SSelectRect& r0, const SSelectRect& r1, const SSelectRect& r2, const SSelectRect& r3,
                          const SSelectRect& r4, const SSelectRect& r5, const SSelectRect& r6, const SSelectRect& r7,
                          const SSelectRect& r8) = 0;
    // Draws the outlines; 0 when there is no toolkit system.
    virtual int Render() = 0;

protected:
    ~ISelectTracker() = default;
};
