// The sample world on Mesa as the game sees it: the facade with the program's parts and quality
// levels (post rendering included) over the real OpenGL ES 2 adapter, drawing into a 1136 x 640
// view on the test clock, the client's scene and the player's character unit over it, and the
// files the sample data maker writes under a temporary data root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/mesh_unit.h"
#include "engine/core/camera_action.h"
#include "engine/core/graphic_log.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/map.h"
#include "engine/world/engine_capability_table.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_world_once.h"
#include "tools/content/content_writer.h"

namespace znvtest {

// A read-back pixel (RGBA) within tol of a colour (RGB) in each of red, green and blue.
inline bool PixelNear(uint32_t rgba, uint32_t rgb, int tol)
{
    for (int shift : {24, 16, 8}) {
        const int a = int((rgba >> shift) & 0xFF), b = int((rgb >> (shift - 8)) & 0xFF);
        if (std::abs(a - b) > tol) return false;
    }
    return true;
}

class ClientSceneGlTest : public ::testing::Test {
protected:
    // The script lines the engine handed the game (its script callback), in order.
    static std::vector<std::string>& ScriptLines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void RecordScriptLine(const char* line) { ScriptLines().push_back(line ? line : ""); }
    void SetUp() override { Start(nullptr); }
    // Writes the sample world, lets spoil (when given) spoil a file of it, then starts the engine.
    void Start(void (*spoil)())
    {
        SSetGraphicLog(&m_Log);
        plat::Screen screen;
        screen.scale = 2.0f;
        screen.applicationFrame = plat::Rect{0, 0, 568, 320};
        plat::SetMainScreen(&screen);
        SSetTestMilliSecondes(m_Now);
        std::string error;
        ASSERT_TRUE(WriteSampleWorldHere(&error)) << error;
        if (spoil) spoil();
        m_pGraphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, m_Parts));
        ASSERT_NE(m_pGraphic, nullptr);
        SGraphicInitParam p;
        p.pRenderView = &m_View;
        p.nWidth = 1136;
        p.nHeight = 640;
        ScriptLines().clear();
        p.pfnScript = &RecordScriptLine;
        ASSERT_TRUE(m_pGraphic->Init(p)) << m_Log.GetString();
        SSetClientGraphic(m_pGraphic);
        Frames(1);
    }
    void TearDown() override
    {
        m_Hero.Destroy();
        SGetClientScene().UnloadScene();
        SSetClientGraphic(nullptr);
        if (m_pGraphic) m_pGraphic->Release();
        m_pGraphic = nullptr;
        SClearTestMilliSecondes();
        plat::SetMainScreen(nullptr);
        SSetGraphicLog(nullptr);
    }
    // Frames of 40 ms on the test clock.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_Now += 40;
            SSetTestMilliSecondes(m_Now);
            m_pGraphic->Update();
            m_pGraphic->ProcessCallbacks();
        }
    }
    // What the game does once the enter-game record names the map: the client scene opens and
    // shows it, the player's character unit is made, dressed, placed standing and followed by the
    // camera.
    void PlaceTheHero(const char* map = znvcontent::SampleWorld::kMap, int32_t x = znvcontent::SampleWorld::kStartX,
                      int32_t y = znvcontent::SampleWorld::kStartY)
    {
        SClientScene& scene = SGetClientScene();
        ASSERT_TRUE(scene.LoadScene(map));
        scene.SwitchMap(map);
        ASSERT_TRUE(m_Hero.Create(0, nullptr, 1));
        m_Hero.SetAnimationRes(0, znvcontent::SampleWorld::kCharacter);
        m_Hero.SetPos(x, y, znvcontent::SampleWorld::kStartHeight);
        m_Hero.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        scene.Camera().SetFollow(&m_Hero, 0, 1, 0, nullptr, nullptr);
    }

    // Frames until the facade says nothing of the scene loads, bounded on the test clock (the
    // wait the unattended run uses before it keeps a frame).
    SSceneLoadWait::State FramesUntilLoaded(uint32_t boundMs, std::string* failure)
    {
        SSceneLoadWait wait(boundMs);
        SSceneLoadWait::State state;
        while ((state = wait.Poll(*m_pGraphic)) == SSceneLoadWait::LOADING) {
            Frames(1);
            // The loader thread reads while the test's clock stands.
            SSleepMs(2);
        }
        *failure = wait.Failure();
        return state;
    }
    // Frames until `done`, giving the loader thread its turn between them; bounded.
    template <class F>
    bool FramesUntil(F done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            Frames(1);
            SSleepMs(1);
        }
        return done();
    }
    // Frames until what was asked so far ran on the engine thread and the camera stands still:
    // what a tap waits for before it aims.
    void FramesUntilSettled()
    {
        SSceneLoadWait wait(60000, true);
        while (wait.Poll(*m_pGraphic) == SSceneLoadWait::LOADING) {
            Frames(1);
            SSleepMs(2);
        }
        ASSERT_EQ(wait.Poll(*m_pGraphic), SSceneLoadWait::DONE) << wait.Failure();
    }
    // The node of that name on the current map when it is a T; null otherwise.
    template <class T>
    static T* MapNode(const char* name)
    {
        SMap* map = SGetCurrentMap();
        SSceneNode* node = map ? map->FindNode(name) : nullptr;
        return node && node->IsKindOf(T::StaticClass()) ? static_cast<T*>(node) : nullptr;
    }
    // The camera track of that name on the current map, or null.
    static SCameraAction* MapTrack(const char* name)
    {
        SMap* map = SGetCurrentMap();
        return map ? map->FindCurve(name) : nullptr;
    }

    SStrOutput m_Log;
    EngineDataRoot m_Root;
    plat::GameView m_View{2.0f};
    uint32_t m_Now = 1000;
    // The facade's table: the program's parts with the test's device (and, made only when asked
    // for, the UI renderer and the sound system on openal-soft's null device).
    SGraphicParts m_Parts = EngineGraphicParts(&MesaAdapter);
    SGraphic* m_pGraphic = nullptr;
    SMeshUnit m_Hero;

private:
    static IAdapter* MesaAdapter() { return SOpenGLES2Adapter::Create(); }
};

}  // namespace znvtest
