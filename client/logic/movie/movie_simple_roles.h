// Three small role kinds whose keyframes only run scripts: one sound or scene track, the
// movie's subtitle line ("Subtitle") and the director ("Director"), which picks the camera role
// that drives the view. Scripts reach them through the global "CurMovieRole".
#pragma once

#include "client/logic/movie/movie_role.h"

// Main thread only.
class SMovieAudioRole : public SMovieRole {
public:
    SMovieAudioRole(SMovieSceneMgr* mgr, const char* name, const char* audioName, int32_t renamable);
    // Unless a chained load runs or the sound should outlive the role, the sound stops and the
    // scene music switched by the role goes back to none.
    ~SMovieAudioRole() override;

    int32_t ChgAttr(const char* key, const char* value) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;

    // Script-visible.
    void Play(int32_t volumePerMille, int32_t loop, int32_t keep);
    void Stop();
    void Fade(int32_t volumePerMille, int32_t frames);
    void SwitchSceneMusic(int32_t on, int32_t value);

    const std::string& GetAudioName() const { return m_AudioName; }
    int32_t GetSoundId() const { return m_SoundId; }
    int32_t IsSceneMusicOn() const { return m_SceneMusicOn; }

private:
    std::string m_AudioName;
    int32_t m_SoundId = -1;
    int32_t m_SceneMusicOn = 0;
    int32_t m_KeepPlaying = 0;
};

class SMovieSubtitileRole : public SMovieRole {
public:
    SMovieSubtitileRole(SMovieSceneMgr* mgr, const char* name, int32_t renamable);

    void Valid(int32_t flag) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;

    // Script-visible.
    void ClearContent();
    void ResetContent(const char* text);
};

class SMovieDirector : public SMovieRole {
public:
    SMovieDirector(SMovieSceneMgr* mgr, const char* name, int32_t renamable);

    void Enable(int32_t flag) override;
    void InitKeyFrame(SLogicMovieKeyFrameData& out) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;

    // Script-visible.
    void SwitchCamera(const char* name);

    int32_t IsEnabled() const { return m_Enabled; }

private:
    int32_t m_Enabled = 0;
};
