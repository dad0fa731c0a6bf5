/*
 * Compiles each keyframe's text into fragments sorted by track and frame, then runs them as the
 * movie plays. SetKeyFrame and RmvKeyFrame keep m_Frags in step with the base class's keyframes,
 * and ExcScript feeds it single fragments. Do runs what is stored for exactly one frame, while
 * SeekLifeUpdate restores lasting state after a jump. The remaining methods are the effects that
 * scripts call, mostly thin forwards to scene, event and login code.
 */
#include "client/logic/movie/movie_script_role.h"

#include "client/core/client_core.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "script/script_call.h"

using namespace movieimpl;

namespace {

const char* const kScriptRoleType = "SMovieScriptRole";

}  // namespace

SMovieScriptRole::SMovieScriptRole(SMovieSceneMgr* mgr, const char* name, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_SCRIPT, name, renamable)
{
}

int32_t SMovieScriptRole::SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf)
{
    // The base stores the keyframe before its text is compiled. The result is 1 whatever the base
    // returns.
    SMovieRole::SetKeyFrame(frame, kf);
    m_Frags.Compile(this, kScriptRoleType, frame, kf.m_Text);
    return 1;
}

int32_t SMovieScriptRole::RmvKeyFrame(uint32_t frame)
{
    const int32_t removed = SMovieRole::RmvKeyFrame(frame);
    // Fragments go even if the base reports nothing removed, so Do cannot run text of a deleted
    // keyframe.
    m_Frags.EraseFrame(frame);
    return removed;
}

void SMovieScriptRole::ExcScript(int32_t index, const char* text) { m_Frags.Take(index, text); }

void SMovieScriptRole::Do(uint32_t frame, const SLogicMovieKeyFrameData* /*k*/, const SLogicMovieKeyFrameData*,
                          uint32_t, int32_t)
{
    const bool editor = m_Mgr && m_Mgr->IsEditorMode();
    SRoleScriptScope scope(this, kScriptRoleType);
    // Tracks run in index order, so a later track's fragment sees the effects of an earlier one in
    // the same frame.
    for (uint32_t i = 0; i < kTracks; ++i) {
        if (i == 4)
            continue;  // stored only
        // Track 2 stays silent in the editor even during playback, whereas track 3 below is held
        // back only while the editor is not playing.
        if (i == 2 && editor)
            continue;
        // The manager needs no null test here, since editor is true only when one exists.
        if (i == 3 && editor && !m_Mgr->IsPlaying())
            continue;
        const std::string* frag = m_Frags.At(i, frame);
        if (!frag)
            continue;
        scope.Run(*frag);
        // A fragment may end the movie. If track 1 does so, tracks 2 to 6 of this frame are
        // dropped.
        if (m_Mgr && !m_Mgr->IsProcess())
            break;
    }
}

// A jump skips the frames between, so only the latest earlier fragments of tracks 0 and 1 are run
// again. The other tracks are not replayed.
void SMovieScriptRole::SeekLifeUpdate(uint32_t frame)
{
    {
        SRoleScriptScope scope(this, kScriptRoleType);
        // Scene movies leave track 0 alone. For other movies, or without a manager, a missing
        // earlier fragment means that fog is switched on.
        if (!m_Mgr || !m_Mgr->IsSceneMovie()) {
            if (const std::string* frag = m_Frags.LatestBefore(0, frame))
                scope.Run(*frag);
            else
                SEnableSceneFog(1);
        }
        if (const std::string* frag = m_Frags.LatestBefore(1, frame))
            scope.Run(*frag);
    }
    // This comes after the fragments, so blur that one of them turned on does not outlast the
    // seek.
    SEnableScreenBlur(false);
}

void SMovieScriptRole::EnableFog(int32_t flag) { SEnableSceneFog(flag); }

void SMovieScriptRole::Fadin(int32_t ms) { SFireSceneFadeEvent(true, ms); }

void SMovieScriptRole::Fadout(int32_t ms) { SFireSceneFadeEvent(false, ms); }

// The scale arrives in thousandths: 500 gives 0.5 and 1000 gives normal speed.
void SMovieScriptRole::ChgSceneTimeScale(int32_t perMille) { SChgTimeScale(static_cast<float>(perMille) / 1000.0f, -1); }

void SMovieScriptRole::ChkShowAccount(int32_t value)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    int32_t first = 0;
    bool match = false;
    {
        SScriptCallHelper call(env, SScriptFuncPath("UIHelper", "WhetherFirstPlays"), false);
        // The stored number counts only if the call succeeded and gave a result. Otherwise a
        // failed call would match value 0, because first starts at 0.
        if (call.PushArg() && call.Call())
            match = call.GetResultByIdx(0, first) && first == value;
    }
    if (!match)
        return;
    SClientLogicWorld* w = SGetLogicWorld();
    if (w && w->m_pClientLoginMgr)
        w->m_pClientLoginMgr->ShowLoginAccount();
}

void SMovieScriptRole::WaitInput()
{
    if (m_Mgr)
        m_Mgr->SetWaitInput(1);
}

void SMovieScriptRole::Blur(int32_t flag) { SEnableScreenBlur(flag != 0); }

void SMovieScriptRole::HoldScene(const char* name) { SGetClientScene().PreloadMap(name); }

void SMovieScriptRole::SwitchScene(const char* name) { SGetClientScene().SwitchMap(name); }

void SMovieScriptRole::PlayUiEF(const char* name, int32_t a, int32_t b, int32_t c)
{
    // The first two numbers are sent in thousandths, so 1500 becomes 1.5, while c passes
    // unchanged.
    RaisePlayerEvent("PlayUIEffect", name ? name : "", static_cast<float>(a) / 1000.0f,
                     static_cast<float>(b) / 1000.0f, c);
}

void SMovieScriptRole::StopUiEF(const char* name) { RaisePlayerEvent("StopUIEffect", name ? name : ""); }

void SMovieScriptRole::ShakeScreen(int32_t a, int32_t b, int32_t c, int32_t d)
{
    SGetClientScene().Camera().Shake(true, SShakeCameraDesc{a, b, c, d});
}

void SMovieScriptRole::ShowHidePlayerUnRlNpc(int32_t flag)
{
    // The editor keeps its NPCs as they are, whatever the flag.
    if (m_Mgr && m_Mgr->IsEditorMode())
        return;
    SMapSet* maps = MapSet();
    if (SLMap* map = maps ? maps->GetClientMap() : nullptr)
        map->ShowNpcsForDialog(flag);
}
