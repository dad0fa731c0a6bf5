// A character node without a mesh, as far as the facade can tell: bound in place of the skeletal
// class by test programs whose characters need no skeleton.
#pragma once

#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "tests/support/scene_character_kit.h"

class SMeshlessTestCharacter : public SSceneNode, public znvtest::SceneCharacterKit {
public:
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SSkeletalInstance); }
    bool IsMeshLoaded() override { return false; }
    float GetStandHeight() override { return 0.0f; }
    bool IsPlayingOffsetTranslation() override { return false; }
    bool IsPlayingOffsetTranslationMT() override { return false; }
    bool IsSimpleSkeleton() override { return false; }
    bool IsSnapshotCurrent() override { return false; }
    int32_t GetMoveType() override { return 0; }
    bool GetBonePos(const char*, SVector3*) override { return false; }
    SVector3 GetBonePosByIndex(int32_t, const SVector3&) override { return GetPlacedPosition(); }
    SMatrix4 GetScaledMeshMatrix() override { return SMatrix4(); }
    bool GetMeshBox(SBox*, SMatrix4*) override { return false; }
    bool CastsShadow() override { return m_bCastsShadow; }

    bool m_bCastsShadow = true;

    static SObject* Create() { return new SMeshlessTestCharacter; }
};
