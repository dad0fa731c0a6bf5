// The status module: the status pool and ids, the status scripts and the status messages.
#include "client/logic/npc/status_mgr.h"

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/mempool.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_status_list.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Turns the server's status records into calls on a character's status list, and lends out the
// status instances of one process-wide pool. A record is decoded by the layout of its category,
// viewed through the matching struct and then applied by ProcessRecord; one that names a character
// not found is dropped. CreateStatus and ReleaseStatus take and return pool slots, with this
// counter supplying an id when the caller gives none. Init publishes the manager to the scripts
// before it runs them.
std::atomic<int32_t> g_StatusIdCounter{SStatusMgr::FIRST_ID};

// The pool is set up on first use rather than in Init, so the static methods work before a manager
// has been initialised.
SMtFLArray<SStatus>& StatusPool()
{
    static SMtFLArray<SStatus> s_Pool;
    if (!s_Pool.IsInit())
        s_Pool.Init(SStatusMgr::POOL_SIZE);
    return s_Pool;
}

uint32_t NextStatusId()
{
    int32_t id = g_StatusIdCounter.fetch_add(1, std::memory_order_acq_rel);
    // 0 means "generate one" to CreateStatus, so it must not be handed out. When the counter
    // passes from -1 to 0 that value is dropped and a second draw gives 1.
    if (id == 0)
        id = g_StatusIdCounter.fetch_add(1, std::memory_order_acq_rel);
    // Negative ids wrap to the top of the unsigned range: -1000 becomes 4294966296.
    return static_cast<uint32_t>(id);
}

// The status records after their category byte; the category picks the layout.
using namespace SRecordFields;
constexpr SRecordField kAddEntryFields[] = {I32("launcher"), I16("template")};
// One entry takes 4 + 2 = 6 bytes, so 15 bytes after the character id give two entries and leave 3
// unread.
constexpr SRecordLayout kAddEntry = SRecordLayoutOf(0, kAddEntryFields);
// As many whole entries as follow the character id; a cut last one is not read.
constexpr SRecordField kAddList[] = {U32("npc"), List("entries", kAddEntry, SRecordListCount::Whole)};
constexpr SRecordField kAddOwn[] = {U32("npc"), Skip(4), I16("template")};
// The server sends this record at the record length table's 12 bytes, one more than its fields
// take: the table decides whether the link survives, so it holds, and the last byte is not read.
constexpr SRecordField kAddToSelf[] = {Skip(4), I16("template"), I32("life"), Skip(1)};
constexpr SRecordField kRemove[] = {U32("npc"), U32("status")};
constexpr SRecordField kChange[] = {U32("status"), U8("kind"), I32("value")};
// The categories here must match the cases of ProcessRecord, which picks its struct by the same
// number.
constexpr SRecordLayout kStatusLayouts[] = {SRecordLayoutOf(89, kAddList), SRecordLayoutOf(90, kAddOwn),
                                            SRecordLayoutOf(91, kAddToSelf), SRecordLayoutOf(92, kRemove),
                                            SRecordLayoutOf(93, kChange)};
constexpr SRecordSchema kStatusSchema = SRecordSchemaOf("Status", false, kStatusLayouts);

// Each record struct has one member per field of its layout, in the same order and with skipped
// bytes included. Change a layout and its struct together.
struct SAddEntry {
    static constexpr const auto& kFields = kAddEntryFields;
    int32_t launcher, templateId;
};
struct SAddList {
    static constexpr const auto& kFields = kAddList;
    uint32_t npc;
    SRecordList entries;
};
struct SAddOwn {
    static constexpr const auto& kFields = kAddOwn;
    uint32_t npc;
    SRecordSkip skipped;
    int32_t templateId;
};
struct SAddToSelf {
    static constexpr const auto& kFields = kAddToSelf;
    SRecordSkip skipped;
    int32_t templateId, life;
    SRecordSkip skipped2;
};
struct SRemove {
    static constexpr const auto& kFields = kRemove;
    uint32_t npc, status;
};
struct SChange {
    static constexpr const auto& kFields = kChange;
    uint32_t status, kind;
    int32_t value;
};

// Null both when there is no character set and when the id is unknown, so callers need a single
// check.
SNpc* FindStatusNpc(uint32_t id)
{
    SNpcSet* set = SNpcSet::Instance();
    return set ? set->FindNpcByID(id) : nullptr;
}

void RaiseStatusChange(const char* function, SStatus* status)
{
    // A status with an empty icon text raises no script event.
    if (status->GetIcon()[0] == 0)
        return;
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnStatusEvent", function), false, nullptr, 0,
                     SSCRIPTOBJARG{status, "SStatus"});
}

}  // namespace

bool SStatusMgr::Init()
{
    // A world without the environment "Client" (tools, tests) starts all the same.
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return true;
    // The object must be in the environment before the scripts below run, as they may refer to
    // StatusMgr while loading.
    if (!env->PushObject(SSCRIPTOBJARG{this, "SStatusMgr"}) || !env->SetByPath("StatusMgr"))
        return false;
    // The per-template scripts run only after the preload script succeeded. Their own results are
    // ignored, so a template without a script does not fail Init. With 3 templates the files tried
    // are 1.lua, 2.lua and 3.lua.
    if (env->DoFile("./scripts/status/preload.lua")) {
        const int32_t rows = SGetStatusTemplateCount();
        char path[64];
        for (int32_t i = 1; i <= rows; ++i) {
            std::snprintf(path, sizeof path, "./scripts/status/statusevent/%d.lua", static_cast<int>(i));
            env->DoFile(path);
        }
    }
    return true;
}

