// The video window.
#include "ui/gameui/widgets/video.h"

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/services/ui_logger.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// Starts and stops a movie in the engine's UI renderer, keyed by the window's id. The renderer is
// looked up through the System on each call and is null without a System or with another kind of
// renderer.
IUiRenderer* EngineUi()
{
    System* sys = System::getSingletonPtr();
    auto* bridge = sys ? dynamic_cast<SZGUIRenderer*>(sys->getRenderer()) : nullptr;
    return bridge ? bridge->getUiRenderer() : nullptr;
}

}  // namespace

ClassPropertyTable& SVideo::Initializer()
{
    static ClassPropertyTable table{};
    return table;
}

void SVideo::PlayVideo(const String& name)
{
    m_VideoName = name;
    IUiRenderer* engine = EngineUi();
    if (!engine) {
        SUiLog(kLogUi, "SVideo::PlayVideo: no engine UI renderer for '%s'. ", name.c_str());
        return;
    }
    engine->PlayMovie(int32_t(getID()));
    // Set only once the engine was asked, so StopVideo sends no stop for a play that never reached
    // it.
    m_Playing = true;
    if (!m_bToldNoVideo) {
        m_bToldNoVideo = true;
        SUiLog(kLogUi, "SVideo::PlayVideo: '%s' asked for; this client shows no video. ", name.c_str());
    }
    invalidate();
}

void SVideo::StopVideo()
{
    if (!m_Playing) return;
    // Cleared before the lookup, so the window counts as stopped even when the renderer is gone.
    m_Playing = false;
    if (IUiRenderer* engine = EngineUi()) engine->StopMovie(int32_t(getID()));
    invalidate();
}

}  // namespace ZGUI
