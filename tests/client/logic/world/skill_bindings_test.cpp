// The skill package on the "Client" state of a started world: the world's skill module with its
// ring and pool, skills on written template rows, damage records and selectors inside the user
// functions the skill hits call, cap-skill lists and combat-unit byte blocks.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/core/client_graphic.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/world/logic_modules.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/started_world.h"

namespace {

// Runs Lua snippets against live skill objects and compares their returned text or error, then
// checks in C++ what the snippets changed. The fixture's written rows feed the world's skill
// module, and its fighters act as launchers and targets. Objects reach the scripts as globals that
// C++ still owns, so they must outlive the snippets using them. In the hook tests a script
// installs UserFunc entries, C++ drives the skill through them, and the hooks leave their findings
// in the global REC for later snippets to read. Snippets of one test share globals, so their order
// matters.
constexpr int32_t kDamageSkill = 1;  // damage columns 100, 5000, 0; cooldown 3 s
constexpr int32_t kUsableSkill = 2;  // initially usable
constexpr int32_t kFilterSkill = 3;  // damage filter UserFunc[9]
constexpr int32_t kSelectSkill = 4;  // target selection UserFunc[8], damage application UserFunc[7]

// The skill package on the "Client" state of a started world: the world's skill module over ten
// written skill rows, fighters of a fight on the role's map whose initial places are their
// fighters'.
class SkillBindingsTest : public znvtest::StartedFightTest {
protected:
    // Skills 1..10 with the cells the cases read, in place of the session's skill table.
    void WriteData() override
    {
        // Rows are added in id order, so the row of skill id sits at index id - 1, which the lines
        // below rely on.
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        for (auto& r : rows)
            r.Set(SKILLT_STYLE, 2).Set(SKILLT_NOTIFY_TRIGGER_FLAG, -1).Set(SKILLT_CASTACION, 0);
        // The single damage channel with a base value makes later sums easy to follow: 100 at
        // level 1.
        rows[kDamageSkill - 1]
            .Set(SKILLT_DAMAGE_VAL_0, 100)
            .Set(SKILLT_DAMAGE_LVP_0, 5000)
            .Set(SKILLT_DAMAGE_LVP2_0, 0)
            .Set(SKILLT_COMBAT_CD, 3);
        rows[kUsableSkill - 1].Set(SKILLT_INITUSABLE, 1);
        rows[kFilterSkill - 1].Set(SKILLT_DAMAGE_VAL_0, 100).Set(SKILLT_NPCDAMAGE_PERCENT, 1000);
        rows[kFilterSkill - 1].Set(SKILLT_DAMAGE_USE_FILTER, 9);
        // 7 and 8 are indexes into the script's UserFunc table; the selection test has to define
        // its hooks under the same numbers.
        rows[kSelectSkill - 1].Set(SKILLT_COMBAT_APPLYSEL_FUNC, 7).Set(SKILLT_COMBAT_TARGETSEL_FUNC, 8);
        // The path comes from the template creator itself, so the file lands under the name that
        // the creator reports.
        znvtest::WriteFile(m_World.Dir() / SSkillTemplateSetCreator().GetPath(), skilltest::TemplateText(rows));
    }
    // The base class starts the world first; the script environment, the skill module and the
    // fight fetched below depend on it.
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        // A fatal assertion inside the base's SetUp merely returns from that function, so the
        // failure has to be checked before going on.
        ASSERT_FALSE(HasFatalFailure());
        m_Env = SGetClientScriptEnv();
        m_L = m_Env->GetLuaState();
        // The cases keep their values in globals of their own.
        ASSERT_TRUE(m_Env->DoString("Zenvor.GlobalModiMode(1)"));
        m_SkillMgr = SGetSkillMgr();
        ASSERT_NE(m_SkillMgr, nullptr);
        // Clears combat scopes held statically, which could otherwise carry over from an earlier
        // test, before the new fight begins.
        SSkillMgr::ResetCombatScopes();
        m_pFight = BeginFightOnTheRolesMap(znvtest::kGladeMapTemplate);
        ASSERT_NE(m_pFight, nullptr);
    }
    // A fighter at its initial position, around a place inside the fight's map.
    SNpc* Fighter(const SLogicVectorBase& at = {0, 0, 0})
    {
        // The argument is an offset from (kX, kY): {500, 0, 0} becomes (1500, 1000, 0).
        const SLogicVectorBase place{kX + at.x, kY + at.y, at.z};
        SNpc* npc = Wolf();
        if (!npc || !m_pFight->RefUnit(1, npc, place, 0, -1))
            return nullptr;
        // The unit is given this place as its initial one, and the character is then put there as
        // well, so both agree.
        npc->SetPos(place);
        return npc;
    }
    // The target is recorded as id plus index, so it is looked up when asked for. The damage test
    // uses this by taking the target off the map midway.
    SDamagePreData Record(SNpc* launcher, SNpc* target)
    {
        SDamagePreData d;
        d.SetTarget(SNpcHandle(target->GetId(), target->GetIndex()));
        d.SetLauncherIndex(launcher->GetIndex());
        return d;
    }
    // Pushes a plain pointer without handing over ownership: Lua will not delete the object, and
    // the global dangles once the object is gone. The type must be the name under which the class
    // is registered.
    void SetGlobal(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(m_L, object, type);
        lua_setglobal(m_L, name);
    }
    // The cast is unchecked, so T has to be the class that was stored. The pop leaves the Lua
    // stack as it was found.
    template <class T>
    T* Global(const char* name)
    {
        lua_getglobal(m_L, name);
        T* p = static_cast<T*>(tolua_tousertype(m_L, -1, nullptr));
        lua_pop(m_L, 1);
        return p;
    }

