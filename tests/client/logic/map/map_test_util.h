// Shared pieces of the map tests: a data root (the working directory) with a written map
// template table and per-map tables, the character pool and module, the map and region pools,
// a navigation facade, and a script environment "Client" that records map events and runs
// user functions.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_graphic.h"
#include "client/core/client_interface.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_world.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/map/map_template.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "script/script_env.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/fake_navigation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

namespace maptest {

// A table's text: the creator's column names, update flags 0, then the rows (short rows are
// padded with "0", or "" in text columns); CR LF line ends.
inline std::string TableText(const STabConfigCreator& creator, const std::vector<std::vector<std::string>>& rows)
{
    return znvtest::TableText(creator, rows, znvtest::TableBlank::ByType);
}

// One map template row with named cells set.
struct MapRow {
    std::vector<std::string> m_Cells = std::vector<std::string>(MAPT_COLUMN_COUNT, "0");
    MapRow& Set(int32_t col, const std::string& v)
    {
        m_Cells[static_cast<size_t>(col)] = v;
        return *this;
    }
    MapRow& Set(int32_t col, long long v) { return Set(col, std::to_string(v)); }
};

// A plain field of w x h units named "map<id>".
inline MapRow Field(int32_t id, long long w, long long h)
{
    MapRow r;
    r.Set(MAPT_ID, id).Set(MAPT_NAME, "map" + std::to_string(id)).Set(MAPT_RES_NAME, "res" + std::to_string(id));
    r.Set(MAPT_WIDTH, w).Set(MAPT_HIGHT, h);
    return r;
}

class MapFixture : public ::testing::Test {
protected:
    // Template rows (id = row), written before SetUp loads them; per-map files by relative path.
    virtual std::vector<MapRow> Templates()
    {
        std::vector<MapRow> rows;
        rows.push_back(Field(1, 81920, 40961));  // 2 x 2 regions
        rows.push_back(Field(2, 40960 * 8 + 1, 40960 * 8));  // 72 regions: too many
        rows.push_back(Field(3, 40960 * 3, 40960 * 2));
        return rows;
    }
    virtual void WriteMapFiles() {}
    virtual std::vector<npctest::TemplateRow> NpcTemplates() { return npctest::DefaultTemplates(); }
    // Further tables, registered before everything loads.
    virtual void RegisterMoreCfgs() {}

