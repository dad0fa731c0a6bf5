// Mesh units: actions, action rates and action rotations of a character node.
#include "client/core/mesh_unit.h"

#include <cmath>
#include <cstring>

#include "client/core/client_graphic.h"

namespace {

// Drives an animated character node through the graphic facade while keeping a client-side record
// of what its two channels play and how they are turned. Create obtains the node and registers it
// for lookup by id; after that, playing, stopping, rate and rotation calls update the record and
// send the matching request. Queries answer from the record alone, without asking the engine. When
// the engine reports an action's end, the free callback finds the unit by node id, and the unit
// clears its record before notifying the owner of the done callback.
int32_t FloatBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// An empty channel matches nothing, not even an empty name, so callers can pass a null or empty
// name without hitting an idle channel.
bool Holds(const SActionChannel& channel, const char* name)
{
    return name && !channel.Name.empty() && channel.Name == name;
}

}  // namespace

void SActionChannel::ResetAction()
{
    Name.clear();
    fRate = 1.0f;
    nValue = 0;
    nLoop = 0;
}

void SActionChannel::Reset()
{
    ResetAction();
    nPitch = nYaw = nRoll = -1;
}

SMeshUnit::~SMeshUnit()
{
    // The qualified call states which version runs: during destruction, virtual dispatch no longer
    // reaches a derived override.
    SMeshUnit::Destroy();
}

void SMeshUnit::Destroy()
{
    // The lookup entry goes first, while m_nNode still holds the id it was registered under.
    SRemoveUnitNode(m_nNode);
    m_Channel[0].Reset();
    m_Channel[1].Reset();
    SRepresentUnit::Destroy();
    m_hNode = 0;
}

bool SMeshUnit::Create(int32_t pickFlags, const SUnitOwner* owner, int32_t kind)
{
    // An existing node is given up before the new one is requested, so a failed creation leaves
    // the unit without its old node too.
    if (m_nNode != -1) Destroy();
    IGraphic* g = SGetClientGraphic();
    if (!g) return false;
    const int32_t node = g->CreateAnimation(kind);
    if (node == -1) return false;
    m_nNode = node;
    SetOwner(owner);
    // SMeshUnitActionEnd receives only a node id and relies on this registration to find the unit.
    SAddUnitNode(node, this);
    m_nPickFlags = 0;
    SetPickFlags(pickFlags);
    m_fSpeedFactor = 1.0f;
    m_nUseInputSpeed = 1;
    m_DoneAction.clear();
    m_pfnDone = nullptr;
    m_nDoneUser = 0;
    m_nLogicCollision[0] = 0;
    m_nLogicCollision[1] = -1;
    m_hNode = 0;
    m_nVisible = 1;
    m_Channel[0].Reset();
    m_Channel[1].Reset();
    return true;
}

void SMeshUnit::SetRotation(int32_t yaw, int32_t pitch, int32_t roll)
{
    // Part 2 addresses both channels and mask 7 (1 pitch + 2 yaw + 4 roll) covers all three
    // angles.
    SetActionRotation(2, yaw, pitch, roll, 7);
}

void SMeshUnit::Rotate(int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs)
{
    ChangeActionRotation(2, yaw, pitch, roll, timeMs, 7);
}

void SMeshUnit::Detach()
{
    SRepresentUnit::Detach();
    const SActionChannel& c0 = m_Channel[0];
    // Brings both channels to channel 0's rotation over 200 ms. Channel 0 is compared with its own
    // values, so a request goes out only when channel 1 differed.
    ChangeActionRotation(2, c0.nYaw, c0.nPitch, c0.nRoll, 200, 7);
}

void SMeshUnit::SetAnimationRes(int32_t kind, const char* name)
{
    IGraphic* g = Graphic();
    if (!g || !name) return;
    g->SetAnimationRes(m_nNode, name);
}

