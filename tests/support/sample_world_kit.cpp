// The sample world on Mesa, opened with the program's own registrations.
#include "tests/support/sample_world_kit.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "audio/audio_system.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "engine/core/graphic_log.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/world/map.h"
#include "shell/app/program_engine_parts.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/support/sample_world_once.h"
#include "tools/content/content_writer.h"

namespace znvtest {

namespace {

using znvcontent::SampleWorld;

IAdapter* MesaAdapter() { return SOpenGLES2Adapter::Create(); }

// The loader thread reads the map while frames run: bounded, so a map that never finishes fails.
const int kLoadFrames = 20000;
// Frames for the follow camera to settle on the character once everything is in.
const int kSettleFrames = 60;

}  // namespace

SampleWorldOnMesa::SampleWorldOnMesa()
{
    char dir[] = "/tmp/znv_sample_world_XXXXXX";
    char old[4096];
    if (getcwd(old, sizeof old)) m_OldCwd = old;
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        m_Error = "no scratch folder";
        return;
    }
    m_Folder = dir;
    SSetGraphicLog(&m_Log);
    m_Screen.scale = 2.0f;
    m_Screen.applicationFrame = plat::Rect{0, 0, 568, 320};
    plat::SetMainScreen(&m_Screen);
    // What the program registers and fills above the facade; the device is Mesa's (the UI renderer
    // and the sound system are made only when asked for).
    const SGraphicParts parts = SProgramGraphicParts(&MesaAdapter, &SCreateAudioSystem);
    SSetTestMilliSecondes(m_Now);
    if (!WriteSampleWorldHere(&m_Error)) return;
    m_pGraphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, parts));
    SGraphicInitParam p;
    p.pRenderView = &m_View;
    p.nWidth = 1136;
    p.nHeight = 640;
    if (!m_pGraphic || !m_pGraphic->Init(p)) {
        m_Error = "the facade did not start: " + m_Log.GetString();
        return;
    }
    SSetClientGraphic(m_pGraphic);
    SClientScene& scene = SGetClientScene();
    if (!scene.LoadScene(SampleWorld::kMap)) {
        m_Error = "the meadow did not open";
        return;
    }
    scene.SwitchMap(SampleWorld::kMap);
    m_Hero.Create(0, nullptr, 1);
    m_Hero.SetAnimationRes(0, SampleWorld::kCharacter);
    m_Hero.SetPos(SampleWorld::kStartX, SampleWorld::kStartY, SampleWorld::kStartHeight);
    m_Hero.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    scene.Camera().SetFollow(&m_Hero, 0, 1, 0, nullptr, nullptr);
    SMap* map = Map(SampleWorld::kMap);
    for (int i = 0; map && !map->IsLoaded() && i < kLoadFrames; ++i) {
        Frame();
        SSleepMs(1);
    }
    if (!map || !map->IsLoaded()) {
        m_Error = "the meadow did not finish loading: " + m_Log.GetString();
        return;
    }
    for (int i = 0; i < kSettleFrames; ++i) Frame();
}

SampleWorldOnMesa::~SampleWorldOnMesa()
{
    m_Hero.Destroy();
    SGetClientScene().UnloadScene();
    SSetClientGraphic(nullptr);
    if (m_pGraphic) m_pGraphic->Release();
    SClearTestMilliSecondes();
    plat::SetMainScreen(nullptr);
    SSetGraphicLog(nullptr);
    if (!m_OldCwd.empty()) (void)chdir(m_OldCwd.c_str());
    if (!m_Folder.empty()) (void)system(("rm -rf '" + m_Folder + "'").c_str());
}

void SampleWorldOnMesa::Frame(uint32_t ms)
{
    m_Now += ms;
    SSetTestMilliSecondes(m_Now);
    m_pGraphic->Update();
    m_pGraphic->ProcessCallbacks();
}

SampleWorldOnMesa& SharedSampleWorld()
{
    static SampleWorldOnMesa world;
    return world;
}

SMap* SampleWorldOnMesa::Map(const char* name) const
{
    if (!m_pGraphic) return nullptr;
    for (int i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SGraphicObject* m = m_pGraphic->GetMapSlot(i).pMap;
        if (m && std::string(m->GetName()) == name) return static_cast<SMap*>(m);
    }
    return nullptr;
}

}  // namespace znvtest
