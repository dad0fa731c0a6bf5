// The missile module: pool, id map, 50-ms tick and the missile messages.
#include "client/logic/missle/missle_set.h"

#include <sstream>
#include <vector>

#include "base/time_trigger.h"
#include "client/core/client_core.h"
#include "client/core/logic_links.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/missle/missle.h"
#include "client/logic/missle/missle_map_link.h"
#include "client/logic/player/missle_msg_link.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"

namespace {

void OnMissleTick(void* self) { static_cast<SMissleSet*>(self)->TimeTrigger20FPSInvoker(); }
bool IsMissleTickIdle(void* self) { return static_cast<const SMissleSet*>(self)->IsTickIdle(); }

// The four bytes after an end of kind 1.
using namespace SRecordFields;
constexpr SRecordField kMissleEndValueFields[] = {U32("value")};
constexpr SRecordLayout kMissleEndValue = SRecordLayoutOf(0, kMissleEndValueFields);

// A motion kind of 255 is none.
int32_t MotionKind(const SRecordValues& v)
{
    const uint32_t kind = v.U("motion kind");
    return kind == 255 ? -1 : static_cast<int32_t>(kind);
}

}  // namespace

IMissleMapLink& SGetMissleMapLink() { return SGetLogicLink(&SLogicWorldLinks::pMissleMap, "missle map link"); }

SMissleSet::SMissleSet()
{
    m_Pool.Init(MAX_MISSLES);
}

SMissleSet::~SMissleSet()
{
    // Messages after this point find no missile module.
    SClientLogicWorld* w = SGetLogicWorld();
    if (w && w->m_pMissleSet == this)
        w->m_pMissleSet = nullptr;
    // The maps and scripts may already be gone: only the missiles' own effects go with them.
    for (const auto& kv : m_Ids)
        m_Pool.Release(kv.second);
    m_Ids.clear();
}

bool SMissleSet::OnSvrMissleMsg(const SRecordValues& v)
{
    SClientLogicWorld* w = SGetLogicWorld();
    if (!w || !w->m_pMissleSet)
        return false;
    w->m_pMissleSet->ProcessMissleMsg(v);
    return true;
}

bool SMissleSet::Init()
{
    m_LocalId = 0;
    if (!m_TickRegistered) {
        // Without a client core (tools, tests) the tick is driven by hand.
        m_TickRegistered = SRegTimeTrigger(STTL_20FPS, &OnMissleTick, this, &IsMissleTickIdle);
        if (!m_TickRegistered && SGetClientCore())
            return false;
    }
    return true;
}

uint32_t SMissleSet::GetMemUsed(std::ostringstream& out)
{
    const uint32_t bytes = static_cast<uint32_t>(m_Ids.size()) * MEM_PER_MISSLE + 32;
    out << "SMissleSet:" << bytes << "\n";
    return bytes;
}

int32_t SMissleSet::Create(int32_t templateId, int32_t mapIndex, const SLogicVectorBase& pos, uint32_t id)
{
    IMissleMapLink& link = SGetMissleMapLink();
    if (!link.IsValidMap(mapIndex) || m_Ids.count(id) != 0 || m_Ids.size() >= MAX_MISSLES)
        return -1;
    const int32_t slot = m_Pool.Require();
    if (slot < 0)
        return -1;
    SMissle* m = m_Pool.Get(slot);
    if (!m->Init(this, slot, id, templateId)) {
        m_Pool.Release(slot);
        return -1;
    }
    m_Ids[id] = slot;
    const int32_t region = link.AddMissle(mapIndex, slot, pos);
    if (region < 0) {
        Destroy(slot);
        return -1;
    }
    m->SetMapRegion(mapIndex, region);
    m->SetPos(pos);
    return slot;
}

void SMissleSet::Destroy(int32_t slot)
{
    SMissle* m = GetMissle(slot);
    if (!m)
        return;
    auto it = m_Ids.find(m->GetId());
    if (it == m_Ids.end() || it->second != slot)
        return;
    m_Ids.erase(it);
    const int32_t map = m->GetMapIndex();
    const int32_t spawnPoint = m->GetSpawnPoint();
    if (m->GetRegionIndex() >= 0)
        SGetMissleMapLink().RemoveMissle(map, slot, m->GetRegionIndex());
    m->SetMapRegion(-1, -1);
    m->RaiseHeadShow(0);
    m->DestroyEffects();
    m_Pool.Release(slot);
    // A spawned missile's point may spawn again after the template's revive time.
    if (spawnPoint >= 0 && map >= 0)
        SGetMissleMapLink().OnSpawnGone(map, spawnPoint);
}

SMissle* SMissleSet::GetMissle(int32_t slot) const { return slot >= 0 ? m_Pool.Get(slot) : nullptr; }

SMissle* SMissleSet::FindMissle(uint32_t id) const { return GetMissle(FindMissleIndex(id)); }

int32_t SMissleSet::FindMissleIndex(uint32_t id) const
{
    auto it = m_Ids.find(id);
    return it == m_Ids.end() ? -1 : it->second;
}

int32_t SMissleSet::GetMissleReviveTime(int32_t templateId)
{
    const STabConfigQueryer row = SGetMissleTemplateRow(templateId);
    return row.IsValid() ? row.GetInt(MISSLET_REVIVETIME) : -1;
}

uint16_t SMissleSet::NextLocalId()
{
    if (++m_LocalId == 0)
        ++m_LocalId;
    return m_LocalId;
}

