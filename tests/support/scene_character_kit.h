// The answers of a test character that has no skeleton to ask: no sequence, speed, body box,
// socket or bones, the height of a character without a mesh, a shadow and no outline, and nothing
// to load or draw in a UI view. A test character answers the rest and what it tests.
#pragma once

#include "engine/core/scene_character.h"

namespace znvtest {

class SceneCharacterKit : public ISceneCharacter {
public:
    const char* GetCurrentSequenceName() override { return nullptr; }
    float GetWalkSpeed(const char*) override { return 0.0f; }
    float GetCharacterHeight() override { return 80.0f; }
    bool GetBodyBox(SBox*) override { return false; }
    bool FindSocket(const char*, uint32_t, SVector3*) override { return false; }
    bool CastsShadow() override { return true; }
    bool WantsOutline() override { return false; }
    bool GetBoneReferencePoint(SVector3*) override { return false; }
    bool GetSequenceOffset(SVector3*) override { return false; }
    void RenderShadowCaster(IRenderInterface*, SViewport*, const SMatrix4&) override {}
    void GetPartBox(const char*, SBox*) override {}
    void RequestMeshLoad() override {}
    void MarkShownInView() override {}
    bool IsMeshLoadFailed() override { return false; }
    void RenderInView(IRenderInterface*, SViewport*) override {}
    void RefreshAttachments() override {}

protected:
    ~SceneCharacterKit() = default;
};

}  // namespace znvtest