void SMeshUnit::PlayAction(const char* nameIn, int32_t mode, int32_t loops, float rate, int32_t part, int32_t value,
                           int32_t flag, int32_t a, int32_t yaw)
{
    IGraphic* g = Graphic();
    if (!g || !nameIn || !*nameIn) return;
    // The name may be one of our own channel names, which the recording below rewrites.
    const std::string name(nameIn);
    const int32_t loop = loops == -1 ? 1 : 0;

    SSceneNodeActionDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.nNodeID = m_nNode;
    SCopyUnitName(desc.szAction, sizeof(desc.szAction), name.c_str());
    desc.nOptions[0] = loop;
    desc.nOptions[1] = mode;
    desc.nOptions[2] = part;
    // The facade takes the float as raw bits in an integer option. The speed factor is applied
    // only here, and the record keeps the plain rate: rate 1.5 at factor 2 sends 3.0 and records
    // 1.5.
    desc.nOptions[3] = FloatBits(rate * m_fSpeedFactor);
    desc.nPlayAtOnce = value;
    desc.nOptions2[0] = FloatBits(0.5f);
    desc.nOptions2[1] = flag ? 0 : 1;
    desc.nOptions2[2] = a;
    desc.Rotation = SLogicAngles{0, yaw, 0};
    g->PlaySceneNodeAction(desc);

    SActionEndTriggerDesc end{};
    end.pfnCallback = &SMeshUnitActionEnd;
    // The user word carries the node id, not the unit's address, so a late notification goes
    // through the lookup instead of a stored pointer.
    end.nUser = static_cast<uint32_t>(m_nNode);
    SCopyUnitName(end.szAction, sizeof(end.szAction), name.c_str());
    g->SetTriggerProperty(m_nNode, 3, &end);

    // Mode 3 plays without being recorded, so the queries, StopChannelAction and later rate
    // changes don't know about it.
    if (mode == 3) return;
    auto take = [&](SActionChannel& channel) {
        channel.Name = name;
        channel.fRate = rate;
        channel.nValue = value;
        channel.nLoop = loop;
    };
    // A single channel is recorded only in mode 2, for a part other than 2, and when the opposite
    // channel is already occupied. With part 1 and channel 0 empty, the action is recorded in both
    // channels instead.
    if (mode == 2 && part != 2 && !m_Channel[part == 0 ? 1 : 0].Name.empty()) {
        SActionChannel& channel = m_Channel[part != 0 ? 1 : 0];
        channel.ResetAction();
        take(channel);
        return;
    }
    // Both channels end up with channel 0's rotation, so a separate rotation of channel 1 is lost
    // here. The yaw argument goes to the engine only and is not cached.
    const SActionChannel before = m_Channel[0];
    for (SActionChannel& channel : m_Channel) {
        channel.ResetAction();
        channel.nPitch = before.nPitch;
        channel.nYaw = before.nYaw;
        channel.nRoll = before.nRoll;
        take(channel);
    }
}

void SMeshUnit::StopAction(const char* nameIn)
{
    IGraphic* g = Graphic();
    if (!g || !nameIn || !*nameIn) return;
    // The argument may point into a channel's own name, for example from GetActionName, and
    // ClearActionChannel rewrites that string before the facade call uses it.
    const std::string name(nameIn);
    const int32_t value = ClearActionChannel(name.c_str());
    g->StopSceneNodeAction(m_nNode, name.c_str(), value);
}

void SMeshUnit::StopChannelAction(int32_t channel, bool onlyWhenDifferent)
{
    if (!Graphic() || (channel != 0 && channel != 1)) return;
    if (onlyWhenDifferent && m_Channel[0].Name == m_Channel[1].Name) return;
    // An idle channel gives an empty name, which StopAction ignores.
    const std::string name = m_Channel[channel].Name;
    StopAction(name.c_str());
}

void SMeshUnit::SendRate(IGraphic* g, const SActionChannel& channel, float rate)
{
    g->SetSceneNodeActionRate(m_nNode, rate * m_fSpeedFactor, channel.Name.c_str(), channel.nValue);
}

void SMeshUnit::SetActionRate(const char* name, float rate)
{
    IGraphic* g = Graphic();
    if (!g || !name || !*name) return;
    for (SActionChannel& channel : m_Channel) {
        // An unchanged rate is not sent again. If both channels play the action, each is updated
        // and sent with its own channel value.
        if (!Holds(channel, name) || channel.fRate == rate) continue;
        channel.fRate = rate;
        SendRate(g, channel, rate);
    }
}