    // The shared origin for fighters, which keeps negative offsets such as -500 at positive
    // coordinates.
    static constexpr int32_t kX = 1000, kY = 1000;
    IScriptEnv* m_Env = nullptr;
    lua_State* m_L = nullptr;
    SSkillMgr* m_SkillMgr = nullptr;
    SCombatMgr* m_pFight = nullptr;
};


TEST_F(SkillBindingsTest, SkillModuleRingPoolAndRewardCache)
{
    SMtFLArrayBase* pool = SGetSkillPool();
    ASSERT_NE(pool, nullptr);
    // The count before the snippets is the baseline, since skills of the started world may already
    // occupy the pool.
    const int used = pool->GetUsedCount();
    // The ring holds 32 skills. The first call takes a slot, 31 more fill the rest, and call 33
    // reuses the first slot, so the old object now reads as skill 3. The next call takes the
    // following slot and therefore returns a different object. A missing row gives nil and initial
    // status 1.
    znvtest::LuaCheckCases(m_L, {
        {"module object", "return tolua.type(SkillMgr)", "SSkillMgr", nullptr},
        {"33rd description skill is the first",
         "local first = SkillMgr:GetDescSkill(1)\n"
         "for i = 1, 31 do SkillMgr:GetDescSkill(2) end\n"
         "local last = SkillMgr:GetDescSkill(3)\n"
         "return first == last, first:GetSkillId(), SkillMgr:GetDescSkill(1) == first",
         "true,3,false", nullptr},
        {"missing rows", "return SkillMgr:GetDescSkill(0), SkillMgr:GetSkillInitStatus(0), SkillMgr:GetDescSkill(11)",
         "nil,1,nil", nullptr},
        {"initially usable", "return SkillMgr:GetSkillInitStatus(2), SkillMgr:GetDescSkill(2):GetStatus()", "2,2",
         nullptr},
        {"created skills refused",
         "return SkillMgr:CreateSkill(1, 3), SkillMgr:CreateSkill(5, 3), SkillMgr:CreateSkill(0, 2),\n"
         "  SkillMgr:CreateSkill(11, 2), SkillMgr:CreateSkill(-1, 2)",
         "nil,nil,nil,nil,nil", nullptr},
        {"created skill", "CREATED = SkillMgr:CreateSkill(4, 1) return CREATED:GetSkillId(), CREATED:GetStatus()",
         "4,1", nullptr},
        {"truth values as numbers",
         "return SkillMgr:IsSameSubSkill(3, 3), SkillMgr:IsSameSubSkill(3, 4), SkillMgr:IsCreatureSkill(1),\n"
         "  SkillMgr:GetMainSeriesLearnType(0), SkillMgr:MatchLearnSeries(0, 0)",
         "1,0,0,-1,0", nullptr},
        {"reward cache is the module's record",
         "return tolua.type(SkillMgr:GetRwdCache()), SkillMgr:GetRwdCache() == SkillMgr:GetRwdCache()",
         "SDefPlayerRwder,true", nullptr},
    });
    // One more than before: neither the ring skills nor the five refused creations took an object
    // from the pool.
    EXPECT_EQ(used + 1, pool->GetUsedCount());
    SSkill* created = Global<SSkill>("CREATED");
    ASSERT_NE(created, nullptr);
    // A valid index shows that the created skill's memory lies in the pool, which is what allows
    // it to be given back there.
    EXPECT_EQ(pool->GetIndex(created) >= 0, true);

    // A ring skill is the module's: destroying it leaves the ring and the pool as they were.
    znvtest::LuaCheckCases(m_L, {
        {"ring skill not destroyed",
         "local s = SkillMgr:GetDescSkill(5) SkillMgr:DestorySkill(s) SkillMgr:DestorySkill(nil)\n"
         "return s:GetSkillId(), s:GetStatus()",
         "5,2", nullptr},
    });
    // Neither the ring skill nor nil returned anything to the pool, and the skill held in CREATED
    // is still counted.
    EXPECT_EQ(used + 1, pool->GetUsedCount());
    // Read after the last ring request, so the comparison below sees the effect of the destruction
    // alone.
    const int32_t cursor = m_SkillMgr->GetRingCursor();
    // The global is cleared together with the object, because it would otherwise keep pointing at
    // returned pool memory.
    znvtest::LuaCheckCases(m_L, {{"created skill destroyed", "SkillMgr:DestorySkill(CREATED) CREATED = nil", "", nullptr}});
    EXPECT_EQ(used, pool->GetUsedCount());
    EXPECT_EQ(cursor, m_SkillMgr->GetRingCursor());
}

