// Helpers for tests of widget looks: windows with a drawable buffer, an in-memory imageset and
// the quads recorded in a window's buffer.
#pragma once

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"
#include "zgui/theme/theme_dimensions.h"

#include <string>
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

// Look file text of an absolute area: x, y, width, height in pixels.
inline std::string lookAreaXml(float x, float y, float width, float height) {
    auto dim = [](const char* type, float v) {
        return std::string("<Dim type='") + type + "'><AbsoluteDim value='" + std::to_string(v) + "'/></Dim>";
    };
    return "<Area>" + dim("LeftEdge", x) + dim("TopEdge", y) + dim("Width", width) + dim("Height", height) + "</Area>";
}

// A widget look in which every state of `states` draws one 1 x 1 quad of "Look"/"Dot" at x = 10 times
// its index, so the quads a render leaves tell which states it drew (markedStatesDrawn). `extra`
// goes inside the look (named areas, property definitions, child components).
inline std::string markedStatesLook(const std::string& look, const std::vector<std::string>& states,
                                    const std::string& extra = std::string()) {
    std::string body = "<WidgetLook name='" + look + "'>" + extra;
    for (size_t i = 0; i < states.size(); ++i) {
        body += "<ImagerySection name='" + states[i] + "'><ImageryComponent>" + lookAreaXml(float(i * 10), 0, 1, 1) +
                "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/><VertFormat type='Stretched'/>"
                "</ImageryComponent></ImagerySection><StateImagery name='" + states[i] + "'><Layer><Section section='" +
                states[i] + "'/></Layer></StateImagery>";
    }
    return body + "</WidgetLook>";
}

// Defines the "Dot" image and loads `looks` (WidgetLook elements) as one look file written to `dir`.
inline void loadLooks(const znvtest::TempDir& dir, const std::string& looks) {
    lookImageset().defineImage("Dot", ZGUI::Rect(0, 0, 1, 1), ZGUI::Point(0, 0));
    defaultProvider().setResourceGroupDirectory("looks", dir.path().c_str());
    znvtest::WriteFile(dir.path() + "/test.looknfeel", "<Theme>" + looks + "</Theme>");
    ZGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecification("test.looknfeel", "looks");
}

// Renders the window through its renderer alone and names the marked states it drew, in order.
inline std::vector<std::string> markedStatesDrawn(ZGUI::Window& w, const std::vector<std::string>& states) {
    if (auto* b = dynamic_cast<RecordingGeometryBuffer*>(w.getGeometryBuffer())) {
        b->d_batches.clear();
        b->setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
    }
    w.getWindowRenderer()->render();
    std::vector<std::string> out;
    // Quads are in window pixels.
    for (const LookQuad& q : lookQuads(w)) {
        const float x = q.rect.d_left;
        const size_t i = size_t(x / 10);
        out.push_back(q.rect.getWidth() == 1 && x >= 0 && i < states.size() ? states[i] : "?");
    }
    return out;
}

}  // namespace zgui_test
