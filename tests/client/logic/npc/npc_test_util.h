// Shared pieces of the character tests: a registry with a written npctemplate.txt, the
// character pool, a fake map link, a recording script environment "Client" and the module.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/skill_pool.h"
#include "script/script_env.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/logic_link_bases.h"
#include "tests/support/npc_link_bases.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

ZNV_LINK_BASE(INpcMissleLink, NpcMissleLinkBase, pNpcMissle);
ZNV_LINK_BASE(ISkillCombatLink, SkillCombatLinkBase, pSkillCombat);
ZNV_LINK_BASE(INpcPlayerLink, NpcPlayerLinkBase, pNpcPlayer);

namespace npctest {

// Maps 0..3 are valid; putting a character on a map places it there.
class FakeMapLink : public znvtest::NpcMapLinkBase {
public:
    bool IsValidMap(int32_t mapIndex) override { return mapIndex >= 0 && mapIndex < 4; }
    int32_t GetGrade(int32_t) override { return m_Grade; }
    bool AddNpc(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos) override
    {
        SNpc* npc = SGetLiveNpc(npcIndex);
        if (!npc || m_Refuse)
            return false;
        npc->SetMapIndex(mapIndex);
        npc->SetPos(pos);
        if (m_Regions)
            npc->SetRegionIndex(0);
        return true;
    }
    // With m_Regions every valid map is one region, so characters can move on it.
    int32_t CalcRegionIndex(int32_t mapIndex, const SLogicVectorBase&) override
    {
        return m_Regions && IsValidMap(mapIndex) ? 0 : -1;
    }
    int32_t GetMapType(int32_t) override { return m_MapType; }
    int32_t GetInstanceLevel(int32_t) override { return m_InstanceLevel; }
    int32_t m_InstanceLevel = -1;
    // A flat floor at m_Floor when it is set.
    bool FindFloor(int32_t, int32_t, const SLogicVectorBase& pos, int32_t& height) override
    {
        if (!m_HasFloor || pos.z < m_Floor)
            return false;
        height = m_Floor;
        return true;
    }
    bool SnapToGround(int32_t mapIndex, const SLogicVectorBase& pos, SLogicVectorBase& out) override
    {
        out = pos;
        return FindFloor(mapIndex, -1, pos, out.z);
    }
    int32_t CheckGround(int32_t, int32_t, const SLogicVectorBase&, int32_t& bodyNpc) override
    {
        bodyNpc = -1;
        return m_Ground;
    }
    // Hit flags of every three-dimensional sweep (the move itself is free).
    int32_t SweepNpc3D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from, const SLogicVectorBase& delta,
                       SLogicVectorBase& end) override
    {
        NpcMapLinkBase::SweepNpc3D(mapIndex, npcIndex, from, delta, end);
        return m_SweepFlags;
    }
    bool m_Regions = false;
    int32_t m_MapType = 0;
    bool m_HasFloor = false;
    int32_t m_Floor = 0;
    int32_t m_Ground = 2;
    int32_t m_SweepFlags = 0;
    void RemoveNpc(int32_t, int32_t npcIndex) override
    {
        SNpc* npc = SGetLiveNpc(npcIndex);
        if (npc)
            npc->SetMapIndex(-1);
    }
    int32_t GetClientMapIndex() override { return m_ClientMap; }
    bool HasSpawnTable(int32_t) override { return m_SpawnTable; }
    int32_t GetSpawnInt(int32_t, int32_t row, int32_t column) override
    {
        // Row n: template 3, level n, direction 100 n.
        if (!m_SpawnTable || row < 1)
            return 0;
        return column == 2 ? 3 : column == 3 ? row : column == 7 ? 100 * row : 0;
    }
    bool BuildRoute(int32_t, const SLogicVectorBase&, const SLogicVectorBase&) override { return m_Route; }
    int32_t m_Grade = 0;
    bool m_Refuse = false;
    int32_t m_ClientMap = -1;
    bool m_SpawnTable = false;
    bool m_Route = false;
};

// One template row: 256 cells of "0" with named cells set.
struct TemplateRow {
    std::vector<std::string> m_Cells = std::vector<std::string>(NPCTA_COLUMN_COUNT, "0");
    TemplateRow& Set(int32_t col, const std::string& v)
    {
        m_Cells[col] = v;
        return *this;
    }
    TemplateRow& Set(int32_t col, long long v) { return Set(col, std::to_string(v)); }
};