TEST_F(SkillBindingsTest, SkillOnWrittenRows)
{
    SNpc* npc = Fighter();
    ASSERT_NE(npc, nullptr);
    SetGlobal("NPC", npc, "SNpc");
    // The snippets share S, so each starts from the level the one before left. From level 1,
    // changes of -2 and +10 would give -1 and 11, outside 0 to 10, and are dropped, not clamped;
    // +9 gives level 10 with 9 extra. The next snippet takes those 9 off again: 100 + 5 = 105, and
    // a change of -1000 then stops the extra damage at 0, which leaves 100.
    znvtest::LuaCheckCases(m_L, {
        {"damage by channel", "S = SkillMgr:GetDescSkill(1) return S:GetDamageVal(), S:GetDamageVal(0), S:GetDamageVal(3)",
         "100,100,0", nullptr},
        {"levels", "return S:GetLevel() == S:GetOriginalLv() + S:GetExtraLv(), S:GetLevel()", "true,1", nullptr},
        {"set level", "S:SetLevel(5) return S:GetOriginalLv(), S:GetLevel()", "5,5", nullptr},
        {"mod level within 0..max", "S:SetLevel(1) S:ModLevel(-2) S:ModLevel(10) local a = S:GetLevel()\n"
                                    "S:ModLevel(9) return a, S:GetLevel(), S:GetExtraLv()",
         "1,10,9", nullptr},
        {"enhancements outside 0..6", "return S:IsEnhanced(7), S:IsEnhanced(-1), S:IsEnhanced(0)", "0,0,0", nullptr},
        {"extra damage of channel 2 ignored",
         "local before = S:CalcCurDamageVal(NPC, 2) S:ChgExtraDamageV(2, 10) return S:CalcCurDamageVal(NPC, 2) == before",
         "true", nullptr},
        {"extra damage clamped at 0",
         "S:SetLevel(1) S:ModLevel(-9) S:ChgExtraDamageV(0, 5) local five = S:CalcCurDamageVal(NPC)\n"
         "S:ChgExtraDamageV(0, -1000) return five, S:CalcCurDamageVal(NPC, 0), S:ClientShowCurDamageVal(NPC)",
         "105,100,100", nullptr},
        {"nil character", "return S:CalcCurDamageVal(nil), S:CalcCurDamageVal(nil, 1), S:CalcTotalActTime(nil)",
         "0,0,0", nullptr},
        {"user value outside 0..3", "return S:ClientShowCurUserVal(NPC, 4), S:GetCurUserDataVal(-1)", "0,0", nullptr},
        {"empty texts", "return S:GetDefFuncStr(), S:GetEnahnceName(0), S:GetEnhanceDesc(1), S:GetEnhanceImage(2)",
         ",,,", nullptr},
        {"template texts", "return S:GetName(), S:GetIcon()", "skill1,0", nullptr},
        {"cooldown in ms", "return S:GetCoolDown(), S:IsCooling()", "3000,0", nullptr},
        {"status outside 0..2 ignored", "S:SetStatus(3) local a = S:GetStatus() S:SetStatus(1) return a, S:GetStatus()",
         "2,1", nullptr},
    });
    // The same object the script holds, so that the end time, which the snippets do not return,
    // can be read directly.
    SSkill* skill = Global<SSkill>("S");
    ASSERT_NE(skill, nullptr);
    // The clock is read before and after the call, because the moment at which the script starts
    // the cooldown lies somewhere between.
    const uint32_t before = SGetMilliSecondes();
    znvtest::LuaCheckCases(m_L, {{"default cooldown", "S:CoolDown()", "", nullptr}});
    const uint32_t end = skill->GetCoolDownEnd();
    // The end lies 3200 ms after the start: the 3000 ms cooldown of the row and another 200.
    EXPECT_GE(end, before + 3200);
    EXPECT_LE(end, SGetMilliSecondes() + 3200);
    znvtest::LuaCheckCases(m_L, {{"zero cooldown", "S:CoolDown(0)", "", nullptr}});
    // A cooldown of 0 must neither end the running one nor restart it.
    EXPECT_EQ(end, skill->GetCoolDownEnd());
    znvtest::LuaCheckCases(m_L, {{"cleared", "S:ClearCoolDown()", "", nullptr}});
    EXPECT_EQ(0u, skill->GetCoolDownEnd());
}

