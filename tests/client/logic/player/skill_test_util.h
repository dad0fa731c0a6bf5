// Shared pieces of the skill tests: the skill tables written from rows, the skill pool, a fake
// character link and a recording script environment "Client".
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_cfg.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "base/output.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/logic_link_bases.h"
#include "tests/support/skill_link_base.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

ZNV_LINK_BASE(ISkillNpcLink, SkillNpcLinkBase, pSkillNpc);
ZNV_HOOK_BASE(pfnSkillCombatMsg, SkillCombatMsgBase);

namespace skilltest {

// One skilltemplate.txt row: valid defaults (target style, level 1 of 10) with cells set.
struct SkillRow {
    // Cells are kept as text, one per column, and indexed by the SKILLT_ constants.
    std::vector<std::string> m_Cells = std::vector<std::string>(SKILLT_COLUMN_COUNT, "0");
    explicit SkillRow(int id = 0)
    {
        m_Cells[SKILLT_ID] = std::to_string(id);
        m_Cells[SKILLT_NAME] = "skill" + std::to_string(id);
        // The zero that other cells start with would not do here: a level or highest level of 0
        // makes the template table refuse to load.
        m_Cells[SKILLT_LV] = "1";
        m_Cells[SKILLT_MAX_LV] = "10";
        // Zero is a real cost type, life, as SkillInstanceTest uses it; -1 keeps a default row
        // from costing life.
        m_Cells[SKILLT_COST_TYPE] = "-1";
    }
    // Returns the row so that calls can be chained. The column is not checked and must lie in 0 to
    // SKILLT_COLUMN_COUNT - 1.
    SkillRow& Set(int32_t col, const std::string& v)
    {
        m_Cells[static_cast<size_t>(col)] = v;
        return *this;
    }
    // Plain integers land here, a literal 0 included, because the conversion to long long ranks
    // above building a string from a null pointer.
    SkillRow& Set(int32_t col, long long v) { return Set(col, std::to_string(v)); }
};

// The text of a table of the creator's columns: names, update flags 0, rows (short rows end in "0").
using znvtest::TableText;

inline std::string TemplateText(const std::vector<SkillRow>& rows)
{
    // Needed only for its column list, which TableText turns into the leading lines.
    SSkillTemplateSetCreator creator;
    std::vector<std::vector<std::string>> cells;
    for (const SkillRow& r : rows)
        cells.push_back(r.m_Cells);
    return TableText(creator, cells);
}

// A character of the fake link.
struct FakeNpc {
    // Type 0 makes the character a player to the cost code; with type 1 PayCost succeeds and takes
    // nothing.
    int32_t m_Type = 0;
    bool m_Dead = false;
    bool m_ClientPlayer = false;
    bool m_HasPlayer = true;
    int32_t m_Level = 1;
    int32_t m_Life = 100;
    // Percentage costs are taken from the limit, not from the current value: 10 % of 100 is 10
    // even when only 11 life are left.
    int32_t m_LifeLimit = 100;
    int32_t m_Mana = 100;
    int32_t m_ManaLimit = 100;
    // A negative map stands for a character without one, see HasMap.
    int32_t m_Map = 0;
    int32_t m_Radius = 0;
    int32_t m_Dir = 0;
    int32_t m_Forbid[5] = {};
    int64_t m_Money = 0;
    SLogicVectorBase m_Pos{0, 0, 0};
    bool m_LineFree = true;
    std::unique_ptr<SNpcSkillList> m_List;
};

// Characters by pool index; only those added are live.
class FakeLink : public znvtest::SkillNpcLinkBase {
public:
    // The reference stays valid while further characters are added, since map nodes do not move.
    // Adding an index again replaces its skill list but keeps the other fields as they were.
    FakeNpc& Add(int32_t index)
    {
        FakeNpc& n = m_Npcs[index];
        n.m_List.reset(new SNpcSkillList());
        n.m_List->Init(index);
        return n;
    }
    // Null for an index that was not added. Most link methods lean on this to give a missing
    // character a neutral answer.
    FakeNpc* Find(int32_t index)
    {
        auto it = m_Npcs.find(index);
        return it == m_Npcs.end() ? nullptr : &it->second;
    }
    // The pointer is only a handle that is null or not. It points to a FakeNpc, so nothing may use
    // it as a real SNpc.
    SNpc* GetNpc(int32_t npc) override { return Find(npc) ? reinterpret_cast<SNpc*>(Find(npc)) : nullptr; }
    SNpcSkillList* GetSkillList(int32_t npc) override { return Find(npc) ? Find(npc)->m_List.get() : nullptr; }
    // A missing character counts as dead.
    bool IsDead(int32_t npc) override { return !Find(npc) || Find(npc)->m_Dead; }
    int32_t GetType(int32_t npc) override { return Find(npc) ? Find(npc)->m_Type : -1; }
    bool IsClientPlayer(int32_t npc) override { return Find(npc) && Find(npc)->m_ClientPlayer; }
    int32_t GetLevel(int32_t npc) override { return Find(npc) ? Find(npc)->m_Level : 0; }
    int32_t GetLife(int32_t npc) override { return Find(npc) ? Find(npc)->m_Life : 0; }
    int32_t GetLifeUpLimit(int32_t npc) override { return Find(npc) ? Find(npc)->m_LifeLimit : 0; }
    // Unlike the getters, this and ModManaV use the character without a check, so it must have
    // been added. The sum is not held within 0 and the limit either.
    void ModLifeV(int32_t npc, int32_t d) override { Find(npc)->m_Life += d; }
    int32_t GetMana(int32_t npc) override { return Find(npc) ? Find(npc)->m_Mana : 0; }
    int32_t GetManaUpLimit(int32_t npc) override { return Find(npc) ? Find(npc)->m_ManaLimit : 0; }
    void ModManaV(int32_t npc, int32_t d) override { Find(npc)->m_Mana += d; }
    bool HasMap(int32_t npc) override { return Find(npc) && Find(npc)->m_Map >= 0; }
    // The index is not checked and must be 0 to 4.
    int32_t GetForbidSkillCate(int32_t npc, int32_t i) override { return Find(npc) ? Find(npc)->m_Forbid[i] : 0; }
    bool IsSameMap(int32_t a, int32_t b) override { return Find(a) && Find(b) && Find(a)->m_Map == Find(b)->m_Map; }
    SLogicVectorBase GetPos(int32_t npc) override { return Find(npc) ? Find(npc)->m_Pos : SLogicVectorBase{0, 0, 0}; }
    int32_t GetDir(int32_t npc) override { return Find(npc) ? Find(npc)->m_Dir : 0; }
    int32_t GetRadius(int32_t npc) override { return Find(npc) ? Find(npc)->m_Radius : 0; }
    // The two points are ignored: the line is free or blocked by the character's flag alone, and
    // free for a missing character.
    bool IsLineFree(int32_t npc, const SLogicVectorBase&, const SLogicVectorBase&) override
    {
        return !Find(npc) || Find(npc)->m_LineFree;
    }
    // Hands out the whole map in ascending index order, the caster included and whatever the
    // distance, so picking by range and direction is left to the code under test.
    void GetNearNpcs(int32_t, std::vector<int32_t>& out) override
    {
        out.clear();
        for (const auto& kv : m_Npcs)
            out.push_back(kv.first);
    }
    // Anyone but the caster; the caster with rule 0x1.
    bool IsTargetable(int32_t caster, int32_t target, int32_t flags) override
    {
        return Find(target) && (caster != target || (flags & 1) != 0);
    }
    void* GetPlayer(int32_t npc) override { return Find(npc) && Find(npc)->m_HasPlayer ? Find(npc) : nullptr; }
    int64_t GetPlayerMoney(int32_t npc) override { return Find(npc) ? Find(npc)->m_Money : 0; }
    bool PlayerPay(int32_t npc, int64_t n) override
    {
        // Paying the exact sum succeeds and leaves 0; one unit short takes nothing.
        if (!Find(npc) || Find(npc)->m_Money < n)
            return false;
        Find(npc)->m_Money -= n;
        return true;
    }
    // A running balance: it is back at 0 once each hold has been matched by a release.
    void HoldSend(int32_t, bool on) override { m_Holds += on ? 1 : -1; }
    void CancelCast(int32_t npc) override { m_Cancelled.push_back(npc); }
    void ClearCastLock() override { ++m_CastLockClears; }
    void RegFuncSkill(int32_t id) override { m_FuncSkills.push_back(id); }
    // Shares the list with RegFuncSkill and stores the id negated, so one list shows both kinds of
    // call in order: registering and then dropping 7 gives 7, -7.
    void UnregFuncSkill(int32_t id) override { m_FuncSkills.push_back(-id); }
    void ChgMatrix(int32_t i, int32_t kind, int32_t id, int32_t formation) override
    {
        m_Matrix.push_back({i, kind, id, formation});
    }
    int32_t GetLocalPlayerNpc() override { return m_Local; }
    // The fake uses the pool index as the character's id too.
    int32_t FindNpcById(uint32_t id) override { return Find(static_cast<int32_t>(id)) ? static_cast<int32_t>(id) : -1; }

