// SUISelectTracker: nine white rectangle outlines in a geometry buffer of their own, clipped to
// 1680 x 1050 pixels and drawn last in the UI's forced draw. Main thread only.
#pragma once

#include "ui/gameui/bridge/iselect_tracker.h"

namespace ZGUI {
class GeometryBuffer;
}

class SUISelectTracker final : public ISelectTracker {
public:
    SUISelectTracker();
    ~SUISelectTracker();
    SUISelectTracker(const SUISelectTracker&) = delete;
    SUISelectTracker& operator=(const SUISelectTracker&) = delete;

    int AddRef() override { return 0; }
    // Frees the geometry buffer; the tracker itself stays.
    int Release() override;
    int GetRef() const override { return 0; }
    void SetRects(const SSelectRect& r0, const SSelectRect& r1, const SSelectRect& r2, const SSelectRect& r3,
                  const SSelectRect& r4, const SSelectRect& r5, const SSelectRect& r6, const SSelectRect& r7,
                  const SSelectRect& r8) override;
    int Render() override;

    const SSelectRect& GetRect(int i) const { return m_Rects[i]; }
    ZGUI::GeometryBuffer* GetGeometry() const { return m_pGeometry; }

private:
    SSelectRect m_Rects[RECTS];
    ZGUI::GeometryBuffer* m_pGeometry = nullptr;
};