void SMeshUnit::SetSpeedFactor(float factor)
{
    IGraphic* g = Graphic();
    // The comparison is with the last accepted factor, so small steps add up: from 1.0, a change
    // to 1.004 is ignored, but a following 1.006 is applied.
    if (!g || std::fabs(factor - m_fSpeedFactor) < 0.005f) return;
    // Must be stored before the loop, because SendRate multiplies by the member.
    m_fSpeedFactor = factor;
    for (const SActionChannel& channel : m_Channel)
        if (!channel.Name.empty()) SendRate(g, channel, channel.fRate);
    g->SetSceneNodeKinematicsTimeK(m_nNode, factor);
}

void SMeshUnit::EnableActionLoop(const char* name, int32_t on)
{
    IGraphic* g = Graphic();
    if (!g || !name || !*name) return;
    bool found = false;
    for (SActionChannel& channel : m_Channel) {
        if (!Holds(channel, name)) continue;
        channel.nLoop = on;
        found = true;
    }
    // The engine is told once per name, and not at all for an action the record doesn't hold.
    if (found) g->EnableSceneNodeActionLoop(m_nNode, name, on);
}

int32_t SMeshUnit::IsActionLooping(const char* name) const
{
    if (!Graphic()) return 0;
    for (const SActionChannel& channel : m_Channel)
        if (Holds(channel, name)) return channel.nLoop;
    return 0;
}

bool SMeshUnit::IsPlayingAction(const char* name) const
{
    if (!Graphic()) return false;
    return Holds(m_Channel[0], name) || Holds(m_Channel[1], name);
}

bool SMeshUnit::IsActionFree(const char* name, int32_t value) const
{
    if (!Graphic()) return true;
    for (const SActionChannel& channel : m_Channel)
        if (Holds(channel, name) && channel.nValue == value) return false;
    return true;
}

const char* SMeshUnit::GetActionName(int32_t part) const
{
    if (!Graphic()) return nullptr;
    // Part 2 reads channel 0 here, while GetActionYaw reads channel 1 for it. The pointer refers
    // to the channel's own string, so copy it before anything changes that channel.
    if (part == 0 || part == 2) return m_Channel[0].Name.c_str();
    if (part == 1) return m_Channel[1].Name.c_str();
    return nullptr;
}

int32_t SMeshUnit::GetActionYaw(int32_t part) const
{
    if (!Graphic()) return -1;
    if (part == 0) return m_Channel[0].nYaw;
    if (part == 1 || part == 2) return m_Channel[1].nYaw;
    return -1;
}

bool SMeshUnit::IsFacing(int32_t yaw) const
{
    if (!Graphic()) return false;
    return m_Channel[0].nYaw == yaw && m_Channel[1].nYaw == yaw;
}

// Angles use 65536 units per turn, so 0x1555 (5461) is about 30 degrees and 0xEAAB the same below
// zero. For example 0x2000 becomes 0x1555 and 0xE000 becomes 0xEAAB; values outside 0 to 0xFFFF,
// such as -1, pass unchanged.
int32_t SMeshUnit::LimitPitch(int32_t pitch)
{
    if (pitch >= 0x8000 && pitch <= 0xEAAA) return 0xEAAB;
    if (pitch >= 0x1556 && pitch <= 0x7FFF) return 0x1555;
    return pitch;
}

bool SMeshUnit::CacheRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t mask)
{
    bool changed = false;
    auto cache = [&changed](int32_t& slot, int32_t value) {
        if (slot != value) changed = true;
        slot = value;
    };
    for (int32_t i = 0; i < 2; ++i) {
        if ((part == 0 && i != 0) || (part == 1 && i != 1)) continue;
        SActionChannel& channel = m_Channel[i];
        // The pitch is cached as requested, before limiting, so two different pitches beyond the
        // limit still count as a change.
        if (mask & 1) cache(channel.nPitch, pitch);
        if (mask & 2) cache(channel.nYaw, yaw);
        if (mask & 4) cache(channel.nRoll, roll);
    }
    return changed;
}

void SMeshUnit::SetActionRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t mask)
{
    IGraphic* g = Graphic();
    if (!g) return;
    // The result is ignored: this variant sends even when the cache already holds the angles,
    // unlike ChangeActionRotation.
    CacheRotation(part, yaw, pitch, roll, mask);
    g->SetSceneNodeActionRotation(m_nNode, SLogicAngles{LimitPitch(pitch), yaw, roll}, part, mask);
}