    std::map<int32_t, FakeNpc> m_Npcs;
    int32_t m_Local = -1;
    int32_t m_Holds = 0;
    int32_t m_CastLockClears = 0;
    std::vector<int32_t> m_Cancelled;
    std::vector<int32_t> m_FuncSkills;
    std::vector<std::vector<int32_t>> m_Matrix;
};

// Tables written from the fixture's rows, the pool, the link and the recording "Client".
class SkillFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the tables are built by the first test and reused by later ones; IsReady
        // guards against a second Init.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        const std::string path = m_Dir / "skilltemplate.txt";
        // Templates is virtual and is called from SetUp, not from a constructor, so a derived
        // fixture's rows are the ones written.
        znvtest::WriteFile(path, TemplateText(Templates()));
        m_Template.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("SkillTemplate", &m_Template, 0));
        // Further tables must be registered before LoadAll, which loads everything in one go.
        RegisterMoreCfgs();
        m_Loaded = m_Mgr->LoadAll();
        // A fixture that expects a refused table overrides ExpectLoad to return false and then
        // reads m_Loaded itself.
        ASSERT_TRUE(m_Loaded || !ExpectLoad());
        ASSERT_TRUE(SCreateSkillPool());
        // Keeps the link that was there before so that TearDown can put it back.
        m_LinkBefore = std::exchange(znvtest::TestLinks().pSkillNpc, &m_Link);
        SSetClientLog(&m_Log);
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        // Any name looked up in OnSkillEvent yields a recorder. Numbers are stored by value and
        // other arguments by type name, so a call Foo(3, "a") is logged as "Foo,3,string".
        ASSERT_TRUE(m_Env->DoString(
            "LOG = {}\n"
            "local function rec(name) return function(...)\n"
            "  local t = {name}\n"
            "  for i = 1, select('#', ...) do local v = select(i, ...)\n"
            "    t[#t + 1] = type(v) == 'number' and tostring(v) or type(v) end\n"
            "  LOG[#LOG + 1] = table.concat(t, ',') end end\n"
            "OnSkillEvent = setmetatable({}, { __index = function(_, k) return rec(k) end })\n"));
        SSetClientScriptEnv(m_Env);
        // Fixes the clock at 1000 ms, the base that expected cool-down ends are counted from.
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override
    {
        // The skill lists go first, while the pool and the tables still exist; as part of a member
        // they would otherwise outlive both.
        m_Link.m_Npcs.clear();
        SClearTestMilliSecondes();
        SSetClientScriptEnv(nullptr);
        // TearDown also runs after a failed assertion in SetUp, so the environment and the manager
        // may still be null.
        if (m_Env)
            m_Env->Release();
        SSetClientLog(nullptr);
        znvtest::TestLinks().pSkillNpc = m_LinkBefore;
        SDestroySkillPool();
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
    }

    virtual std::vector<SkillRow> Templates()
    {
        std::vector<SkillRow> rows;
        // Row index i holds skill i + 1, which overrides rely on when they change rows[i].
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        return rows;
    }
    virtual void RegisterMoreCfgs() {}
    virtual bool ExpectLoad() { return true; }

    // Writes a table of the creator's columns and registers it under the name.
    void AddTable(const char* name, STabConfigCreator& creator, const char* file,
                  const std::vector<std::vector<std::string>>& rows)
    {
        const std::string path = m_Dir / file;
        znvtest::WriteFile(path, TableText(creator, rows));
        creator.SetFilePath(path.c_str());
        // A failed assertion leaves only AddTable; the calling RegisterMoreCfgs carries on with
        // its next table.
        ASSERT_TRUE(m_Mgr->RegisterCfg(name, &creator, 0));
    }

    // The recorded script events, joined by blanks; clears the record.
    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Mgr = nullptr;
    SSkillTemplateSetCreator m_Template;
    bool m_Loaded = false;
    FakeLink m_Link;
    ISkillNpcLink* m_LinkBefore = nullptr;
    SStrOutput m_Log;
    IScriptEnv* m_Env = nullptr;
};

}  // namespace skilltest
