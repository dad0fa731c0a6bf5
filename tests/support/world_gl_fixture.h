// The world's tests on Mesa: the graphic facade over the real OpenGL ES 2 adapter, drawing into a
// 960 x 640 game view, on the test clock, with maps written under a temporary data root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"

namespace znvtest {

class WorldGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetGraphicLog(&m_Log);
        // The post-render chain would change every pixel; the tests of the chain switch it on.
        m_SavedQuality = SGetEngineCapabilityTable();
        for (SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) level.m_UsePostRender = 0;
        plat::Screen screen;
        screen.scale = 2.0f;
        screen.applicationFrame = plat::Rect{0, 0, 480, 320};
        plat::SetMainScreen(&screen);
        SSetTestMilliSecondes(m_Now);
        m_pGraphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, m_Parts));
        ASSERT_NE(m_pGraphic, nullptr);
        SGraphicInitParam p;
        p.pRenderView = &m_View;
        p.nWidth = 960;
        p.nHeight = 640;
        ASSERT_TRUE(m_pGraphic->Init(p)) << m_Log.GetString();
        Frames(1);
    }
    void TearDown() override
    {
        if (m_pGraphic) m_pGraphic->Release();
        SClearTestMilliSecondes();
        plat::SetMainScreen(nullptr);
        SSetGraphicLog(nullptr);
        SGetEngineCapabilityTable() = m_SavedQuality;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_Now += 40;
            SSetTestMilliSecondes(m_Now);
            m_pGraphic->Update();
        }
    }
    // Frames until done() holds, with real pauses for the loader thread; bounded.
    template <class F>
    bool FramesUntil(F done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            Frames(1);
            SSleepMs(1);
        }
        return done();
    }
    // Opens "Map/<name>.SMap" through the facade, switches to it and waits until it is loaded;
    // null when it does not open or load.
    SMap* OpenAndShow(const char* name)
    {
        if (!m_pGraphic->OpenMap(name)) return nullptr;
        m_pGraphic->SwitchMap(name);
        SMap* map = nullptr;
        for (int i = 0; i < SGraphic::MAP_SLOTS; ++i) {
            SGraphicObject* m = m_pGraphic->GetMapSlot(i).pMap;
            if (m && std::string(m->GetName()) == name) map = static_cast<SMap*>(m);
        }
        if (!map) return nullptr;
        if (!FramesUntil([&] { return map->IsLoaded(); })) return nullptr;
        return map;
    }
    // The point `distance` units straight ahead of the facade's camera.
    SVector3 Ahead(float distance) const
    {
        SCamera* camera = m_pGraphic->GetMainCamera();
        return camera->GetPosition(0) + camera->GetDirection(0) * distance;
    }

    SStrOutput m_Log;
    SEngineCapabilityTable m_SavedQuality;
    EngineDataRoot m_Root;
    plat::GameView m_View{2.0f};
    uint32_t m_Now = 1000;
    // The facade's table: the program's parts with the test's device (and, made only when asked
    // for, the UI renderer and the sound system on openal-soft's null device).
    SGraphicParts m_Parts = znvtest::EngineGraphicParts(&MesaAdapter);
    SGraphic* m_pGraphic = nullptr;

private:
    static IAdapter* MesaAdapter() { return SOpenGLES2Adapter::Create(); }
};

}  // namespace znvtest
