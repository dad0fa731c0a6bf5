// The image role: a picture in screen space (title card, painted background, fading overlay)
// on the 1600 by 900 virtual screen, with two script fragment tracks like the script role.
#pragma once

#include "client/core/image_unit.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_role.h"

// Keyframe angles of an image: rotation (0..65535), alpha and scale in percent.
enum : int32_t { MOVIE_IMAGE_ROT = 0, MOVIE_IMAGE_ALPHA = 1, MOVIE_IMAGE_SCALE = 2 };
// Transition of an image whose position changes along a curve.
constexpr int32_t kMovieTransCurve = 4;
// Editor modifier bits of a wheel event: rotate, alpha, scale.
constexpr int32_t kMovieModRotate = 1 << 25;
constexpr int32_t kMovieModAlpha = 1 << 26;
constexpr int32_t kMovieModScale = 1 << 27;

// Main thread only.
class SImageRole : public SMovieRole {
public:
    static constexpr uint32_t kTracks = 2;

    SImageRole(SMovieSceneMgr* mgr, const char* name, const char* imageName, int32_t renamable);

    int32_t ChgAttr(const char* key, const char* value) override;
    int32_t SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf) override;
    int32_t RmvKeyFrame(uint32_t frame) override;
    void ForceVisible(int32_t visible, int32_t force) override;
    void Select(int32_t flag) override;
    void Valid(int32_t flag) override;
    void InitKeyFrame(SLogicMovieKeyFrameData& out) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;
    void Interpolation(uint32_t offset) override;
    // A wheel event carries its step in m_Y; a drag its offsets in m_X and m_Y.
    int32_t HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev) override;
    void SeekLifeUpdate(uint32_t frame) override;

    // Script-visible.
    void ExcScript(int32_t index, const char* text);
    void ChgAlpha(int32_t percent, int32_t ms);
    void FullScreen(int32_t flag);

    const SClientImageUnit& GetImageUnit() const { return m_ImageUnit; }
    const std::string& GetImageName() const { return m_ImageName; }

private:
    bool HasKeyFrameUpToNow() const;

    movieimpl::SMovieFragments m_Frags{kTracks};
    std::string m_ImageName;
    SClientImageUnit m_ImageUnit;
};
