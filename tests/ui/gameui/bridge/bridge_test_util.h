// Shared pieces of the bridge tests: the bridge over a recording engine renderer, a toolkit
// system drawing through it, and a window renderer that draws one quad with a chosen texture.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/recording_ui_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_render_target.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"

namespace bridgetest {

// "BridgeTest/Quad": one quad over the window, drawn with the texture the test gave the window.
class QuadWindowRenderer : public ZGUI::WindowRenderer {
public:
    static constexpr const char* TypeName = "BridgeTest/Quad";
    explicit QuadWindowRenderer(const ZGUI::String& type) : ZGUI::WindowRenderer(type, "Window") {}
    void render() override
    {
        ZGUI::GeometryBuffer* buffer = d_window->getGeometryBuffer();
        if (!buffer) return;
        const ZGUI::Size sz = d_window->getPixelSize();
        auto it = Textures().find(d_window);
        buffer->setActiveTexture(it != Textures().end() ? it->second : nullptr, 0);
        ZGUI::Vertex v[6];
        const float xs[6] = {0, 0, sz.d_width, sz.d_width, 0, sz.d_width};
        const float ys[6] = {0, sz.d_height, sz.d_height, 0, 0, sz.d_height};
        for (int i = 0; i < 6; ++i) {
            v[i].position = ZGUI::Vector3(xs[i], ys[i], 0);
            v[i].colour_val = ZGUI::colour(1, 1, 1, 1);
        }
        buffer->appendGeometry(v, 6, 0);
    }
    static std::map<const ZGUI::Window*, ZGUI::Texture*>& Textures()
    {
        static std::map<const ZGUI::Window*, ZGUI::Texture*> s_Textures;
        return s_Textures;
    }
};

// The bridge over a recording engine renderer, without a toolkit system.
class BridgeFixture : public ::testing::Test {
protected:
    ZGUI::SZGUIGeometryBuffer& Buffer()
    {
        return static_cast<ZGUI::SZGUIGeometryBuffer&>(m_Renderer.createGeometryBuffer());
    }

    znvtest::RecordingUiRenderer m_Engine;
    ZGUI::SZGUIRenderer m_Renderer{&m_Engine};
};

// A toolkit system drawing through the bridge, its log captured.
class BridgeSystemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRenderer = new ZGUI::SZGUIRenderer(&m_Engine);
        m_pRenderer->setDisplaySize(ZGUI::Size(1024, 768));
        m_pSystem = &ZGUI::System::create(*m_pRenderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, &m_Sound,
                                          nullptr);
        m_pSystem->setLogSink(&m_Log);
        static ZGUI::TplWRFactoryRegisterer<QuadWindowRenderer> s_Quad;
        s_Quad.registerFactory();
        QuadWindowRenderer::Textures().clear();
    }
    void TearDown() override
    {
        ZGUI::System::destroy();
        delete m_pRenderer;
        QuadWindowRenderer::Textures().clear();
    }
    // A quad window placed by pixels under the parent (the sheet when none).
    ZGUI::Window* Quad(const char* name, float x, float y, float w, float h, ZGUI::Window* parent = nullptr)
    {
        ZGUI::Window* win = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", name);
        win->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, y), ZGUI::UDim(0, w), ZGUI::UDim(0, h));
        win->setWindowRenderer(QuadWindowRenderer::TypeName);
        (parent ? parent : Sheet())->addChildWindow(win);
        return win;
    }
    ZGUI::Window* Sheet()
    {
        if (!m_pSheet) {
            m_pSheet = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
            m_pSheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
            m_pSystem->setGUISheet(m_pSheet);
        }
        return m_pSheet;
    }
    static uint32_t IdOf(const ZGUI::Window* w)
    {
        return static_cast<ZGUI::SZGUIGeometryBuffer*>(w->getGeometryBuffer())->getBufferId();
    }

    znvtest::RecordingUiRenderer m_Engine;
    zgui_test::CapturingLogger m_Log;
    zgui_test::RecordingSoundPlayer m_Sound;
    ZGUI::SZGUIRenderer* m_pRenderer = nullptr;
    ZGUI::System* m_pSystem = nullptr;
    ZGUI::Window* m_pSheet = nullptr;
};

}  // namespace bridgetest
