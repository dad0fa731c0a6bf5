// The script role: a track of script fragments that change the scene as a whole (fog, fades,
// blur, time scale, shakes, UI effects, scene switches, waiting for a touch). Every movie has
// the built-in "GlobalScript"; scripts may create more.
#pragma once

#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_role.h"

// Main thread only. Fragments reach the role through the global "CurMovieRole".
class SMovieScriptRole : public SMovieRole {
public:
    static constexpr uint32_t kTracks = 7;

    SMovieScriptRole(SMovieSceneMgr* mgr, const char* name, int32_t renamable);

    int32_t SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf) override;
    int32_t RmvKeyFrame(uint32_t frame) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;
    void SeekLifeUpdate(uint32_t frame) override;

    // Script-visible.
    void ExcScript(int32_t index, const char* text);
    void EnableFog(int32_t flag);
    void Fadin(int32_t ms);
    void Fadout(int32_t ms);
    void ChgSceneTimeScale(int32_t perMille);
    void ChkShowAccount(int32_t value);
    void WaitInput();
    void Blur(int32_t flag);
    void HoldScene(const char* name);
    void SwitchScene(const char* name);
    void Hit() {}
    void PlayUiEF(const char* name, int32_t a, int32_t b, int32_t c);
    void StopUiEF(const char* name);
    void ShakeScreen(int32_t a, int32_t b, int32_t c, int32_t d);
    void ShowHidePlayerUnRlNpc(int32_t flag);

    const movieimpl::SMovieFragments& GetFragments() const { return m_Frags; }
    int32_t GetCompilingFrame() const { return m_Frags.CompilingFrame(); }

private:
    movieimpl::SMovieFragments m_Frags{kTracks};
};
