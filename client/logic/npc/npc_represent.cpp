// The character representation over one mesh unit.
#include "client/logic/npc/npc_represent.h"

#include <cstdlib>

#include "client/logic/npc/npc_anicfg.h"

namespace {

constexpr int32_t kOwnerKindNpc = 1;
constexpr int32_t kYawMask = 2;
constexpr int32_t kBothChannels = 2;

int32_t ShortTurn(int32_t from, int32_t to)
{
    int32_t d = std::abs((to - from) % 65536);
    return d > 32768 ? 65536 - d : d;
}

}  // namespace

const char* SGetNpcAniName(int32_t aniIndex)
{
    const SNpcAniCfgSet* ani = SGetNpcAniCfgTable();
    const char* name = ani ? ani->GetActionName(aniIndex) : "";
    return *name ? name : nullptr;
}

SNpcRepresent::SNpcRepresent() = default;

SNpcRepresent::~SNpcRepresent() { Destroy(); }

int32_t SNpcRepresent::Create(int32_t figureId, int32_t poolIndex, int32_t pickFlag, uint32_t modelFlags)
{
    if (m_Created || m_Mesh.GetNode() != -1)
        Destroy();
    if (figureId == 0)
        return 1;
    m_FigureId = figureId;
    m_StateBits = 0;
    m_Pos = SLogicVectorBase{-1, -1, -1};
    for (int32_t& f : m_Figure)
        f = 0;
    for (int32_t& e : m_BodyEF)
        e = 0;
    m_PickFlag = pickFlag;
    m_LastAni = -1;
    const SUnitOwner owner{kOwnerKindNpc, poolIndex};
    if (!m_Mesh.Create(pickFlag, &owner, (modelFlags & MODEL_NO_CREATE_FLAG) ? 0 : 1)) {
        m_FigureId = 0;
        return 0;
    }
    // The figure's animation resource comes from the figure table, which is not loaded yet.
    m_Mesh.EnableAllTriggers(true);
    PlayAni(0, 0, 0, 1.0f, 2, 0, 0);
    m_Created = 1;
    m_Mesh.SetNodeProperty6((modelFlags & MODEL_FULL_PROPERTY) ? 1.0f : 0.3f);
    m_StateBits = modelFlags;
    for (int32_t& v : m_Visible)
        v = 1;
    Turn(0, 1, 0, -1, 0);
    return 1;
}

void SNpcRepresent::Destroy()
{
    m_Mesh.Detach();
    RemoveAllBodyEF();
    m_Mesh.Destroy();
    m_Created = 0;
    m_FigureId = 0;
}

void SNpcRepresent::MoveTo(const SLogicVectorBase& pos, int32_t kind, int32_t speed, int32_t aniIndex)
{
    m_Pos = pos;
    switch (kind) {
    case 1:
        m_Mesh.SetPos(pos.x, pos.y, pos.z);
        break;
    case 2:
        m_Mesh.MoveTo(pos.x, pos.y, pos.z, 136);
        break;
    case 3:
        m_Mesh.MoveTo(pos.x, pos.y, pos.z, 100);
        break;
    case 4:
        m_Mesh.MoveTo(pos.x, pos.y, pos.z, speed + 20);
        break;
    case 5: {
        const char* name = aniIndex == -1 ? "" : SGetNpcAniName(aniIndex);
        m_Mesh.ForcePos(pos.x, pos.y, pos.z, name ? name : "", 0);
        break;
    }
    default:
        break;
    }
}

