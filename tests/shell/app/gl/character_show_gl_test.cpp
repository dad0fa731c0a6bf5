// A character of the sample world on Mesa, driven through the client's unit and the facade as the
// character logic drives it: the body tilt of a slope changes its silhouette and standing up
// gives the silhouette back; the hurt flash colours it for the flash's time only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/mesh_unit.h"
#include "engine/core/graphic_log.h"
#include "engine/core/volume.h"
#include "engine/effect/effect.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh_instance.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tools/content/content_writer.h"

namespace {

using znvcontent::SampleWorld;
using znvtest::PixelNear;

// The hero stands at the centre; the map's sparkle effect moves by itself right of 56 %.
const int kLeft = 40, kRight = 55;

// The meadow's background colours, which the hero's pixels are unlike.
const uint32_t kShowBackground[] = {0x4C8C34, 0x8A9E56, 0xC8B078, 0x64C8FF};

class CharacterShowGlTest : public znvtest::ClientSceneGlTest {
protected:
    void SetUp() override
    {
        Start(nullptr);
        if (HasFatalFailure()) return;
        PlaceTheHero();
        if (HasFatalFailure()) return;
        std::string failure;
        ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
        FramesUntilSettled();
        if (HasFatalFailure()) return;
        // The body is seen against the meadow's own colours: the mist's fog is lifted.
        SVolume* mist = MapNode<SVolume>("meadow_mist");
        ASSERT_NE(mist, nullptr);
        mist->m_bFogEnabled = 0;
        // The map's effects, its meshes' own among them, are put away: their particles (the
        // brazier's sparks, the flock) are born at random and pass near the hero at frames no run
        // can foresee (the loader's pace decides when each starts), so what moved by itself over
        // some frames says nothing of the next ones.
        for (SSceneNode* node : SGetCurrentMap()->m_Nodes) {
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) node->SetVisible(false);
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance)))
                for (auto& carried : static_cast<SStaticMeshInstance*>(node)->m_AttachedEffectInstances)
                    if (carried.m_Effect) carried.m_Effect->SetVisible(false);
        }
        Frames(2);
    }
    // The hero's pixels around the screen centre: one flag per pixel.
    std::vector<bool> Silhouette()
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        std::vector<bool> out;
        for (int y = f.height * 20 / 100; y < f.height * 70 / 100; ++y)
            for (int x = f.width * kLeft / 100; x < f.width * kRight / 100; ++x) {
                bool background = false;
                for (uint32_t c : kShowBackground) background = background || PixelNear(f.PixelRGBA(x, y), c, 48);
                out.push_back(!background);
            }
        return out;
    }
    static int Flips(const std::vector<bool>& a, const std::vector<bool>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
        return n;
    }
    // Strongly red pixels around the screen centre.
    int Reddish()
    {
        const plat::Frame f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = f.height * 20 / 100; y < f.height * 70 / 100; ++y)
            for (int x = f.width * kLeft / 100; x < f.width * kRight / 100; ++x) {
                const uint32_t p = f.PixelRGBA(x, y);
                const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
                n += r > g + 80 && r > b + 80 ? 1 : 0;
            }
        return n;
    }
};

}  // namespace

TEST_F(CharacterShowGlTest, ASlopesTiltLeansTheSilhouetteAndStandingUpGivesItBack)
{
    // The standing character's own motion is held, so the silhouette before the lean is the one
    // standing up must give back, whatever frame the load ended at. What else still moves by
    // itself near the hero is counted over frames of its own before the lean.
    m_Hero.SetActionRate("stand", 0.0f);
    Frames(2);
    const std::vector<bool> upright = Silhouette();
    int heroPixels = 0;
    for (bool b : upright) heroPixels += b ? 1 : 0;
    ASSERT_GE(heroPixels, 400) << m_Log.GetString();
    Frames(25);
    const std::vector<bool> later = Silhouette();
    const int still = Flips(upright, later);
    // The tilt of a landing on a slope: the pitch alone, at once, on both channels.
    m_Hero.ChangeActionRotation(2, 0, 60075, 0, 0, 1);
    Frames(10);
    const std::vector<bool> tilted = Silhouette();
    const int leaning = Flips(later, tilted);
    EXPECT_GE(leaning, heroPixels / 6) << "the body leans; " << still << " move by themselves";
    EXPECT_GE(leaning, 2 * still);
    m_Hero.ChangeActionRotation(2, 0, 0, 0, 200, 1);
    Frames(15);
    const int back = Flips(later, Silhouette());
    EXPECT_LE(back, still + heroPixels / 20) << "standing up; leaning " << leaning;
}

TEST_F(CharacterShowGlTest, AHurtFlashColoursTheBodyForItsTimeOnly)
{
    // Whatever red still comes and goes near the hero by itself, over about a second and a half.
    int before = Reddish();
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        before = std::max(before, Reddish());
    }
    // 600 ms, rising over 100 ms and falling over 100 ms: full at 300 ms, gone after 600 ms.
    m_Hero.Flash(0xFFFF2020u, 600, 100, 100);
    Frames(8);
    const int during = Reddish();
    EXPECT_GE(during, before + 300) << before << " " << during;
    Frames(10);
    EXPECT_LE(Reddish(), before + 20) << "the flash is over";
}
