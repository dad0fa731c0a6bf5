// The character bone reader of effects.
#include "engine/effect/effect_bones.h"

#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"

// Also -1 while the mesh is still loading, so a bone missing now may be found later.
int SEffectBoneIndex(SSkeletalInstance* character, const char* bone)
{
    if (character == nullptr || bone == nullptr || !character->IsMeshLoaded())
        return -1;
    const int index = character->FindBoneIndex(bone);
    return index >= 0 ? index : -1;
}

// Without a character or bone matrix the outputs keep the defaults set first. The bone's scale is
// split off and dropped.
void SEffectBoneFrame(SSkeletalInstance* character, int bone, SQuaternion* rotation, SVector3* position)
{
    *rotation = SQuaternion();
    *position = SVector3();
    const SMatrix4* m = character ? character->GetBoneMatrix(bone) : nullptr;
    if (m == nullptr)
        return;
    SVector3 scale;
    m->Decompose(scale, *rotation, *position);
}

SMatrix4 SEffectCharacterWorld(SSkeletalInstance* character)
{
    if (character == nullptr)
        return SMatrix4();
    // Until the mesh is loaded, the node's own world matrix stands in for the mesh's.
    if (!character->IsMeshLoaded())
        return character->GetWorldMatrix();
    return *character->GetMeshWorldMatrix();
}

SMatrix4 SEffectBoneTransform(SSkeletalInstance* character, const char* bone, const SVector3& offset)
{
    SMatrix4 out;
    // A null character yields the default matrix; the offset is applied with default rotation and
    // unit scale.
    if (character != nullptr)
        character->GetAttachMatrix(bone, SQuaternion(), offset, SVector3(1, 1, 1), out);
    return out;
}
