// Helpers for tests of widget looks: windows with a drawable buffer, an in-memory imageset and
// the quads recorded in a window's buffer.
#pragma once

#include "tests/support/zgui_recording_renderer.h"
#include "zgui/ZGUIImageset.h"
#include "zgui/ZGUIImagesetManager.h"
#include "zgui/ZGUIWindow.h"
#include "zgui/ZGUIWindowManager.h"
#include "zgui/theme/ZGUIThemeDimensions.h"

#include <vector>

namespace zgui_test {

// A root "DefaultWindow" of the given pixel size whose buffer clips to the whole display.
inline ZGUI::Window* makeLookWindow(const char* name, float width, float height) {
    ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", name);
    w->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, width), ZGUI::UDim(0, height));
    if (auto* b = dynamic_cast<RecordingGeometryBuffer*>(w->getGeometryBuffer()))
        b->setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
    return w;
}

// An imageset "Look" of a 256 x 256 texture in memory.
inline ZGUI::Imageset& lookImageset() {
    ZGUI::ImagesetManager& m = ZGUI::ImagesetManager::getSingleton();
    if (m.isDefined("Look")) return m.get("Look");
    return m.createFromMemory("Look", nullptr, 256, 256, 0);
}

struct LookQuad {
    ZGUI::Rect rect;
    ZGUI::colour topLeft;
    int renderFlag;
};

// Every quad in the window's buffer, in drawing order.
inline std::vector<LookQuad> lookQuads(const ZGUI::Window& w) {
    std::vector<LookQuad> out;
    auto* b = dynamic_cast<RecordingGeometryBuffer*>(w.getGeometryBuffer());
    if (!b) return out;
    for (const auto& batch : b->d_batches) {
        if (batch.line || batch.vertices.size() != 6) continue;
        const ZGUI::Vertex& tl = batch.vertices[0];
        const ZGUI::Vertex& br = batch.vertices[5];
        out.push_back(LookQuad{ZGUI::Rect(tl.position.d_x, tl.position.d_y, br.position.d_x, br.position.d_y),
                               tl.colour_val, batch.renderFlag});
    }
    return out;
}

inline void clearLookQuads(const ZGUI::Window& w) {
    if (auto* b = dynamic_cast<RecordingGeometryBuffer*>(w.getGeometryBuffer())) b->d_batches.clear();
}

// A complete area from four absolute values, the right and bottom ones as width and height.
inline ZGUI::ComponentArea lookArea(float x, float y, float width, float height) {
    ZGUI::ComponentArea a;
    a.d_left = ZGUI::Dimension(ZGUI::AbsoluteDim(x), ZGUI::DT_LEFT_EDGE);
    a.d_top = ZGUI::Dimension(ZGUI::AbsoluteDim(y), ZGUI::DT_TOP_EDGE);
    a.d_right_or_width = ZGUI::Dimension(ZGUI::AbsoluteDim(width), ZGUI::DT_WIDTH);
    a.d_bottom_or_height = ZGUI::Dimension(ZGUI::AbsoluteDim(height), ZGUI::DT_HEIGHT);
    return a;
}

// The whole window: unified 0..1 in both directions.
inline ZGUI::ComponentArea lookFullArea() {
    ZGUI::ComponentArea a;
    a.d_left = ZGUI::Dimension(ZGUI::AbsoluteDim(0), ZGUI::DT_LEFT_EDGE);
    a.d_top = ZGUI::Dimension(ZGUI::AbsoluteDim(0), ZGUI::DT_TOP_EDGE);
    a.d_right_or_width = ZGUI::Dimension(ZGUI::UnifiedDim(ZGUI::UDim(1, 0), ZGUI::DT_WIDTH), ZGUI::DT_WIDTH);
    a.d_bottom_or_height = ZGUI::Dimension(ZGUI::UnifiedDim(ZGUI::UDim(1, 0), ZGUI::DT_HEIGHT), ZGUI::DT_HEIGHT);
    return a;
}

}  // namespace zgui_test