TEST_F(SkillBindingsTest, DamageRecordInsideTheFilterHook)
{
    // Both stand at the same spot; this test looks at the record passed to the hook and not at
    // distances.
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    // The fighter gets a skill of its own, so the hook runs for a skill owned by the launcher and
    // not for one from the module's ring.
    a->GetSkillList().NewSkill(kFilterSkill, SKILL_STATE_USABLE);
    SSkill* skill = a->GetSkillList().FindSkill(kFilterSkill);
    ASSERT_NE(skill, nullptr);
    // The hook moves the target off the map half way through.
    static SNpc* s_Target = nullptr;
    // A lambda used as a Lua C function can't capture, so the target reaches it through a static.
    // It is assigned here on each run, since a static's initializer runs once.
    s_Target = t;
    lua_register(m_L, "LeaveMap", [](lua_State*) -> int {
        // Map index -1 takes the character off the map while the record still holds its id and
        // index, which is why GetTarget turns to nil within the same hook.
        s_Target->SetMapIndex(-1);
        return 0;
    });
    // The hook compares Calc with the sum of channels 0 to 2 before and after ModNoDmgV(40), which
    // raises channel 2 by 40. The call with an extra argument runs under pcall so that its error
    // does not end the hook, and the match keeps the first line of a longer message. LeaveMap
    // comes last, since the earlier checks need the target present.
    ASSERT_TRUE(m_Env->DoString(
        "REC = {}\n"
        "UserFunc = { [9] = function(npc, skill, rec, target)\n"
        "  REC.types = tolua.type(npc) .. ' ' .. tolua.type(skill) .. ' ' .. tolua.type(rec)\n"
        "  REC.calc = rec:Calc() == rec:Get(0) + rec:Get(1) + rec:Get(2)\n"
        "  REC.get3 = rec:Get(3)\n"
        "  local before = rec:Get(2)\n"
        "  rec:ModNoDmgV(40)\n"
        "  REC.nodmg = rec:Get(2) - before\n"
        "  REC.calc2 = rec:Calc() == rec:Get(0) + rec:Get(1) + rec:Get(2)\n"
        "  REC.flags = rec:IsExploeded() .. ' ' .. rec:IsBreaked()\n"
        "  REC.launcher = rec:GetLauncher() == npc\n"
        "  REC.target = rec:GetTarget() == target\n"
        "  rec:ResetResult(77) REC.result = rec:GetResult()\n"
        "  local ok, err = pcall(rec.Get, rec, 0, 1)\n"
        "  REC.extra = string.match(tostring(err), '^[^\\n]*')\n"
        "  LeaveMap()\n"
        "  REC.gone = rec:GetTarget()\n"
        "end }\n"));
    // The record lives on this stack frame, so the hook copies plain values into REC and does not
    // keep the record.
    SDamagePreData rec = Record(a, t);
    // 0x10 is set alongside the broken flag: the getters must answer 0 and 1 for their own bits,
    // without being misled by another one.
    rec.SetFlags(SDamagePreData::FLAG_BROKEN | 0x10);
    // The hook runs inside this call, so REC is complete when it returns.
    skill->PreCalcDamage(rec, a->GetIndex());
    znvtest::LuaCheckCases(m_L, {
        {"hook objects", "return REC.types", "SNpc SSkill SDamagePreData", nullptr},
        {"channels", "return REC.calc, REC.get3, REC.nodmg, REC.calc2", "true,0,40,true", nullptr},
        {"flags as 1 or 0", "return REC.flags", "0 1", nullptr},
        {"launcher and target", "return REC.launcher, REC.target, REC.result", "true,true,77", nullptr},
        {"extra argument", "return REC.extra", "error in function 'Get'.", nullptr},
        {"target off the map", "return REC.gone", "nil", nullptr},
    });
}

