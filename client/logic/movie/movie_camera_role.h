// The camera role: drives the game camera through a cut-scene. Only the enabled camera role acts;
// the manager enables one at a time.
#pragma once

#include "client/logic/movie/movie_role.h"

// Main thread only.
class SMovieCameraRole : public SMovieRole {
public:
    SMovieCameraRole(SMovieSceneMgr* mgr, const char* name, int32_t isEditCamera, int32_t renamable);

    void Select(int32_t flag) override;
    void InitKeyFrame(SLogicMovieKeyFrameData& out) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;
    void Interpolation(uint32_t offset) override;
    int32_t HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev) override;
    void SeekLifeUpdate(uint32_t frame) override;
    const SLogicMovieKeyFrameData* FindCurKeyFrame() const override;
    void Enable(int32_t flag) override;

    // Script-visible.
    void Play() {}
    void Stop() {}
    void LockFocusPos(int32_t x, int32_t y, int32_t z, int32_t timeMs);
    void StopFocus();
    void LockFocusNode(const char* roleName, int32_t timeMs, int32_t flag, const char* bone);

    int32_t IsEnabled() const { return m_Enabled; }
    int32_t IsEditCamera() const { return m_IsEditCamera; }

private:
    void RunCameraScript(const std::string& text);

    int32_t m_IsEditCamera = 0;
    int32_t m_Enabled = 0;
};