void SMissleSet::TimeTrigger20FPSInvoker()
{
    // A step can end other missiles but destroys none: only this walk destroys.
    std::vector<std::pair<uint32_t, int32_t>> order(m_Ids.begin(), m_Ids.end());
    for (const auto& e : order) {
        auto it = m_Ids.find(e.first);
        if (it == m_Ids.end() || it->second != e.second)
            continue;
        SMissle* m = GetMissle(e.second);
        if (!m)
            continue;
        if (m->IsEnded()) {
            if (m->CountDownRemoval())
                Destroy(e.second);
            continue;
        }
        m->Tick();
    }
}

void SMissleSet::ProcessMissleMsg(const SRecordValues& v)
{
    const uint8_t category = v.GetCategory();
    if (category == 80 || category == 81) {
        OnCreateMsg(v, category == 81);
        return;
    }
    SMissle* m = FindMissle(v.U("missile"));
    if (!m)
        return;
    switch (category) {
    case 78: m->PlaceVisual(v.I("x"), v.I("y"), v.I("z")); break;
    case 79: {
        m->RefreshRegion();
        // The sub-skill's cast hook does nothing on the client; only its lookup remains.
        const int32_t sub = m->Row().GetInt(MISSLET_SUBSKILL_ID);
        ISkillNpcLink& link = SGetSkillNpcLink();
        const int32_t caster = m->GetCaster().IsEmpty() ? -1 : link.FindNpcById(static_cast<uint32_t>(m->GetCaster().GetId()));
        SSkillMgr* mgr = SGetLogicWorld() ? SGetLogicWorld()->m_pSkillMgr : nullptr;
        if (caster >= 0 && sub >= 1 && sub <= SKILL_ID_MAX && mgr) {
            int32_t target = v.I("target");
            if (target == -1)
                target = link.FindNpcById(v.U("target id"));
            if (SSkill* skill = mgr->GetDescSkill(sub))
                skill->OnCast(caster, target, v.I("param"), static_cast<int32_t>(v.U("param 2")),
                              static_cast<int32_t>(v.U("param 3")));
        }
        break;
    }
    case 82:
        if (SGetLocalPlayerNpc())
            m->SetMotion(v.I("x"), v.I("y"), v.I("z"), v.I("motion x"), v.I("motion y"), v.I("motion z"), MotionKind(v),
                         static_cast<int32_t>(v.U("motion time")), static_cast<int32_t>(v.U("motion flag")));
        break;
    case 83: {
        const uint32_t kind = v.U("kind");
        SRecordValues value;
        const bool withValue =
            kind == 1 && SDecodeRecordEntry(kMissleEndValue, v.Area("value").data, v.Area("value").size, value) > 0;
        m->ServerEnd(static_cast<int32_t>(kind), withValue ? value.U("value") : 0);
        break;
    }
    case 84: m->SetSpeed(v.I("speed"), v.I("z speed"), static_cast<int32_t>(v.U("flag"))); break;
    default: break;
    }
}

void SMissleSet::OnCreateMsg(const SRecordValues& v, bool withMotion)
{
    const SNpc* local = SGetLocalPlayerNpc();
    if (!local)
        return;
    const uint32_t id = v.U("missile");
    const int32_t templateId = static_cast<int32_t>(v.U("template"));
    const int32_t skillId = static_cast<int32_t>(v.U("skill"));
    SLogicVectorBase pos{v.I("x"), v.I("y"), v.I("z")};
    SLogicVectorBase dir{0, 0, 0};
    const uint32_t casterId = v.U("caster"), targetId = v.U("target");
    int32_t step = 0, speed = 0, zSpeed = 0;
    int32_t a = 0, b = 0, c = 0;
    if (!withMotion) {
        dir = {v.I("dir x"), v.I("dir y"), v.I("dir z")};
        speed = v.I("speed");
        zSpeed = v.I("z speed");
        step = static_cast<int32_t>(v.U("step"));
    } else {
        step = v.I("step");
        a = static_cast<int32_t>(v.U("rotate a"));
        b = static_cast<int32_t>(v.U("rotate b"));
        c = static_cast<int32_t>(v.U("rotate c"));
        dir = {g_pMathUtility->AngleSin(a), g_pMathUtility->AngleCos(a), g_pMathUtility->AngeleTan(b)};
    }
    if (const int32_t old = FindMissleIndex(id); old >= 0)
        Destroy(old);
    const int32_t slot = Create(templateId, local->GetMapIndex(), pos, id);
    SMissle* m = GetMissle(slot);
    if (!m)
        return;
    m->SetDir(dir, true);
    m->SetCaster(casterId);
    m->SetTarget(targetId);
    m->SetSkillId(skillId);
    const STabConfigQueryer skillRow = SGetSkillTemplateRow(skillId);
    if (skillRow.IsValid())
        m->SetTargetFilter(skillRow.GetInt(SKILLT_TARGET));
    else if (!withMotion)
        m->SetTargetFilter(10);
    m->AdjustStartWait(0);
    m->Start();
    if (!withMotion) {
        m->SetStepCounter(step);
        m->SetSpeeds(speed, zSpeed);
        m->MarkCatchUp();
        return;
    }
    m->SetStepCounter(step);
    m->MarkCatchUp();
    m->SetMoveLineRot(a, b, c);
    m->SetMotion(pos.x, pos.y, pos.z, v.I("motion x"), v.I("motion y"), v.I("motion z"), MotionKind(v),
                 static_cast<int32_t>(v.U("motion time")), static_cast<int32_t>(v.U("motion flag")));
}