TEST_F(SkillBindingsTest, SelectorsInsideTheSelectionAndApplicationHooks)
{
    // The launcher faces +x; one target ahead, one to its left, one to its right.
    SNpc* a = Fighter({0, 0, 0});
    SNpc* ahead = Fighter({500, 0, 0});
    SNpc* left = Fighter({0, 500, 0});
    SNpc* right = Fighter({0, -500, 0});
    ASSERT_TRUE(a && ahead && left && right);
    // The direction is computed from the same offset at which the target ahead stands, so its
    // angle to the facing comes out as exactly 0.
    a->SetDir(g_pMathUtility->RotByZAxis(500, 0));
    // Confirms that the direction was stored unchanged; a rounded one would shift the expected
    // angles.
    ASSERT_EQ(g_pMathUtility->RotByZAxis(500, 0), a->GetDir());
    a->GetSkillList().NewSkill(kSelectSkill, SKILL_STATE_USABLE);
    SSkill* skill = a->GetSkillList().FindSkill(kSelectSkill);
    ASSERT_NE(skill, nullptr);
    // The script identifies the characters a selector returns by comparing them with these
    // globals.
    SetGlobal("AHEAD", ahead, "SNpc");
    SetGlobal("LEFT", left, "SNpc");
    SetGlobal("RIGHT", right, "SNpc");
    // walk restarts the iteration and goes on until nil, noting a letter and the sort value for
    // each record. The selection hook adds right, ahead and left, then ahead another 200 times,
    // far beyond what the list holds. The application hook first reads the selector with nothing
    // chosen, then sorts in both ways, and finally chooses the first two records.
    ASSERT_TRUE(m_Env->DoString(
        "REC = {}\n"
        "local function walk(sel)\n"
        "  local order, vals = {}, {}\n"
        "  local n = sel:RestartIterMightDmg()\n"
        "  while n do\n"
        "    order[#order + 1] = (n == AHEAD and 'A') or (n == LEFT and 'L') or (n == RIGHT and 'R') or '?'\n"
        "    vals[#vals + 1] = sel:GetCurSortedVal()\n"
        "    n = sel:NextMightDmg()\n"
        "  end\n"
        "  return table.concat(order), vals\n"
        "end\n"
        "UserFunc = {\n"
        "  [8] = function(npc, sel, skill)\n"
        "    REC.seltype = tolua.type(sel)\n"
        "    sel:SelTarget(nil)\n"
        "    sel:SelTarget(RIGHT) sel:SelTarget(AHEAD) sel:SelTarget(LEFT)\n"
        "    for i = 1, 200 do sel:SelTarget(AHEAD) end\n"
        "  end,\n"
        "  [7] = function(npc, sel, skill, hit)\n"
        "    REC.applytype = tolua.type(sel)\n"
        "    REC.before = sel:GetSeledRecIdx(0) .. ' ' .. sel:GetSeledRecApplyP(0) .. ' ' .. sel:GetSeledCnt()\n"
        "    sel:ChgSeledRecApplyP(50)\n"
        "    REC.unchanged = sel:GetSeledRecApplyP(0) .. ' ' .. sel:GetSeledCnt()\n"
        "    sel:Sort(1)\n"
        "    local order, vals = walk(sel)\n"
        "    REC.kept = string.sub(order, 1, 3) .. ' ' .. vals[1] .. ' ' .. vals[2] .. ' ' .. vals[3]\n"
        "    REC.past = sel:GetCurSortedVal() .. ' ' .. sel:IsCurDmged()\n"
        "    sel:Sort(0)\n"
        "    order, vals = walk(sel)\n"
        "    REC.sorted = string.sub(order, 1, 2) .. string.sub(order, -1) .. ' ' .. #order\n"
        "    REC.signed = vals[1] < 0 and vals[1] >= -32768 and vals[2] == 0 and vals[#vals] > 0 and\n"
        "      vals[#vals] <= 32768\n"
        "    sel:RestartIterMightDmg() sel:SelCurToDmg()\n"
        "    sel:NextMightDmg() sel:SelCurToDmg()\n"
        "    sel:ChgSeledRecApplyP(50)\n"
        "    REC.chosen = sel:GetSeledCnt() .. ' ' .. sel:GetSeledRecApplyP(0) .. ' ' .. sel:GetSeledRecApplyP(1)\n"
        "    REC.idx = sel:GetSeledRecIdx(0) .. ' ' .. sel:GetSeledRecIdx(1) .. ' ' .. sel:GetSeledRecIdx(2)\n"
        "  end }\n"));
    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    // Calls UserFunc[8], which fills the list; the application below works on the same list, so it
    // has to come second.
    skill->SelectTargets(list, a->GetIndex(), {-1, -1, -1}, 0, 0, 0);
    // nil changes nothing; the list stops at 128 records.
    ASSERT_EQ(SDamagePreDataList::MAX_RECORDS, list.GetCount());
    // Record 0 is the first valid target the hook selected, so the preceding nil left no empty
    // record behind.
    EXPECT_EQ(right, list.TargetOf(0));
    EXPECT_EQ(ahead, list.TargetOf(1));
    // Calls UserFunc[7] on the filled list; its findings are in REC afterwards.
    skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 1);
    // 128 records hold one R, one L and 126 A, since 125 of the 200 repeats still fitted after the
    // first three. Sorted, R comes first and L last. With two records chosen, changing the share
    // to 50 affects the second and leaves the first at 100; index 2 is past the two and gives -1.
    znvtest::LuaCheckCases(m_L, {
        {"selector types", "return REC.seltype, REC.applytype", "SSkillUserSelector,SSkillDamageApplySelector",
         nullptr},
        {"nothing chosen yet", "return REC.before, REC.unchanged", "-1 -1 0,-1 0", nullptr},
        {"sort flag 1 keeps the order", "return REC.kept, REC.past", "RAL 0 0 0,0 0", nullptr},
        // Right of the facing is a negative angle, left a positive one; the 126 records straight
        // ahead sit between them.
        {"sorted by signed angle", "return REC.sorted, REC.signed", "RAL 128,true", nullptr},
        {"only the last chosen pair changes", "return REC.chosen, REC.idx", "2 100 50,0 1 -1", nullptr},
    });
}

