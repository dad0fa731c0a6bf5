// A toolkit System drawing through the renderer bridge over a recording engine UI renderer, with
// the engine-facing game windows registered as the UI manager registers them, a full-screen sheet,
// touches injected through the System, and the UI log kept in a string. The billboard singleton
// is released before the System goes, as the UI manager's teardown does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/bill_board.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"

namespace enginekit {

// These helpers build a complete toolkit System for each test and let a test place windows, touch
// them and read back what reached the recording engine. SetUp makes the renderer first, then the
// System on top of it, then registers factories, and only then creates windows, because window
// types are looked up by name. TearDown undoes this in reverse. The factories and the row table
// are function statics, so they outlive each test's System and are registered again with the next
// one.
inline const ZGUI::SWindowFactoryRow* Rows()
{
    static ZGUI::SAnimWindowFactory s_AnimWindow;
    static ZGUI::SAnimateFactory s_Animate;
    static ZGUI::SBlendWindowFactory s_Blend;
    static const ZGUI::SWindowFactoryRow s_Rows[] = {
        {ZGUI::SAnimWindow::WidgetTypeName, &s_AnimWindow},
        {ZGUI::SAnimate::WidgetTypeName, &s_Animate},
        {ZGUI::SBlendWindow::WidgetTypeName, &s_Blend},
        {nullptr, nullptr},
    };
    return s_Rows;
}

// "EngineKit/Quad": one untextured quad over the window, so that its buffer has geometry.
class QuadRenderer : public ZGUI::WindowRenderer {
public:
    // Defined inline below the class, so several test sources can include this header without
    // duplicate definitions.
    static const char* const TypeName;
    explicit QuadRenderer(const ZGUI::String& type) : ZGUI::WindowRenderer(type, "Window") {}
    void render() override
    {
        ZGUI::GeometryBuffer* buffer = d_window->getGeometryBuffer();
        const ZGUI::Size sz = d_window->getPixelSize();
        ZGUI::Vertex v[6];
        // Two triangles share the diagonal from top left to bottom right: (0,0), (0,h), (w,h),
        // then (w,0), (0,0), (w,h). The coordinates are relative to the window, starting at zero.
        const float xs[6] = {0, 0, sz.d_width, sz.d_width, 0, sz.d_width};
        const float ys[6] = {0, sz.d_height, sz.d_height, 0, 0, sz.d_height};
        for (int i = 0; i < 6; ++i) {
            v[i].position = ZGUI::Vector3(xs[i], ys[i], 0);
            v[i].colour_val = ZGUI::colour(1, 1, 1, 1);
        }
        buffer->appendGeometry(v, 6, 0);
        // Only the presence of the "effect" user string counts, not its value; a test sets it to
        // get a UI effect recorded after the quad.
        if (d_window->isUserStringDefined("effect")) buffer->addUIEffect(7, 3.5f, 4.0f);
    }
};
inline const char* const QuadRenderer::TypeName = "EngineKit/Quad";

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetUiLogger()->SetOutput(&m_UiLog);
        m_pRenderer = new ZGUI::SZGUIRenderer(&m_Engine);
        // The size is set before the System exists, and the sheet's relative area of 1 by 1 then
        // resolves to 1024 by 768.
        m_pRenderer->setDisplaySize(ZGUI::Size(1024, 768));
        d_system = &ZGUI::System::create(*m_pRenderer, nullptr, nullptr, nullptr, nullptr, "", "",
                                         &ZGUI::SFalModule::Instance(), &m_Sound, nullptr);
        d_system->setLogSink(GetUiLogger());
        ZGUI::SRegisterWindowFactoryRows(Rows());
        ZGUI::SFalModule::Instance().registerAllFactories();
        static ZGUI::TplWRFactoryRegisterer<QuadRenderer> s_Quad;
        s_Quad.registerFactory();
        m_Sheet = wm().createWindow("DefaultWindow", "Sheet");
        m_Sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        m_Sheet->setMousePassThroughEnabled(true);
        d_system->setGUISheet(m_Sheet);
    }
    void TearDown() override
    {
        ZGUI::SBillBoard::Instance().Release();
        ZGUI::SBillBoard::Instance().ReleaseTexturePool();
        ZGUI::System::destroy();
        // The System was created on a reference to this renderer, so it must be destroyed first.
        // The engine recorder is a member and outlives both.
        delete m_pRenderer;
        // The logger outlives the fixture, so it must let go of the string member before that is
        // destroyed.
        GetUiLogger()->SetOutput(nullptr);
    }

    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    // A window placed by pixels under the parent (the sheet when none).
    ZGUI::Window* place(const char* type, const ZGUI::String& name, float x, float y, float w, float h,
                        ZGUI::Window* parent = nullptr)
    {
        ZGUI::Window* win = wm().createWindow(type, name);
        // Every scale part is 0, so the numbers are plain pixels: x 10 with w 30 ends at 40.
        win->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, y), ZGUI::UDim(0, w), ZGUI::UDim(0, h));
        (parent ? parent : m_Sheet)->addChildWindow(win);
        return win;
    }
    ZGUI::Window* quad(const ZGUI::String& name, float x, float y, float w, float h, ZGUI::Window* parent = nullptr)
    {
        ZGUI::Window* win = place("DefaultWindow", name, x, y, w, h, parent);
        win->setWindowRenderer(QuadRenderer::TypeName);
        return win;
    }
    static uint32_t IdOf(const ZGUI::Window* w)
    {
        // The static cast holds only because this fixture's windows draw through the bridge
        // renderer, which hands out this buffer type.
        return static_cast<ZGUI::SZGUIGeometryBuffer*>(w->getGeometryBuffer())->getBufferId();
    }
    static uint32_t HandleOf(const ZGUI::Texture* t)
    {
        // A null texture or one of a foreign type makes the cast yield null and so reports
        // SUI_NO_TEXTURE.
        auto* own = dynamic_cast<const ZGUI::SZGUITextureBase*>(t);
        return own ? own->getHandle() : SUI_NO_TEXTURE;
    }
    // Down, Move and Up share touch id 1, so called in turn they form one drag.
    void Down(float x, float y) { d_system->injectTouchDown(1, x, y); }
    void Move(float x, float y) { d_system->injectTouchMove(1, x, y, x, y); }
    void Up(float x, float y) { d_system->injectTouchUp(1, x, y); }

    SStrOutput m_UiLog;
    znvtest::RecordingUiRenderer m_Engine;
    zgui_test::RecordingSoundPlayer m_Sound;
    ZGUI::SZGUIRenderer* m_pRenderer = nullptr;
    ZGUI::System* d_system = nullptr;
    ZGUI::Window* m_Sheet = nullptr;
};

}  // namespace enginekit
