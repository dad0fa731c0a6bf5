// What the animation triggers ask of the character: visibility fades, attachment visibility by
// name, group or pattern, and afterimages.
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"

namespace {

// Carries out three kinds of request on a skeletal instance: fading it, showing or hiding attached
// items, and starting an afterimage on an attached character. Groups and items are found in
// m_AttachedGroups by the CRC of their names, and an unknown group ends the request quietly.
// SetGroupVisible keeps the wanted visibility in m_DynamicAttachInfos, whose hidden flag overrides
// it on the items. The pattern request gathers names and leaves the change to SetAttachedVisible.
const char* const kOwnerStatic = "OwnerStatic";
const char* const kEffectGroup = "Effect";

bool EndsWith(const char* text, const char* tail)
{
    const size_t n = strlen(text);
    const size_t m = strlen(tail);
    // The length test comes first so that the compare cannot start before the text; an empty tail
    // matches any text.
    return n >= m && memcmp(text + n - m, tail, m) == 0;
}

}  // namespace

void SSkeletalInstance::StartFade(int show, int fade, float seconds)
{
    if (!fade) {
        SetFlag(FLAG_FADE_VISIBLE, show != 0);
        m_nFadeState = 0;
        SetFadeAlpha(0.0f);
        SetFadeFlags(0);
        return;
    }
    // A fade-out needs the node visible too, so the flag goes on in both directions; Update takes
    // it off once a fade-out has finished.
    SetFlag(FLAG_FADE_VISIBLE, true);
    // The speed is the inverse of the time: 4 seconds give 0.25, and a zero or negative time falls
    // back to 2.0, the speed of a half-second fade.
    const float speed = seconds > 0.0f ? 1.0f / seconds : 2.0f;
    if (show) {
        // A node already at full alpha is left as it is, since a restart would drop it to 0 first.
        if (GetFadeAlpha() >= 1.0f) {
            m_nFadeState = 0;
            return;
        }
        m_nFadeState = 2;
        SetFadeAlpha(0.0f);
        SSceneNode::StartFade(true, speed);
    } else {
        m_nFadeState = 1;
        SetFadeAlpha(1.0f);
        SSceneNode::StartFade(false, speed);
    }
}

void SSkeletalInstance::SetGroupVisible(const char* group, uint32_t value)
{
    if (group == nullptr || group[0] == '\0' || m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return;
    const uint32_t crc = SSkelNameCrc(group);
    auto it = m_AttachedGroups.find(crc);
    if (it == m_AttachedGroups.end())
        return;
    auto found = m_DynamicAttachInfos.find(crc);
    if (found == m_DynamicAttachInfos.end()) {
        found = m_DynamicAttachInfos.emplace(crc, SDynamicAttachInfo()).first;
        found->second.Init();
        found->second.m_nGroupCrc = crc;
        found->second.m_GroupName = group;
    }
    SDynamicAttachInfo& info = found->second;
    // The wanted value is stored even for a hidden group, whose items get 0 instead.
    info.m_nVisible = value;
    for (auto& e : it->second)
        if (e.second)
            e.second->m_bVisible = info.m_bHidden ? 0 : static_cast<int32_t>(value);
    SGraphicLogLine() << "Attached Group " << group << " Of Node " << GetID() << (value ? " On" : " Off");
}

void SSkeletalInstance::SetAttachedVisible(const char* group, const char* name, uint32_t value)
{
    if (group == nullptr || name == nullptr)
        return;
    const uint32_t groupCrc = SSkelNameCrc(group);
    auto it = m_AttachedGroups.find(groupCrc);
    // Items of this group take a plain 0 or 1 without a record in m_DynamicAttachInfos, so the
    // hidden flag is not consulted.
    if (strcmp(group, kOwnerStatic) == 0) {
        if (it == m_AttachedGroups.end())
            return;
        auto record = it->second.find(SSkelNameCrc(name));
        if (record != it->second.end() && record->second)
            record->second->m_bVisible = value ? 1 : 0;
        return;
    }
    if (it == m_AttachedGroups.end())
        return;
    auto found = m_DynamicAttachInfos.find(groupCrc);
    if (found == m_DynamicAttachInfos.end()) {
        found = m_DynamicAttachInfos.emplace(groupCrc, SDynamicAttachInfo()).first;
        found->second.Init();
        found->second.m_nGroupCrc = groupCrc;
        found->second.m_GroupName = group;
    }
    found->second.m_nVisible = value;
    auto record = it->second.find(SSkelNameCrc(name));
    if (record != it->second.end() && record->second)
        record->second->m_bVisible = found->second.m_bHidden ? 0 : static_cast<int32_t>(value);
}

void SSkeletalInstance::SetAttachedVisibleByPattern(int32_t selector, const char* pattern, int32_t mode,
                                                    uint32_t value)
{
    if (pattern == nullptr || pattern[0] == '\0' || (selector != 0 && selector != 1))
        return;
    const char* group = selector == 1 ? kEffectGroup : kOwnerStatic;
    auto it = m_AttachedGroups.find(SSkelNameCrc(group));
    if (it == m_AttachedGroups.end())
        return;
    // Names first: setting visibility never changes the group's map, but keep the walk simple.
    std::vector<std::string> matches;
    for (auto& e : it->second) {
        if (e.second == nullptr)
            continue;
        const char* name = e.second->GetName();
        // Mode 1 tests the start of the name and mode 2 its end, so in mode 2 the pattern _L takes
        // Hand_L but not Hand_R; other modes match nothing.
        if ((mode == 1 && strncmp(name, pattern, strlen(pattern)) == 0) || (mode == 2 && EndsWith(name, pattern)))
            matches.emplace_back(name);
    }
    for (const std::string& name : matches)
        SetAttachedVisible(group, name.c_str(), value);
}

void SSkeletalInstance::StartPhantomAt(const char* group, const char* name, const uint32_t* colour,
                                       const SPhontom* key)
{
    if (group == nullptr)
        return;
    auto it = m_AttachedGroups.find(SSkelNameCrc(group));
    if (it == m_AttachedGroups.end())
        return;
    for (auto& e : it->second) {
        // Without a name, the first item that holds a character is used; at most one child starts
        // an afterimage.
        if (name && e.first != SSkelNameCrc(name))
            continue;
        if (SSkeletalInstance* child = e.second ? SAsCharacter(e.second->m_pNode) : nullptr) {
            child->StartAfterimage(colour, key);
            return;
        }
    }
}