TEST_F(SkillBindingsTest, CapSkillListAndUnitDataBlocks)
{
    const uint32_t ids[] = {31, 32};
    // The list object is local and the script gets a bare pointer to it, so CAP is usable within
    // this test alone.
    SCapCombatEnv env(ids, 2);
    SetGlobal("CAP", &env, "SCapCombatEnv");
    SCombatUnitBinaryData block;
    // The size given is that of the whole array, 8, though just three bytes are spelled out; the
    // rest are zero.
    uint8_t bytes[8] = {1, 2, 3};
    block.m_pData = bytes;
    block.m_Size = sizeof(bytes);
    block.m_Kind = 1;
    SCombatUnitBinaryData other;
    uint8_t otherBytes[4] = {};
    other.m_pData = otherBytes;
    other.m_Size = sizeof(otherBytes);
    SetGlobal("BLOCK", &block, "SCombatUnitBinaryData");
    SetGlobal("OTHER", &other, "SCombatUnitBinaryData");
    // Indexes outside the list give 0 instead of an error. A block of size 0 is invalid even while
    // its pointer is set. The buffer accepts a buffer value taken from another block, but not nil,
    // a number or a block itself.
    znvtest::LuaCheckCases(m_L, {
        {"cap list", "return CAP:GetCnt(), CAP:GetByIdx(0), CAP:GetByIdx(1), CAP:GetByIdx(-1), CAP:GetByIdx(CAP:GetCnt())",
         "2,31,32,0,0", nullptr},
        {"block fields", "return BLOCK.DataSize, BLOCK.Type, BLOCK:IsValid(), tolua.type(BLOCK.DataBuff)",
         "8,1,1,SPBYTE", nullptr},
        {"data buffer is the member", "return BLOCK.DataBuff == BLOCK.DataBuff, BLOCK.DataBuff == OTHER.DataBuff",
         "true,false", nullptr},
        {"empty block", "BLOCK.DataSize = 0 return BLOCK:IsValid(), BLOCK.DataSize", "0,0", nullptr},
        {"nil buffer", "BLOCK.DataBuff = nil", nullptr, "invalid type in variable assignment."},
        {"number buffer", "BLOCK.DataBuff = 5", nullptr, "invalid type in variable assignment."},
        {"other type", "BLOCK.DataBuff = OTHER", nullptr, "invalid type in variable assignment."},
        {"copied pointer", "BLOCK.DataBuff = OTHER.DataBuff BLOCK.DataSize = OTHER.DataSize BLOCK.Type = 0", "",
         nullptr},
    });
    // The assignment copied the pointer and not the bytes, so both blocks now refer to otherBytes.
    EXPECT_EQ(otherBytes, block.m_pData);
    EXPECT_EQ(4u, block.m_Size);
    EXPECT_EQ(0, block.m_Kind);

    // The partner slot frees only its own buffer: a pointer a script copied into it stays alive.
    SPlayerCombat combat;
    // A zeroed record of 80 bytes; the script reads this size back from the slot before it
    // overwrites the slot's fields.
    std::vector<uint8_t> record(80, 0);
    ASSERT_EQ(0, combat.AddPartner(record.data(), static_cast<int32_t>(record.size())));
    // The slot is handed out as const, but the script has to write to it, so the const is cast
    // away for this test.
    SetGlobal("PARTNER", const_cast<SCombatUnitBinaryData*>(combat.GetPartner(0)), "SCombatUnitBinaryData");
    znvtest::LuaCheckCases(m_L, {
        {"partner slot", "local n = PARTNER.DataSize PARTNER.DataBuff = OTHER.DataBuff PARTNER.DataSize = 4\n"
                         "return n, PARTNER:IsValid()",
         "80,1", nullptr},
    });
    // The slot's pointer now refers to a local array. Removal must release the slot's own buffer
    // and leave that array alone, as freeing stack memory would corrupt the heap.
    combat.RmvPartner(0);
    EXPECT_EQ(nullptr, combat.GetPartner(0));
    // Reads the array after the removal to show that it can still be used and was not overwritten.
    EXPECT_EQ(0, otherBytes[0]);
}

