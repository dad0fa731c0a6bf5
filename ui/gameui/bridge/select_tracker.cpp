// The selection tracker.
#include "ui/gameui/bridge/select_tracker.h"

#include <cstring>

#include "zgui/renderer.h"
#include "zgui/system.h"

namespace {

// The region is fixed: lines beyond it are cut even on a larger screen.
const ZGUI::Rect kTrackerClip(0, 0, 1680, 1050);

ZGUI::Renderer* ToolkitRenderer()
{
    ZGUI::System* system = ZGUI::System::getSingletonPtr();
    return system ? system->getRenderer() : nullptr;
}

}  // namespace

// Until SetRects is called, every outline is four zero-length lines at 0, 0.
SUISelectTracker::SUISelectTracker() { memset(m_Rects, 0, sizeof(m_Rects)); }

SUISelectTracker::~SUISelectTracker() { Release(); }

// Can be called repeatedly: the pointer is cleared, so a second call does nothing and a later
// Render makes a new buffer.
int SUISelectTracker::Release()
{
    // Without a renderer the buffer went with it.
    if (m_pGeometry)
        if (ZGUI::Renderer* r = ToolkitRenderer()) r->destroyGeometryBuffer(*m_pGeometry);
    m_pGeometry = nullptr;
    return 0;
}

void SUISelectTracker::SetRects(const SSelectRect& r0, const SSelectRect& r1, const SSelectRect& r2,
                                const SSelectRect& r3, const SSelectRect& r4, const SSelectRect& r5,
                                const SSelectRect& r6, const SSelectRect& r7, const SSelectRect& r8)
{
    const SSelectRect* rects[RECTS] = {&r0, &r1, &r2, &r3, &r4, &r5, &r6, &r7, &r8};
    for (int i = 0; i < RECTS; ++i) m_Rects[i] = *rects[i];
}

int SUISelectTracker::Render()
{
    // The buffer is made by the first Render that finds a renderer, and again after Release. The
    // clip has to be set before the lines are added, as they are cut when appended.
    if (!m_pGeometry) {
        ZGUI::Renderer* r = ToolkitRenderer();
        if (!r) return 0;
        m_pGeometry = &r->createGeometryBuffer();
        m_pGeometry->setClippingRegion(kTrackerClip);
    }
    // Drops the lines of the previous call, which would otherwise pile up with every Render.
    m_pGeometry->reset();
    ZGUI::Vertex a, b;
    a.colour_val = b.colour_val = ZGUI::colour(1, 1, 1, 1);
    for (const SSelectRect& rc : m_Rects) {
        // Five points close the loop, so points k and k + 1 give four sides. With x 10 to 30 and y
        // 20 to 40 the path is (10,40), (10,20), (30,20), (30,40), (10,40).
        const float xs[5] = {rc.x0, rc.x0, rc.x1, rc.x1, rc.x0};
        const float ys[5] = {rc.y1, rc.y0, rc.y0, rc.y1, rc.y1};
        for (int k = 0; k < 4; ++k) {
            m_pGeometry->setActiveTexture(nullptr, 0);
            a.position = ZGUI::Vector3(xs[k], ys[k], 0);
            b.position = ZGUI::Vector3(xs[k + 1], ys[k + 1], 0);
            m_pGeometry->appendLine(a, b);
        }
    }
    m_pGeometry->draw();
    return 1;
}
