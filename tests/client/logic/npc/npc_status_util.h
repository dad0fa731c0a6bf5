// Shared pieces of the status and combat tests: status.txt rows and a character fixture with
// the status table and a recording "StatusEnv".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/logic/npc/npc_status_list.h"
#include "client/logic/npc/status.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/table_text.h"

namespace npcstatustest {

// One status.txt row: a plain status that lasts 5 s, with cells set.
struct StatusRow {
    std::vector<std::string> m_Cells = std::vector<std::string>(STATUS_COLUMN_COUNT, "0");
    explicit StatusRow(int id)
    {
        m_Cells[STATUS_ID] = std::to_string(id);
        m_Cells[STATUS_NAME] = "status" + std::to_string(id);
        m_Cells[STATUS_PERSIST] = "5000";
        // Statuses of one group replace each other: every template has its own by default.
        m_Cells[STATUS_GROUP] = std::to_string(100 + id);
        m_Cells[STATUS_PROCESSBAR] = "-1";
        m_Cells[STATUS_ICON] = "";
        m_Cells[STATUS_DESC] = "";
        m_Cells[STATUS_CUSTOM_DESC] = "";
    }
    StatusRow& Set(int32_t col, const std::string& v)
    {
        m_Cells[static_cast<size_t>(col)] = v;
        return *this;
    }
    StatusRow& Set(int32_t col, long long v) { return Set(col, std::to_string(v)); }
};

inline std::string StatusTableText(const STabConfigCreator& creator, const std::vector<StatusRow>& rows)
{
    std::vector<std::vector<std::string>> cells;
    for (const StatusRow& r : rows) cells.push_back(r.m_Cells);
    return znvtest::TableText(creator, cells);
}

constexpr long long kAllEvents = 0x7;  // OnAdd, OnRmv, OnTime

// Templates: 1 plain; 2 piles up to 3; 3 shared; 4 instant; 5 endless, OnTime every 300 ms;
// 6 and 7 group 9 at levels 1 and 2; 8 with a category; 9 listens to deaths and goes with them.
inline std::vector<StatusRow> StatusRows()
{
    std::vector<StatusRow> rows;
    for (int id = 1; id <= 9; ++id)
        rows.emplace_back(id);
    rows[0].Set(STATUS_EVENT_MASK, kAllEvents);
    rows[1].Set(STATUS_EVENT_MASK, kAllEvents).Set(STATUS_PILECOUNT, 3);
    rows[2].Set(STATUS_SHARE, 1);
    rows[3].Set(STATUS_EVENT_MASK, kAllEvents).Set(STATUS_PERSIST, 0);
    rows[4].Set(STATUS_EVENT_MASK, kAllEvents).Set(STATUS_PERSIST, -1).Set(STATUS_TIME_TRIGGER_PARAM, 300);
    rows[5].Set(STATUS_GROUP, 9).Set(STATUS_LEVEL, 1);
    rows[6].Set(STATUS_GROUP, 9).Set(STATUS_LEVEL, 2);
    rows[7].Set(STATUS_CATEGORY, 4);
    rows[8].Set(STATUS_EVENT_MASK, 1LL << STATUS_EV_DEATH_IN).Set(STATUS_DEAD, 1);
    return rows;
}

}  // namespace npcstatustest

namespace npcstatustest {

class StatusFixture : public npctest::NpcFixture {
protected:
    void RegisterMoreCfgs() override
    {
        const std::string path = m_Dir / "status.txt";
        znvtest::WriteFile(path, StatusTableText(m_StatusCreator, StatusRows()));
        m_StatusCreator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcStatus", &m_StatusCreator, 0));
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        ASSERT_TRUE(m_Env->DoString(
            "StatusEnv = {}\n"
            "function StatusEnv:OnAdd(t, s, l, v, e, pile) LOG[#LOG + 1] = 'Add' .. t .. '/' .. pile end\n"
            "function StatusEnv:OnRmv(t, s, pile) LOG[#LOG + 1] = 'Rmv' .. t .. '/' .. pile end\n"
            "function StatusEnv:OnTime(t, s) LOG[#LOG + 1] = 'Time' .. t end\n"
            "function StatusEnv:OnDeathIn(t, s, n) LOG[#LOG + 1] = 'DeathIn' .. t end\n"));
        TakeLog();
        SSkillMgr::ResetCombatScopes();
    }
    SNpc* Carrier()
    {
        SNpc* npc = SGetLiveNpc(Spawn());
        EXPECT_NE(npc, nullptr);
        return npc;
    }
    uint32_t Add(SNpc* npc, int32_t templateId, SStatus** out = nullptr)
    {
        return npc->GetStatusList().AddStatus(npc->GetIndex(), templateId, 0, 0, 0, 0, out, 0, 0, -2);
    }

    SStatusTemplateSetCreator m_StatusCreator;
};

}  // namespace npcstatustest