    void SetUp() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        m_Cwd.reset(new znvtest::ScopedCwd(m_Dir.path()));
        std::vector<std::vector<std::string>> rows;
        for (const MapRow& r : Templates())
            rows.push_back(r.m_Cells);
        znvtest::WriteFile(m_Dir / "settings/map/maptemplate.txt", TableText(m_TemplateCreator, rows));
        WriteMapFiles();
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        const std::string npcPath = m_Dir / "npctemplate.txt";
        znvtest::WriteFile(npcPath, npctest::TemplateText(NpcTemplates()));
        m_NpcCreator.SetFilePath(npcPath.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcTemplate", &m_NpcCreator, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MapTemplate", &m_TemplateCreator, 0));
        ASSERT_TRUE(SGlobalRegMapCfgs(m_Mgr));
        RegisterMoreCfgs();
        ASSERT_TRUE(m_Mgr->LoadAll());
        ASSERT_TRUE(SCreateNpcPool());
        ASSERT_TRUE(SCreateMapItemPool());
        ASSERT_TRUE(SCreateLMapPool());
        // The characters reach the maps through the program's own link.
        m_MapLinkBefore = std::exchange(znvtest::TestLinks().pNpcMap, SLogicNpcMapLink());
        ASSERT_NE(SCreateMapNavTable(), nullptr);
        SSetClientGraphic(&m_Graphic);
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        ASSERT_TRUE(m_Env->DoString(
            "LOG = {}\n"
            "local function rec(name) return function(...) LOG[#LOG + 1] = name end end\n"
            "OnMapEvent = { OnSpecialFlagsChg = rec('Flags'), OnBossDead = rec('Boss') }\n"
            "G_NpcSet = {}\n"
            "UserFunc = { [7] = function(npc) LOG[#LOG + 1] = 'Func7' end }\n"));
        SSetClientScriptEnv(m_Env);
        World().m_pUserFuncMgr = &m_UserFuncs;
        ASSERT_TRUE(m_Set.Init());
    }

    void TearDown() override
    {
        for (int32_t i = 0; SGetLMapPool() && i < SGetLMapPool()->GetCount(); ++i) {
            if (SLMap* map = SGetLMap(i)) {
                map->Uninit();
                SGetLMapPool()->Release(i);
            }
        }
        m_Set.Unit();
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
        SSetClientGraphic(nullptr);
        SDestroyMapNavTable();
        znvtest::TestLinks().pNpcMap = m_MapLinkBefore;
        SDestroyLMapPool();
        SDestroyMapItemPool();
        SDestroyNpcPool();
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
        m_Cwd.reset();
    }

    // A map of the template in a fresh pool slot; null when Init fails (the slot is given back).
    SLMap* OpenMap(int32_t templateId, int32_t instanceLevel = 0)
    {
        const int index = SGetLMapPool()->Require();
        SLMap* map = SGetLMap(index);
        if (!map || !map->Init(index, templateId, instanceLevel, 0)) {
            SGetLMapPool()->Release(index);
            return nullptr;
        }
        return map;
    }

    // A monster of template 3 at the position of the map; its character.
    SNpc* Spawn(SLMap* map, int32_t x, int32_t y, int32_t z = 0)
    {
        const int32_t i = m_Set.CreateOnMap(3, 5, map->GetMapIndex(), x, y, z, false, 0, false, nullptr, 0, 0, 0, 0);
        return SGetLiveNpc(i);
    }

    // The local player's character at the position of the map.
    SNpc* SpawnLocal(SLMap* map, int32_t x, int32_t y, int32_t z = 0)
    {
        const int32_t i = m_Set.Create(1, 1, 0, true, 0, 0);
        SNpc* npc = SGetLiveNpc(i);
        if (!npc)
            return nullptr;
        npc->SetPlayerIndex(0);
        return m_Set.AddNpcToMap(i, map->GetMapIndex(), x, y, z) ? npc : nullptr;
    }

    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }

    void WriteTable(const std::string& path, const STabConfigCreator& creator,
                    const std::vector<std::vector<std::string>>& rows)
    {
        znvtest::WriteFile(m_Dir / path, TableText(creator, rows));
    }

    znvtest::TempDir m_Dir;
    std::unique_ptr<znvtest::ScopedCwd> m_Cwd;
    ILogicCfgMgr* m_Mgr = nullptr;
    SMapTemplateSetCreator m_TemplateCreator;
    SNpcTemplateSetCreator m_NpcCreator;
    znvtest::NavigationGraphic m_Graphic;
    IScriptEnv* m_Env = nullptr;
    INpcMapLink* m_MapLinkBefore = nullptr;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    // The world the modules go in: m_World, or the world of the client core a derived fixture
    // makes after it (the world made last is the current one).
    SClientLogicWorld& World() { return *SGetLogicWorld(); }
    SUserFuncMgr m_UserFuncs;
    SNpcSet m_Set;
};

// A group row of the instance choice table: its order and maps (id, level mask), text cells
// empty, the rest 0.
inline std::vector<std::string> ChoiceGroupRow(int32_t order,
                                               std::initializer_list<std::pair<int32_t, int32_t>> subs)
{
    std::vector<std::string> r(ICH_COLUMN_COUNT, "0");
    for (int32_t c : {ICH_GROUP_NAME, ICH_GROUP_DESC, ICH_GROUP_IMAGE})
        r[size_t(c)] = "";
    for (int32_t s = 0; s < INST_CHOICE_SUBS; ++s)
        for (int32_t f : {ICH_MAP_FLAG, ICH_MAP_DESC, ICH_MAP_HERO_DESC, ICH_MAP_SUBIMAGE})
            r[size_t(SInstChoiceSubCol(s, f))] = "";
    r[ICH_GROUP_ORDER] = std::to_string(order);
    r[ICH_GROUP_MAPCOUNT] = std::to_string(subs.size());
    int32_t s = 0;
    for (const auto& sub : subs) {
        r[size_t(SInstChoiceSubCol(s, ICH_MAP_ID))] = std::to_string(sub.first);
        r[size_t(SInstChoiceSubCol(s, ICH_MAP_LVMASK))] = std::to_string(sub.second);
        ++s;
    }
    return r;
}

}  // namespace maptest
