/*
 * Runs keyframe text as script with the role as its target, and carries out the calls those
 * scripts make. Each Do decides whether the text may run: audio demands the exact current frame,
 * the director must be enabled, and subtitles only need a keyframe. Changing the audio name or
 * enabling the director seeks to the current frame again, so the change shows at once. Sound ids
 * come from one counter shared by all audio roles.
 */
#include "client/logic/movie/movie_simple_roles.h"

#include "client/core/client_scene.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "engine/graphic/iaudio_system.h"

using namespace movieimpl;

namespace {

// Sound ids of movie sounds, process-wide; -1 means "none" and is skipped.
uint32_t g_MovieSoundIds = 0;

void RunRoleText(SMovieRole* role, const char* type, const std::string& text)
{
    // Leaving before the scope is built spares empty keyframes the script set-up.
    if (text.empty())
        return;
    SRoleScriptScope scope(role, type);
    scope.Run(text);
}

}  // namespace

// --- audio ---

SMovieAudioRole::SMovieAudioRole(SMovieSceneMgr* mgr, const char* name, const char* audioName, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_AUDIO, name, renamable), m_AudioName(audioName ? audioName : "")
{
}

SMovieAudioRole::~SMovieAudioRole()
{
    // Both cases skip the music reset as well, so the keep flag from the last Play also preserves
    // scene music switched on by this role.
    if ((m_Mgr && m_Mgr->IsContiLoading()) || m_KeepPlaying)
        return;
    Stop();
    if (m_SceneMusicOn)
        SwitchSceneMusic(0, 1);
}

int32_t SMovieAudioRole::ChgAttr(const char* key, const char* value)
{
    // Any other key is refused with 0 and changes nothing. A null value is stored as an empty
    // name.
    if (!key || std::string(key) != "Audioname")
        return 0;
    m_AudioName = value ? value : "";
    // Before the role has a current frame there is nothing to refresh, and the new name simply
    // waits for the next Play.
    if (m_CurFrame != kNoFrame) {
        SMovieSceneMgr::SRoleUse use(m_Mgr);
        SeekTo(m_CurFrame);
    }
    return 1;
}

void SMovieAudioRole::Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData*, uint32_t,
                         int32_t)
{
    // A seek past the keyframe does not replay its sound.
    if (!k || frame != m_CurFrame)
        return;
    RunRoleText(this, "SMovieAudioRole", k->m_Text);
}

void SMovieAudioRole::Play(int32_t volumePerMille, int32_t loop, int32_t keep)
{
    // The old sound must be stopped while m_SoundId still holds its id, because the id is replaced
    // below.
    Stop();
    m_KeepPlaying = keep;
    ++g_MovieSoundIds;
    // As a signed number 0xFFFFFFFF is -1, the mark for no sound. After 0xFFFFFFFE the counter
    // therefore steps twice and wraps to 0.
    if (g_MovieSoundIds == 0xFFFFFFFFu)
        ++g_MovieSoundIds;
    m_SoundId = static_cast<int32_t>(g_MovieSoundIds);
    if (IAudioSystem* a = SGetClientAudioSystem())
        a->PlaySound(m_AudioName.c_str(), static_cast<float>(volumePerMille) / 1000.0f, 1.0f, loop != 0, 1, m_SoundId,
                     0);
}

void SMovieAudioRole::Stop()
{
    if (IAudioSystem* a = SGetClientAudioSystem())
        a->StopSound(m_AudioName.c_str(), m_SoundId);
    // The id is dropped even without an audio system, so GetSoundId reports -1 after every Stop.
    m_SoundId = -1;
}

void SMovieAudioRole::Fade(int32_t volumePerMille, int32_t frames)
{
    // The target volume is in thousandths, so 250 means 0.25, and the length is converted from
    // movie frames to milliseconds.
    if (IAudioSystem* a = SGetClientAudioSystem())
        a->IncreaseSound(m_AudioName.c_str(), static_cast<float>(volumePerMille) / 1000.0f, SMovieFramesToMs(frames),
                         false, m_SoundId);
}

void SMovieAudioRole::SwitchSceneMusic(int32_t on, int32_t value)
{
    SClientPlayerCtrMgr* ctr = PlayerCtr();
    if (on) {
        if (ctr)
            ctr->PlaySceneMusic(m_AudioName.c_str(), value, 1);
        // The flag is set even without a player controller. It records what the role asked for,
        // and the destructor uses it to decide whether to switch back.
        m_SceneMusicOn = 1;
    } else {
        if (ctr)
            ctr->PlaySceneMusic("", 1, 1);
        m_SceneMusicOn = 0;
    }
}

// --- subtitle ---

SMovieSubtitileRole::SMovieSubtitileRole(SMovieSceneMgr* mgr, const char* name, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_SUBTITLE, name, renamable)
{
}

void SMovieSubtitileRole::Valid(int32_t flag)
{
    // Only turning the role off acts; turning it on does not bring back the cleared text.
    if (!flag)
        ClearContent();
}

void SMovieSubtitileRole::Do(uint32_t, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData*, uint32_t,
                             int32_t)
{
    // Unlike the audio role there is no frame comparison, so the text of a keyframe handed over
    // for a later frame still runs.
    if (k)
        RunRoleText(this, "SMovieSubtitileRole", k->m_Text);
}

void SMovieSubtitileRole::ClearContent() { RaisePlayerEvent("SceneClear"); }

void SMovieSubtitileRole::ResetContent(const char* text) { RaisePlayerEvent("SceneSetText", text ? text : ""); }

// --- director ---

SMovieDirector::SMovieDirector(SMovieSceneMgr* mgr, const char* name, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_DIRECTOR, name, renamable)
{
}

void SMovieDirector::Enable(int32_t flag)
{
    if (flag == m_Enabled)
        return;
    // The flag must be stored before the seek, since Do ignores keyframes while it is 0.
    m_Enabled = flag;
    // Keyframes passed while disabled ran no script, so enabling in mid-movie seeks to the current
    // frame to catch up.
    if (flag && m_CurFrame != kNoFrame) {
        SMovieSceneMgr::SRoleUse use(m_Mgr);
        SeekTo(m_CurFrame);
    }
}

void SMovieDirector::InitKeyFrame(SLogicMovieKeyFrameData& out)
{
    SMovieRole::InitKeyFrame(out);
    // The present camera position and rotation replace the base defaults, so a new keyframe starts
    // from the current view.
    SGetCameraPos(out.m_Pos[0], out.m_Pos[1], out.m_Pos[2]);
    SGetCameraRotation(out.m_Rot[0], out.m_Rot[1], out.m_Rot[2]);
}

void SMovieDirector::Do(uint32_t, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData*, uint32_t, int32_t)
{
    if (k && m_Enabled)
        RunRoleText(this, "SMovieDirector", k->m_Text);
}

void SMovieDirector::SwitchCamera(const char* name)
{
    if (m_Mgr)
        m_Mgr->SwitchCamera(name);
}
