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
#include "client/logic/player/missle_records.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"

namespace {

// Keeps missiles in a fixed pool, finds them through an id-to-slot map, and drives them from the
// 20-per-second trigger and the missile records. Records of category 80 and 81 create a missile;
// the other handled categories look one up by id and change it. The tick steps the missiles still
// running and counts ended ones down, then destroys them. The id map decides what is live: a slot
// missing from it is neither ticked nor destroyed, so creation and removal must keep map, pool and
// region in step.
void OnMissleTick(void* self) { static_cast<SMissleSet*>(self)->TimeTrigger20FPSInvoker(); }
bool IsMissleTickIdle(void* self) { return static_cast<const SMissleSet*>(self)->IsTickIdle(); }

using namespace SMissleRecords;

// A motion kind of 255 is none.
int32_t MotionKind(uint32_t kind) { return kind == 255 ? -1 : static_cast<int32_t>(kind); }

// Every missile record starts with the missile's id.
uint32_t MissleId(const SRecordValues& v)
{
    // Categories 80 and 81 are absent because ProcessMissleMsg sends them to OnCreateMsg before it
    // asks for an id. An unlisted category gives 0, and the switch there ignores it even if some
    // missile has that id.
    switch (v.GetCategory()) {
    case 78: return SRecordAs<SMisslePlace>(v).missile;
    case 79: return SRecordAs<SMissleCast>(v).missile;
    case 82: return SRecordAs<SMissleMotion>(v).missile;
    case 83: return SRecordAs<SMissleEnd>(v).missile;
    case 84: return SRecordAs<SMissleSpeed>(v).missile;
    default: return 0;
    }
}

}  // namespace

IMissleMapLink& SGetMissleMapLink() { return SGetLogicLink(&SLogicWorldLinks::pMissleMap, "missle map link"); }

SMissleSet::SMissleSet()
{
    // The pool size is the same bound Create checks against the id map.
    m_Pool.Init(MAX_MISSLES);
}

SMissleSet::~SMissleSet()
{
    // Messages after this point find no missile module.
    SClientLogicWorld* w = SGetLogicWorld();
    // The comparison keeps a set that is not the world's current one from clearing the pointer to
    // another.
    if (w && w->m_pMissleSet == this)
        w->m_pMissleSet = nullptr;
    // The maps and scripts may already be gone: only the missiles' own effects go with them.
    for (const auto& kv : m_Ids)
        m_Pool.Release(kv.second);
    m_Ids.clear();
}

// True means only that the record reached the module; a record for an unknown missile is dropped
// and still returns true.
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
    // A second Init restarts the local ids but does not register the trigger again.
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
    // An estimate from the live missiles only: 10 of them count as 10 * MEM_PER_MISSLE + 32,
    // whatever the pool itself holds.
    const uint32_t bytes = static_cast<uint32_t>(m_Ids.size()) * MEM_PER_MISSLE + 32;
    out << "SMissleSet:" << bytes << "\n";
    return bytes;
}

// Returns the pool slot, or -1 with nothing left behind. An id already in use is refused, not
// replaced; a caller that wants replacement destroys the old missile first, as OnCreateMsg does.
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
        // The slot is released directly because its id is not in the map yet, and Destroy ignores
        // such slots.
        m_Pool.Release(slot);
        return -1;
    }
    // The id must be entered before the map is asked, because Destroy in the refusal branch below
    // works only on slots found in the id map.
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
    // A slot whose id is no longer mapped to it is left alone, so a second Destroy does nothing.
    if (it == m_Ids.end() || it->second != slot)
        return;
    m_Ids.erase(it);
    // Map and spawn point are read now because the map index is reset to -1 below and the slot is
    // released before OnSpawnGone needs them.
    const int32_t map = m->GetMapIndex();
    const int32_t spawnPoint = m->GetSpawnPoint();
    if (m->GetRegionIndex() >= 0)
        SGetMissleMapLink().RemoveMissle(map, slot, m->GetRegionIndex());
    m->SetMapRegion(-1, -1);
    // Must precede DestroyEffects, since the event carries the flight unit's node.
    m->RaiseHeadShow(0);
    m->DestroyEffects();
    m_Pool.Release(slot);
    // A spawned missile's point may spawn again after the template's revive time.
    if (spawnPoint >= 0 && map >= 0)
        SGetMissleMapLink().OnSpawnGone(map, spawnPoint);
}

// A negative slot gives null, so the -1 of Create or FindMissleIndex can be passed in unchecked.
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
    // Zero is skipped when the 16-bit counter wraps: after 65535 comes 1.
    if (++m_LocalId == 0)
        ++m_LocalId;
    return m_LocalId;
}

