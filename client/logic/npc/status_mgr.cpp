// The status module: the status pool and ids, the status scripts and the status messages.
#include "client/logic/npc/status_mgr.h"

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/mempool.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/record_reader.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_status_list.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

std::atomic<int32_t> g_StatusIdCounter{SStatusMgr::FIRST_ID};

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
    if (id == 0)
        id = g_StatusIdCounter.fetch_add(1, std::memory_order_acq_rel);
    return static_cast<uint32_t>(id);
}

void RefuseStatusMsg(uint8_t category, uint32_t length)
{
    const std::string line =
        "Status: category " + std::to_string(category) + " record of " + std::to_string(length) + " bytes refused";
    SClientLogLine(line.c_str());
}

SNpc* FindStatusNpc(uint32_t id)
{
    SNpcSet* set = SNpcSet::GetInstance();
    return set ? set->FindNpcByID(id) : nullptr;
}

void RaiseStatusChange(const char* function, SStatus* status)
{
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
    if (!env->PushObject(SSCRIPTOBJARG{this, "SStatusMgr"}) || !env->SetByPath("StatusMgr"))
        return false;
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
    if (templateId <= 0 || templateId > SGetStatusTemplateCount())
        return nullptr;
    SMtFLArray<SStatus>& pool = StatusPool();
    const int index = pool.Require();
    if (index < 0)
        return nullptr;
    SStatus* s = pool.Get(index);
    if (!s->Init(id != 0 ? id : NextStatusId(), templateId)) {
        pool.Release(index);
        return nullptr;
    }
    return s;
}

void SStatusMgr::ReleaseStatus(SStatus* status)
{
    if (!status)
        return;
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
    if (category == 0 || !row.IsValid())
        return false;
    for (int32_t i = 0; i < 3; ++i) {
        if (row.GetInt(STATUS_CATEGORY + i) == category)
            return true;
    }
    return false;
}

SStatus* SStatusMgr::GetDescStatus(int32_t templateId)
{
    if (templateId <= 0 || !SGetStatusTemplateRow(templateId).IsValid())
        return nullptr;
    return m_DescStatus.Init(0, templateId) ? &m_DescStatus : nullptr;
}

void SStatusMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length == 0)
        return;
    const uint8_t category = data[0];
    SRecordReader r(data, length);
    r.Skip(1);
    switch (category) {
    case 89: {
        uint32_t npcId = 0;
        if (!r.ReadU32(npcId)) {
            RefuseStatusMsg(category, length);
            return;
        }
        SNpc* npc = FindStatusNpc(npcId);
        const uint32_t count = (length - 5) / 6;
        for (uint32_t i = 0; npc && i < count; ++i) {
            int32_t launcher = 0;
            uint16_t tid = 0;
            if (!r.ReadI32(launcher) || !r.ReadU16(tid))
                return;
            // A script run by an earlier entry can remove the character.
            if (!npc->IsValid() || npc->GetId() != static_cast<int32_t>(npcId))
                return;
            npc->GetStatusList().AddStatus(launcher, static_cast<int16_t>(tid), 0, 0, 0, 0, nullptr, 0, 0, -2);
        }
        return;
    }
    case 90: {
        uint32_t npcId = 0;
        uint16_t tid = 0;
        if (!r.ReadU32(npcId) || !r.Skip(4) || !r.ReadU16(tid)) {
            RefuseStatusMsg(category, length);
            return;
        }
        if (SNpc* npc = FindStatusNpc(npcId))
            npc->GetStatusList().AddStatus(npc->GetIndex(), static_cast<int16_t>(tid), 0, 0, 0, 0, nullptr, 0, 0, -2);
        return;
    }
    case 91: {
        uint16_t tid = 0;
        int32_t life = 0;
        if (!r.Skip(4) || !r.ReadU16(tid) || !r.ReadI32(life)) {
            RefuseStatusMsg(category, length);
            return;
        }
        if (SNpc* me = SGetLocalPlayerNpc())
            me->GetStatusList().AddStatus(me->GetIndex(), static_cast<int16_t>(tid), 0, 0, 0, 0, nullptr, 0, 0, life);
        return;
    }
    case 92: {
        uint32_t npcId = 0;
        uint32_t statusId = 0;
        if (!r.ReadU32(npcId) || !r.ReadU32(statusId)) {
            RefuseStatusMsg(category, length);
            return;
        }
        if (SNpc* npc = FindStatusNpc(npcId))
            npc->GetStatusList().RmvStatusByID(statusId);
        return;
    }
    case 93: {
        uint32_t statusId = 0;
        uint8_t kind = 0;
        int32_t value = 0;
        if (!r.ReadU32(statusId) || !r.ReadU8(kind) || !r.ReadI32(value)) {
            RefuseStatusMsg(category, length);
            return;
        }
        SNpc* me = SGetLocalPlayerNpc();
        SStatus* s = me ? me->GetStatusList().FindStatus(statusId) : nullptr;
        if (!s)
            return;
        if (kind == 0) {
            s->SetPersist(value);
            RaiseStatusChange("SelfPersistChg", s);
        } else if (kind == 1) {
            s->SetPileCount(value);
            RaiseStatusChange("SelfPileChg", s);
        }
        return;
    }
    default:
        return;
    }
}