// Player templates 1 and 2, then monsters: 3 "Wolf" (life curve grade 0: 100 * (10 L + 100) / 100,
// revive 49 ms), 4 "Rock" (life curve with P 0, revive 50 ms), 5 "Giant" (a huge life curve,
// revive -1).
inline std::vector<TemplateRow> DefaultTemplates()
{
    std::vector<TemplateRow> rows(5);
    rows[0].Set(NPCTA_NAME, "Hero0").Set(NPCTA_TYPE, 0).Set(NPCTA_RES, 0);
    rows[1].Set(NPCTA_NAME, "Hero1").Set(NPCTA_TYPE, 0);
    rows[2].Set(NPCTA_NAME, "Wolf").Set(NPCTA_TYPE, 1).Set(NPCTA_REVIVEFRAME, 49).Set(NPCTA_FUNCTION, 64);
    rows[2].Set(NPCTA_LIFE + 0, 100).Set(NPCTA_LIFE + 2, 10).Set(NPCTA_LIFE + 3, 100);
    rows[2].Set(NPCTA_LIFE + 4, 200).Set(NPCTA_LIFE + 7, 1);
    rows[2].Set(NPCTA_DEC_DMG + 0, 100).Set(NPCTA_DEC_DMG + 3, 5);
    rows[2].Set(NPCTA_KILLEXP + 0, 100).Set(NPCTA_KILLEXP + 1, 1);
    rows[3].Set(NPCTA_NAME, "Rock").Set(NPCTA_TYPE, 4).Set(NPCTA_REVIVEFRAME, 50);
    rows[3].Set(NPCTA_LIFE + 0, 0).Set(NPCTA_LIFE + 3, 999);
    rows[4].Set(NPCTA_NAME, "Giant").Set(NPCTA_TYPE, 1).Set(NPCTA_REVIVEFRAME, -1);
    rows[4].Set(NPCTA_LIFE + 0, 2147483647).Set(NPCTA_LIFE + 1, 2147483647);
    return rows;
}

// The table text: column names, update flags, then the rows; CR LF line ends.
inline std::string TemplateText(const std::vector<TemplateRow>& rows)
{
    std::vector<std::vector<std::string>> cells;
    for (const TemplateRow& r : rows) cells.push_back(r.m_Cells);
    return znvtest::TableText(SNpcTemplateSetCreator(), cells);
}

class NpcFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        const std::string path = m_Dir / "npctemplate.txt";
        znvtest::WriteFile(path, TemplateText(Templates()));
        m_Creator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcTemplate", &m_Creator, 0));
        RegisterMoreCfgs();
        // A fixture that registers its own skill table keeps it.
        const std::string skills = m_Dir / "npc_skilltemplate.txt";
        znvtest::WriteFile(skills, skilltest::TemplateText(SkillRows()));
        m_Skills.SetFilePath(skills.c_str());
        m_Mgr->RegisterCfg("SkillTemplate", &m_Skills, 0);
        if (!SGetSkillArray()) {
            ASSERT_TRUE(SCreateSkillPool());
        }
        ASSERT_TRUE(m_Mgr->LoadAll());
        ASSERT_TRUE(SCreateNpcPool());
        m_MapsBefore = std::exchange(znvtest::TestLinks().pNpcMap, &m_Maps);
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        ASSERT_TRUE(m_Env->DoString(
            "LOG = {}\n"
            "local function rec(name) return function(...) LOG[#LOG + 1] = name end end\n"
            "G_NpcSet = { Active = rec('Active'), CreateScriptNpc = rec('Create'),\n"
            "  DestroyScriptNpc = rec('Destroy'), OnExit = rec('OnExit') }\n"
            "OnRepresentEvent = { NpcCommonUpdate = rec('Common'), DestroyModel = rec('DestroyModel') }\n"));
        SSetClientScriptEnv(m_Env);
        ASSERT_TRUE(m_Set.Init());
    }
    void TearDown() override
    {
        m_Set.Unit();
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
        znvtest::TestLinks().pNpcMap = m_MapsBefore;
        SDestroyNpcPool();
        SDestroySkillPool();
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
    }

    // Registers further configurations before the first load.
    virtual void RegisterMoreCfgs() {}
    // The rows of skilltemplate.txt: skills 1..10.
    virtual std::vector<skilltest::SkillRow> SkillRows()
    {
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        return rows;
    }
    // The rows of npctemplate.txt.
    virtual std::vector<TemplateRow> Templates() { return DefaultTemplates(); }

    // The recorded script events, joined by blanks; clears the record.
    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }

    // A monster of template 3 on map 0; its pool index.
    int32_t Spawn(uint32_t serverId = 0, int32_t map = 0)
    {
        return m_Set.CreateOnMap(3, 5, map, 100, 200, 0, false, serverId, false, nullptr, 0, 0, 0, 0);
    }

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Mgr = nullptr;
    SNpcTemplateSetCreator m_Creator;
    SSkillTemplateSetCreator m_Skills;
    FakeMapLink m_Maps;
    INpcMapLink* m_MapsBefore = nullptr;
    IScriptEnv* m_Env = nullptr;
    SNpcSet m_Set;
};

}  // namespace npctest
