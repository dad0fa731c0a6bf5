// SSkeletalMeshCFG: what a character needs beyond geometry and animation (attachments, action
// tables, triggers, bone properties, root offsets, speeds, colours, facial tracks, UI boxes).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/skeletal/skel_mesh_material.h"
#include "file/archive.h"

class SMeshAnimTrigger;

struct SActionLink {
    std::string m_OwnerAction;
    std::string m_ChildAction;
};

struct SControlAttachDesc {
    std::string m_Text0;
    std::string m_Text1;
    std::string m_Text2;
};

// One attachable item of a group.
struct SSkelMeshAttachedInfo {
    SVector3 m_EulerAngles;  // degrees
    SVector3 m_Offset;
    std::string m_BoneName;
    std::string m_Name;
    std::string m_ClassName;
    std::string m_ResourceName;
    std::string m_LinkGroup;
    SVector3 m_Scale = SVector3(1, 1, 1);
    float m_UniformScale = 1.0f;
    uint32_t m_bUseOwnerSkeleton = 0;
    uint32_t m_bPlayDefaultAction = 0;
    std::string m_DefaultAction;
    std::map<uint32_t, SActionLink> m_ActionLinks;
    std::string m_ActionGroupName;
    uint32_t m_bEffectParams = 0;
    SVector3 m_EffectVector;
    SVector3 m_EffectEulerAngles;
    float m_ExtraParams[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::string m_AttachParam;
    uint32_t m_Option2 = 0;
    uint32_t m_Option3 = 0;
    uint32_t m_Option4 = 0;
    std::map<uint32_t, std::string> m_NamedStrings;
    uint32_t m_Option5 = 0;
    uint32_t m_bFocusOnly = 0;
    std::vector<SControlAttachDesc> m_ControlAttachDescs;
    std::vector<SSkelMeshMaterial> m_Skins;

    bool Read(SArchive& archive);
    void Write(SArchive& archive);
};

struct SMeshAttachedDesc {
    std::string m_Name;
    std::map<uint32_t, SSkelMeshAttachedInfo> m_Infos;
};

// One action of a sequence group.
struct SSequenceInfo {
    std::string m_SequenceName;
    std::string m_PlayParam;
    uint32_t m_Value = 0;
};

struct SSequenceGroupDesc {
    std::string m_Name;
    std::map<uint32_t, SSequenceInfo> m_Sequences;  // key: CRC of the action name
};

struct SMeshAnimTriggersDesc {
    std::string m_SequenceName;
    std::vector<SMeshAnimTrigger*> m_Triggers;  // one reference each; null entries kept
};

struct SBoneProperty {
    uint32_t m_UpperBody = 0;
    float m_Value = 0.0f;
    float m_YawWeight = 1.0f;
};

struct SMeshAnimOffsetTranslationDesc {
    enum { VERSION_NO_LEADING_TEXT = 319 };
    std::vector<SVector3> m_Offsets;  // root offset per frame
};

struct SSequenceSpeed {
    float m_MoveSpeed = 0.0f;
    std::string m_Name;
    uint32_t m_Axis = 0;
    std::vector<float> m_Samples;
};

struct SAttachColor {
    uint32_t m_Color = 0;  // 0xAARRGGBB
    char m_Name[kSName64Size] = {0};

    SColor GetColor() const { return SColor(SColorI::FromARGB(m_Color)); }
};

struct SGroupColorMapDesc {
    char m_Name[kSName64Size] = {0};
    std::map<uint32_t, SAttachColor> m_Colors;
};

struct SVertexPosRef {
    char m_Name[kSName64Size] = {0};  // a vertex offset set of the mesh
    float m_Weight = 0.0f;
};

struct SVertexPosKeyFrame {
    float m_Time = 0.0f;
    char m_Name[kSName64Size] = {0};
    std::vector<SVertexPosRef> m_Refs;
};

// A facial track.
struct SVertexTrack {
    float m_Duration = 0.0f;  // seconds
    std::vector<SVertexPosKeyFrame> m_Keys;
    std::string m_Name;
};

struct SRenderUiBoxInfo {
    SVector3 m_HalfSize;
    SVector3 m_Center;
    std::string m_Name;
};

class SSkeletalMeshCFG : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkeletalMeshCFG)
public:
    enum {
        // Up to 313 the body holds discarded sequence boxes; from 313 on the UI boxes.
        VERSION_LAST_SEQUENCE_BOXES = 313,
        VERSION_UI_BOXES = 313,
    };

    SSkeletalMeshCFG() = default;
    ~SSkeletalMeshCFG() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;

    // Lookups by the CRC-32 of a name; a null name gives null.
    std::map<uint32_t, SSkelMeshAttachedInfo>* FindAttachedGroup(const char* name);
    SSkelMeshAttachedInfo* FindAttachedInfo(uint32_t groupCrc, uint32_t nameCrc);
    SSkelMeshAttachedInfo* FindAttachedInfoByName(const char* groupName, const char* name);
    // Also null for an empty name.
    SSequenceGroupDesc* FindSequenceGroup(const char* name);
    // The first trigger of the sequence and their number; null (count untouched) when absent or
    // empty, or for an empty name.
    SMeshAnimTrigger** FindTriggers(const char* sequenceName, uint32_t* count);
    SSequenceSpeed* FindSequenceSpeed(const char* sequenceName);

    std::map<uint32_t, SMeshAttachedDesc> m_AttachedDescs;
    std::map<uint32_t, SSequenceGroupDesc> m_SequenceGroups;
    std::string m_DefaultGroupName;
    std::map<uint32_t, SMeshAnimTriggersDesc> m_TriggerDescs;
    std::vector<SBoneProperty> m_BoneProperties;
    std::map<uint32_t, SMeshAnimOffsetTranslationDesc> m_OffsetTranslations;
    std::map<uint32_t, SSequenceSpeed> m_SequenceSpeeds;
    std::map<uint32_t, SGroupColorMapDesc> m_GroupColorMaps;
    uint32_t m_Reserved0 = 0;
    std::map<uint32_t, SVertexTrack> m_VertexTracks;
    std::vector<SRenderUiBoxInfo> m_UiBoxes;

private:
    void ReleaseTriggers();
    void Read(SArchive& archive);
    void Write(SArchive& archive);
};

// CRC-32 of a name's bytes without the terminator; 0 for null or empty.
uint32_t SSkelNameCrc(const char* name);