TEST_F(SkillBindingsTest, BadInput)
{
    // A null result with an error text means that the snippet must fail with that message. 'x'
    // can't be converted to a number, while '1' can, as usual in Lua. For an overloaded method the
    // last registration tries its own arguments and then passes the call to the earlier one, whose
    // error is what the script sees. The absent constructors and destructor read as nil, so
    // scripts can neither create nor delete these objects through them.
    znvtest::LuaCheckCases(m_L, {
        {"text for a number", "SkillMgr:GetDescSkill('x')", nullptr, "error in function 'GetDescSkill'."},
        {"nil self", "SSkill.GetLevel(nil)", nullptr, "invalid 'self' in function 'GetLevel'"},
        {"nil self of a native", "SSkill.GetName(nil)", nullptr, "invalid 'self' in function 'GetName'"},
        {"wrong self", "SSkill.GetLevel(SkillMgr)", nullptr, "error in function 'GetLevel'."},
        {"static call of a method", "SSkillMgr:GetDescSkill(1)", nullptr, "error in function 'GetDescSkill'."},
        {"extra argument", "SkillMgr:GetDescSkill(1):GetDamageVal(0, 1)", nullptr,
         "error in function 'GetDamageVal'."},
        {"twice registered falls back to the first", "SkillMgr:GetDescSkill(1):CalcCurDamageVal('x')", nullptr,
         "error in function 'CalcCurDamageVal'."},
        {"numbers as texts", "return SkillMgr:GetDescSkill('1'):GetSkillId()", "1", nullptr},
        {"not creatable", "return SSkill.new, SDamagePreData.new_local, SSkillMgr.delete", "nil,nil,nil", nullptr},
    });
}

}  // namespace
