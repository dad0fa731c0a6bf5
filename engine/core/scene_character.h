// What scene code (the view controller, the facade) asks of an animated character node. The
// character class (SSkeletalInstance) lives in a layer above the scene code and implements this
// beside its SSceneNode base; scene code finds it with dynamic_cast.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

class ISceneCharacter {
public:
    virtual bool IsMeshLoaded() = 0;
    // Height of the character in its "stand" action.
    virtual float GetStandHeight() = 0;
    // Root motion on the first active channel; the MT form reads the frame-thread snapshot.
    virtual bool IsPlayingOffsetTranslation() = 0;
    virtual bool IsPlayingOffsetTranslationMT() = 0;
    // Mesh loaded with fewer than 8 bones.
    virtual bool IsSimpleSkeleton() = 0;
    // The frame-thread snapshot records the sequences the channels play.
    virtual bool IsSnapshotCurrent() = 0;
    virtual int32_t GetMoveType() = 0;
    // World position of a named bone; false when there is none.
    virtual bool GetBonePos(const char* bone, SVector3* out) = 0;
    // World position of bone index plus offset; the node position without a mesh or that bone.
    virtual SVector3 GetBonePosByIndex(int32_t index, const SVector3& offset) = 0;
    // Mesh-to-node matrix with the instance scale; identity without a loaded mesh.
    virtual SMatrix4 GetScaledMeshMatrix() = 0;
    // The mesh's bounding box and its own matrix; false without a loaded mesh.
    virtual bool GetMeshBox(SBox* box, SMatrix4* meshMatrix) = 0;

protected:
    ~ISceneCharacter() = default;
};