void SMeshUnit::ForceActionRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs,
                                    int32_t mask)
{
    IGraphic* g = Graphic();
    if (!g) return;
    CacheRotation(part, yaw, pitch, roll, mask);
    // The mask affects only the cache here; the facade call gets all three angles.
    g->ForceNodeRotation(m_nNode, part, SLogicAngles{LimitPitch(pitch), yaw, roll}, timeMs);
}

void SMeshUnit::ChangeActionRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs,
                                     int32_t mask)
{
    IGraphic* g = Graphic();
    if (!g) return;
    if (CacheRotation(part, yaw, pitch, roll, mask))
        g->ChangeSceneNodeActionRotation(m_nNode, SLogicAngles{LimitPitch(pitch), yaw, roll}, timeMs, part, mask);
}

void SMeshUnit::EnableUseInputSpeed(int32_t on)
{
    IGraphic* g = Graphic();
    if (!g || on == m_nUseInputSpeed) return;
    // The facade's flag is inverted: on = 1 is sent as 0.
    g->EnableUseInputSpeed(m_nNode, on ? 0 : 1);
    m_nUseInputSpeed = on;
}

void SMeshUnit::SetLogicCollision(int32_t a, int32_t b)
{
    IGraphic* g = Graphic();
    if (!g || (a == m_nLogicCollision[0] && b == m_nLogicCollision[1])) return;
    g->SetSceneNodeLogicCollsion(m_nNode, a, b);
    m_nLogicCollision[0] = a;
    m_nLogicCollision[1] = b;
}

void SMeshUnit::SetActionDoneCallback(const char* name, SGameNotifyFun fn, uintptr_t data)
{
    if (!Graphic()) return;
    // There is one callback slot, so a new registration replaces the previous one. A null name is
    // stored as empty, which OnActionEnd never reports.
    m_DoneAction = name ? name : "";
    m_pfnDone = fn;
    m_nDoneUser = data;
}

int32_t SMeshUnit::ClearActionChannel(const char* nameIn)
{
    if (!nameIn || !*nameIn) return 0;
    const std::string name(nameIn);
    int32_t index;
    if (Holds(m_Channel[0], name.c_str()))
        index = 0;
    else if (Holds(m_Channel[1], name.c_str()))
        index = 1;
    else
        return 0;
    SActionChannel& matched = m_Channel[index];
    const SActionChannel& other = m_Channel[1 - index];
    const int32_t value = matched.nValue;
    // With different actions, the freed channel takes over the other's. If channel 0 plays "walk"
    // and channel 1 "wave", clearing "wave" leaves "walk" in both; if the other channel is empty,
    // both end up empty. Rotations stay as they are.
    if (m_Channel[0].Name != m_Channel[1].Name) {
        matched.ResetAction();
        matched.Name = other.Name;
        matched.fRate = other.fRate;
        matched.nValue = other.nValue;
        matched.nLoop = other.nLoop;
        return value;
    }
    // Both channels play the same action, so both are cleared and channel 0's value stands for the
    // pair.
    const int32_t first = m_Channel[0].nValue;
    m_Channel[0].ResetAction();
    m_Channel[1].ResetAction();
    return first;
}

void SMeshUnit::OnActionEnd(const char* nameIn)
{
    if (m_nNode == -1 || !nameIn) return;
    const std::string name(nameIn);
    // Cleared before the callback runs, so an action started from the callback isn't wiped
    // afterwards. The name is copied first because it may be the channel's own string.
    ClearActionChannel(name.c_str());
    // The registration survives the call, so the callback fires again each time the named action
    // ends.
    if (m_pfnDone && !m_DoneAction.empty() && name == m_DoneAction)
        m_pfnDone(kActionDoneEvent, m_nDoneUser, nullptr, 1);
}

void SMeshUnitActionEnd(int32_t code, uintptr_t user, const void* data, int32_t value)
{
    if (!data) return;
    const int32_t node = static_cast<int32_t>(static_cast<uint32_t>(user));
    SMeshUnit* unit = dynamic_cast<SMeshUnit*>(SFindUnitByNode(node));
    if (!unit) return;
    // The engine hands the 64-byte name field of the trigger record.
    const char* text = static_cast<const char*>(data);
    // The length is bounded because a name filling all 64 bytes has no terminator.
    const std::string name(text, strnlen(text, 64));
    unit->OnActionEnd(name.c_str());
}