void SNpcRepresent::Turn(int32_t direction, int32_t immediately, int32_t skipWhenSame, int32_t duration, int32_t mode)
{
    if (mode == 2)
        return;
    if (skipWhenSame && m_Mesh.GetNode() != -1 && m_Mesh.GetActionYaw(0) == direction && m_Direction == direction)
        return;
    if (immediately) {
        m_Mesh.SetActionRotation(kBothChannels, direction, 0, 0, kYawMask);
    } else {
        int32_t time = duration;
        if (duration < 0) {
            time = ShortTurn(m_Mesh.GetActionYaw(0), direction) / 13;
            if (time < 20)
                time = 20;
            if (time > 300)
                time = 300;
        }
        if (mode == 1)
            m_Mesh.ForceActionRotation(kBothChannels, direction, 0, 0, time, kYawMask);
        else
            m_Mesh.ChangeActionRotation(kBothChannels, direction, 0, 0, time, kYawMask);
    }
    m_Direction = direction;
}

int32_t SNpcRepresent::ChgFigurePart(int32_t kind, int32_t partId)
{
    if (kind < 0 || kind >= FIGURE_PARTS)
        return 0;
    // Attaching the part's mesh needs the figure resources; the part number is kept for them.
    m_Figure[kind] = partId;
    return 1;
}

int32_t SNpcRepresent::GetFigurePart(int32_t kind) const
{
    return kind >= 0 && kind < FIGURE_PARTS ? m_Figure[kind] : 0;
}

void SNpcRepresent::AddBodyEF(int32_t id, int32_t, int32_t)
{
    if (id <= 0 || HasBodyEF(id))
        return;
    for (int32_t& e : m_BodyEF) {
        if (e == 0) {
            e = id;
            return;
        }
    }
}

void SNpcRepresent::RmvBodyEF(int32_t id)
{
    for (int32_t& e : m_BodyEF)
        if (e == id)
            e = 0;
}

void SNpcRepresent::RemoveAllBodyEF()
{
    for (int32_t& e : m_BodyEF)
        e = 0;
}

bool SNpcRepresent::HasBodyEF(int32_t id) const
{
    if (id <= 0)
        return false;
    for (int32_t e : m_BodyEF)
        if (e == id)
            return true;
    return false;
}

void SNpcRepresent::SetVisible(int32_t reason, int32_t visible, int32_t immediately)
{
    if (reason < 0 || reason >= VISIBLE_REASONS)
        return;
    m_Visible[reason] = visible;
    m_Mesh.SetVisible(IsShown() ? 1 : 0, immediately);
}

bool SNpcRepresent::IsShown() const
{
    for (int32_t v : m_Visible)
        if (v == 0)
            return false;
    return true;
}

void SNpcRepresent::PlayAni(int32_t aniIndex, int32_t mode, int32_t loops, float rate, int32_t part, int32_t a,
                            int32_t b)
{
    m_LastAni = aniIndex;
    const char* name = SGetNpcAniName(aniIndex);
    if (!name || !*name)
        return;
    m_Mesh.PlayAction(name, mode, loops, rate, part, a, b, 0, m_Direction);
}

bool SNpcRepresent::HasAni(int32_t aniIndex) const
{
    const char* name = SGetNpcAniName(aniIndex);
    return name && *name && m_Mesh.IsPlayingAction(name);
}

void SNpcRepresent::ResetActDoneTriggerProp(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user)
{
    const char* name = SGetNpcAniName(aniIndex);
    if (!name || !*name)
        return;
    m_Mesh.SetActionDoneCallback(name, fn, user);
}

void SNpcRepresent::ResetPickFlag(int32_t flags)
{
    m_PickFlag = flags;
    m_Mesh.SetPickFlags(flags);
}

void SNpcRepresent::SetSpeedFactor(float factor) { m_Mesh.SetSpeedFactor(factor); }

void SNpcRepresent::Update(int32_t ms) { m_Mesh.Seek(ms); }

void SNpcRepresent::SetAniRate(float rate)
{
    if (rate == m_AniRate)
        return;
    m_AniRate = rate;
    m_Mesh.SetSpeedFactor(rate);
}

void SNpcRepresent::SyncMotion(int32_t aniIndex, const SLogicVectorBase& pos, int32_t frame)
{
    m_JumpAni = aniIndex;
    m_JumpFrame = frame;
    MoveTo(pos, 0);
}
