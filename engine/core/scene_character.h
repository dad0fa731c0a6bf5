// What scene code (the view controller, the facade) asks of an animated character node. The
// character class (SSkeletalInstance) lives in a layer above the scene code and implements this
// beside its SSceneNode base; scene code finds it with dynamic_cast.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

class IRenderInterface;
class SViewport;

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
    // The sequence playing on the first active channel; null when none.
    virtual const char* GetCurrentSequenceName() = 0;
    // Speed of a walking sequence as it plays now (its speed record at the playing rate and the
    // instance scale); 0 when the character has no speed record for it.
    virtual float GetWalkSpeed(const char* sequence) = 0;
    // Height of the mesh box after the mesh matrix; 80 without a loaded mesh.
    virtual float GetCharacterHeight() = 0;
    // The box the character keeps for aiming at its body; false when it keeps none.
    virtual bool GetBodyBox(SBox* box) = 0;
    // Position of a socket or attachment of that name, searched by the flags; false when none.
    virtual bool FindSocket(const char* name, uint32_t flags, SVector3* position) = 0;
    // The character's cast-shadow property: the scene leaves it out of the shadow's casters when
    // it is off.
    virtual bool CastsShadow() = 0;
    // The outline is asked for (the facade's colour-pulse property): the scene lists the
    // character for the outline while it is shown.
    virtual bool WantsOutline() = 0;
    // ---- Head plates ----
    // A world point taken from the bones that a simple skeleton's plate box is widened to take in;
    // false without bones.
    virtual bool GetBoneReferencePoint(SVector3* point) = 0;
    // The offset the current sequence gives the root while it plays neither moving the node nor
    // translating the root; false without a loaded mesh or such a sequence.
    virtual bool GetSequenceOffset(SVector3* offset) = 0;
    // Height of the auxiliary object the character holds in place of a mesh; false without one.
    virtual bool GetAuxiliaryHeight(float* height) { (void)height; return false; }
    // Draws the character (and the characters it carries) into the dynamic shadow's target with
    // the shadow viewport's view and the given projection.
    virtual void RenderShadowCaster(IRenderInterface* ri, SViewport* viewport, const SMatrix4& projection) = 0;

    // ---- Model views in the UI ----
    // The mesh box after its matrix (the node's own box without a mesh), in node space; a part
    // of that name replaces it with the part's box.
    virtual void GetPartBox(const char* part, SBox* box) = 0;
    // Asks for the mesh unless it is loaded, loading or failed.
    virtual void RequestMeshLoad() = 0;
    // The character is shown in a UI view: its pose is evaluated though the world may not show
    // it, the world's render leaves it to the view, and it keeps its finest level of detail.
    virtual void MarkShownInView() = 0;
    virtual bool IsMeshLoadFailed() = 0;
    // Draws the character and what hangs on it into a UI view.
    virtual void RenderInView(IRenderInterface* ri, SViewport* viewport) = 0;
    // Re-places the attached objects after the character was moved outside its update; the
    // character and those it carries compute their skins again.
    virtual void RefreshAttachments() = 0;

protected:
    ~ISceneCharacter() = default;
};