uint32_t SStatusMgr::GetMemUsed(std::ostringstream& out)
{
    const uint32_t value = static_cast<uint32_t>(StatusPool().GetMemUsed() + sizeof(*this));
    out << "SStatusMgr:" << value << "\n";
    return value;
}

SStatus* SStatusMgr::CreateStatus(int32_t templateId, uint32_t id)
{
    // Template ids are 1-based and run up to the template count inclusive.
    if (templateId <= 0 || templateId > SGetStatusTemplateCount())
        return nullptr;
    SMtFLArray<SStatus>& pool = StatusPool();
    const int index = pool.Require();
    if (index < 0)
        return nullptr;
    SStatus* s = pool.Get(index);
    if (!s->Init(id != 0 ? id : NextStatusId(), templateId)) {
        // The slot is already taken when Init fails, so it has to go back here or it would stay in
        // use with no owner.
        pool.Release(index);
        return nullptr;
    }
    return s;
}

void SStatusMgr::ReleaseStatus(SStatus* status)
{
    if (!status)
        return;
    // Cleared while the slot is still held, since after Release another CreateStatus may take it.
    // A status from outside the pool is cleared too, but has no slot to return.
    status->Clear();
    SMtFLArray<SStatus>& pool = StatusPool();
    const int index = pool.GetIndex(status);
    if (index >= 0)
        pool.Release(index);
}

int32_t SStatusMgr::GetUsedCount() { return StatusPool().GetUsedCount(); }

void SStatusMgr::SetIdCounter(int32_t next) { g_StatusIdCounter.store(next, std::memory_order_release); }

bool SStatusMgr::IsCate(int32_t templateId, int32_t category)
{
    const STabConfigQueryer row = SGetStatusTemplateRow(templateId);
    // Category 0 matches nothing, even where a cell holds 0: with cells 4, 0, 0 the answer is true
    // for 4 and false for 0.
    if (category == 0 || !row.IsValid())
        return false;
    // The categories are three consecutive columns starting at STATUS_CATEGORY.
    for (int32_t i = 0; i < 3; ++i) {
        if (row.GetInt(STATUS_CATEGORY + i) == category)
            return true;
    }
    return false;
}

// Returns the one instance held by the manager, with id 0 and outside the pool. The next
// successful call overwrites it, so the pointer must not be kept as a lasting copy or passed to
// ReleaseStatus.
SStatus* SStatusMgr::GetDescStatus(int32_t templateId)
{
    if (templateId <= 0 || !SGetStatusTemplateRow(templateId).IsValid())
        return nullptr;
    return m_DescStatus.Init(0, templateId) ? &m_DescStatus : nullptr;
}

const SRecordSchema* SStatusMgr::GetRecordSchema() const { return &kStatusSchema; }

void SStatusMgr::ProcessRecord(const SRecordValues& v)
{
    switch (v.GetCategory()) {
    case 89: {
        const SAddList r = SRecordAs<SAddList>(v);
        const uint32_t npcId = r.npc;
        SNpc* npc = FindStatusNpc(npcId);
        if (!npc)
            return;
        r.entries.Each<SAddEntry>([npc, npcId](const SAddEntry& e) {
            // A script run by an earlier entry can remove the character.
            if (!npc->IsValid() || npc->GetId() != static_cast<int32_t>(npcId))
                return;
            npc->GetStatusList().AddStatus(e.launcher, static_cast<int16_t>(e.templateId), 0, 0, 0, 0, nullptr,
                                           0, 0, -2);
        });
        return;
    }
    case 90: {
        const SAddOwn r = SRecordAs<SAddOwn>(v);
        // The record carries no launcher, so the character counts as the launcher of its own
        // status.
        if (SNpc* npc = FindStatusNpc(r.npc))
            npc->GetStatusList().AddStatus(npc->GetIndex(), static_cast<int16_t>(r.templateId), 0, 0, 0, 0, nullptr,
                                           0, 0, -2);
        return;
    }
    case 91: {
        const SAddToSelf r = SRecordAs<SAddToSelf>(v);
        if (SNpc* me = SGetLocalPlayerNpc())
            me->GetStatusList().AddStatus(me->GetIndex(), static_cast<int16_t>(r.templateId), 0, 0, 0, 0, nullptr, 0,
                                          0, r.life);
        return;
    }
    case 92: {
        const SRemove r = SRecordAs<SRemove>(v);
        if (SNpc* npc = FindStatusNpc(r.npc))
            npc->GetStatusList().RmvStatusByID(r.status);
        return;
    }
    case 93: {
        const SChange r = SRecordAs<SChange>(v);
        SNpc* me = SGetLocalPlayerNpc();
        // The change record names no character: the status is looked up in the local player's list
        // only.
        SStatus* s = me ? me->GetStatusList().FindStatus(r.status) : nullptr;
        if (!s)
            return;
        const uint32_t kind = r.kind;
        if (kind == 0) {
            // The value is stored before the event is raised, so the script sees the new one.
            // Kinds other than 0 and 1 change nothing.
            s->SetPersist(r.value);
            RaiseStatusChange("SelfPersistChg", s);
        } else if (kind == 1) {
            s->SetPileCount(r.value);
            RaiseStatusChange("SelfPileChg", s);
        }
        return;
    }
    default:
        return;
    }
}
