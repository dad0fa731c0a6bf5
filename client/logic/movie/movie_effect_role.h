// The effect role: a named engine effect in a cut-scene, created when the timeline enters its
// life, placed and moved at keyframes, seeked with the timeline and destroyed when it leaves.
#pragma once

#include "client/core/represent_unit.h"
#include "client/logic/movie/movie_role.h"

// Main thread only.
class SMovieEffectRole : public SMovieRole {
public:
    SMovieEffectRole(SMovieSceneMgr* mgr, const char* name, const char* effectName, int32_t renamable);
    ~SMovieEffectRole() override;

    int32_t ChgAttr(const char* key, const char* value) override;
    void ForceVisible(int32_t visible, int32_t force) override;
    void Select(int32_t flag) override;
    void Valid(int32_t flag) override;
    void InitKeyFrame(SLogicMovieKeyFrameData& out) override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;
    void Interpolation(uint32_t offset) override;
    int32_t HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev) override;
    void SeekLifeUpdate(uint32_t frame) override;
    SRepresentUnit* GetNodeUnit() override { return &m_EffectUnit; }

    // Script-visible.
    SRepresentUnit* GetRepresent() { return &m_EffectUnit; }

    const std::string& GetEffectName() const { return m_EffectName; }

private:
    void CreateAt(int32_t x, int32_t y, int32_t z);

    SEffectUnit m_EffectUnit;
    std::string m_EffectName;
};