void SMissleSet::TimeTrigger20FPSInvoker()
{
    // A step can end other missiles but destroys none: only this walk destroys.
    std::vector<std::pair<uint32_t, int32_t>> order(m_Ids.begin(), m_Ids.end());
    // The walk runs over a copy, so Destroy may erase from the id map meanwhile. Each entry is
    // checked again for the same id and slot, and a missile created during the walk gets its first
    // tick in the next one.
    for (const auto& e : order) {
        auto it = m_Ids.find(e.first);
        if (it == m_Ids.end() || it->second != e.second)
            continue;
        SMissle* m = GetMissle(e.second);
        if (!m)
            continue;
        if (m->IsEnded()) {
            // The delay is compared before it is decremented, so a delay of 40 gives 40 false
            // answers and the missile goes on the 41st tick, about two seconds after ending.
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
    // Handled before the lookup, since the missile to be created need not exist yet.
    if (category == 80 || category == 81) {
        OnCreateMsg(v, category == 81);
        return;
    }
    SMissle* m = FindMissle(MissleId(v));
    if (!m)
        return;
    switch (category) {
    case 78: {
        const SMisslePlace r = SRecordAs<SMisslePlace>(v);
        m->PlaceVisual(r.x, r.y, r.z);
        break;
    }
    case 79: {
        const SMissleCast r = SRecordAs<SMissleCast>(v);
        m->RefreshRegion();
        // The sub-skill's cast hook does nothing on the client; only its lookup remains.
        const int32_t sub = m->Row().GetInt(MISSLET_SUBSKILL_ID);
        ISkillNpcLink& link = SGetSkillNpcLink();
        const int32_t caster = m->GetCaster().IsEmpty() ? -1 : link.FindNpcById(static_cast<uint32_t>(m->GetCaster().GetId()));
        SSkillMgr* mgr = SGetLogicWorld() ? SGetLogicWorld()->m_pSkillMgr : nullptr;
        if (caster >= 0 && sub >= 1 && sub <= SKILL_ID_MAX && mgr) {
            int32_t target = r.target;
            // A target of -1 means the record names the character by id; any other value is passed
            // on as it is.
            if (target == -1)
                target = link.FindNpcById(r.targetId);
            if (SSkill* skill = mgr->GetDescSkill(sub))
                skill->OnCast(caster, target, r.param, static_cast<int32_t>(r.param2), static_cast<int32_t>(r.param3));
        }
        break;
    }
    case 82: {
        const SMissleMotion r = SRecordAs<SMissleMotion>(v);
        if (SGetLocalPlayerNpc())
            m->SetMotion(r.x, r.y, r.z, r.motionX, r.motionY, r.motionZ, MotionKind(r.motionKind),
                         static_cast<int32_t>(r.motionTime), static_cast<int32_t>(r.motionFlag));
        break;
    }
    case 83: {
        const SMissleEnd r = SRecordAs<SMissleEnd>(v);
        SRecordValues value;
        // Only kind 1, the end on a character, carries a value. Other kinds, or a value that fails
        // to decode, pass 0 as the character id.
        const bool withValue =
            r.kind == 1 && SDecodeRecordEntry(kMissleEndValue, r.value.data, r.value.size, value) > 0;
        m->ServerEnd(static_cast<int32_t>(r.kind), withValue ? SRecordAs<SMissleEndValue>(value).value : 0);
        break;
    }
    case 84: {
        const SMissleSpeed r = SRecordAs<SMissleSpeed>(v);
        m->SetSpeed(r.speed, r.zSpeed, static_cast<int32_t>(r.flag));
        break;
    }
    default: break;
    }
}

void SMissleSet::OnCreateMsg(const SRecordValues& v, bool withMotion)
{
    const SNpc* local = SGetLocalPlayerNpc();
    // The record's missile is placed on the local player's map, so without that character there is
    // no map to create it on.
    if (!local)
        return;
    uint32_t id = 0, casterId = 0, targetId = 0;
    int32_t templateId = 0, skillId = 0;
    SLogicVectorBase pos{0, 0, 0};
    SLogicVectorBase dir{0, 0, 0};
    int32_t step = 0, speed = 0, zSpeed = 0;
    int32_t a = 0, b = 0, c = 0;
    SMissleCreateMoving moving{};
    if (!withMotion) {
        const SMissleCreate r = SRecordAs<SMissleCreate>(v);
        id = r.missile;
        templateId = static_cast<int32_t>(r.templateId);
        skillId = static_cast<int32_t>(r.skill);
        pos = {r.x, r.y, r.z};
        casterId = r.caster;
        targetId = r.target;
        dir = {r.dirX, r.dirY, r.dirZ};
        speed = r.speed;
        zSpeed = r.zSpeed;
        step = static_cast<int32_t>(r.step);
    } else {
        moving = SRecordAs<SMissleCreateMoving>(v);
        id = moving.missile;
        templateId = static_cast<int32_t>(moving.templateId);
        skillId = static_cast<int32_t>(moving.skill);
        pos = {moving.x, moving.y, moving.z};
        casterId = moving.caster;
        targetId = moving.target;
        step = moving.step;
        a = static_cast<int32_t>(moving.rotateA);
        b = static_cast<int32_t>(moving.rotateB);
        c = static_cast<int32_t>(moving.rotateC);
        // This record has no direction vector, so it is built from the angles: sine and cosine of
        // the first give x and y, the tangent of the second gives the rise.
        dir = {g_pMathUtility->AngleSin(a), g_pMathUtility->AngleCos(a), g_pMathUtility->AngeleTan(b)};
    }
    // A new record for a known id replaces the old missile, which Create would otherwise refuse as
    // a duplicate.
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
    // Without a skill row a category 80 missile gets filter 10, while a category 81 one keeps the
    // filter it had after Create.
    if (skillRow.IsValid())
        m->SetTargetFilter(skillRow.GetInt(SKILLT_TARGET));
    else if (!withMotion)
        m->SetTargetFilter(10);
    m->AdjustStartWait(0);
    m->Start();
    if (!withMotion) {
        // Step and speeds are set after Start, so the missile goes on from the record's values.
        m->SetStepCounter(step);
        m->SetSpeeds(speed, zSpeed);
        m->MarkCatchUp();
        return;
    }
    m->SetStepCounter(step);
    m->MarkCatchUp();
    m->SetMoveLineRot(a, b, c);
    // The motion is applied last, when direction, step counter and line rotation are already in
    // place.
    m->SetMotion(pos.x, pos.y, pos.z, moving.motionX, moving.motionY, moving.motionZ, MotionKind(moving.motionKind),
                 static_cast<int32_t>(moving.motionTime), static_cast<int32_t>(moving.motionFlag));
}
