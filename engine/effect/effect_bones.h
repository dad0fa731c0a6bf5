// How effects read an animated character's bones: the one reader behind ribbons, streamers and
// the bone-span billboards. Engine thread only.
#pragma once

#include "engine/core/math.h"

class SSkeletalInstance;

// Index of the named bone when the character's mesh is loaded and has it, else -1.
int SEffectBoneIndex(SSkeletalInstance* character, const char* bone);
// Rotation and position of a bone in mesh space this frame; identity and zero when the frame has
// no matrix for it.
void SEffectBoneFrame(SSkeletalInstance* character, int bone, SQuaternion* rotation, SVector3* position);
// Mesh space to world space (the node's world matrix after the mesh's own matrix and scale).
SMatrix4 SEffectCharacterWorld(SSkeletalInstance* character);
// World matrix of a point at offset in the named bone's frame (identity rotation, unit scale).
SMatrix4 SEffectBoneTransform(SSkeletalInstance* character, const char* bone, const SVector3& offset);
