// The combat package on the "Client" state of a started world: a manager whose fights' maps the
// program's combat world makes, its random numbers, queries, set-up defaults and refusals, its units, and a
// fight built, run and finished from a script.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/world/logic_modules.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/started_world.h"

namespace {

// Drives the Lua combat bindings from C++ by publishing objects as Lua globals, running tables of
// short scripts and comparing their joined results or error texts. The fixture owns one manager,
// initialised on the role's map and seen by scripts as MGR; a case calls BeginGen when it needs a
// fight's map. Scripts in a test share the Lua globals, so a unit or arranger stored by one row is
// used by later rows and the order of rows matters. The C++ side then inspects the same manager
// and arrangers directly to confirm what the scripts changed. The last test takes a fight from
// set-up to its result.
constexpr int32_t kPartnerTemplate = 471;

// A player combat data record of the fixed size: profession 0, level 1, the name at byte 71.
std::vector<uint8_t> PartnerRecord(const char* name)
{
    // The zero fill supplies the fields not set here as well as the terminator of the name, since
    // the copy below takes strlen bytes without it. The name must therefore be shorter than the
    // space left after byte 71.
    std::vector<uint8_t> record(COMBAT_UNIT_DATA_FIXED, 0);
    record[5] = 1;
    std::memcpy(&record[71], name, std::strlen(name));
    return record;
}

// The combat package on the "Client" state of a started world: a manager whose parent is the
// role's map, each fight's map made by the program's combat world from the glade's template (the
// meadow's template is one of those that make every fighter on its maps a player's).
class CombatBindingsTest : public znvtest::StartedFightTest {
protected:
    // The partner templates keep an AI type of their own.
    void WriteData() override
    {
        // AI type 7 differs from the reset value 0, so SetUpDefaults can tell whether
        // RefPlayerCombatData reset a partner's AI or kept the template's.
        for (int32_t t = kPartnerTemplate; t <= kPartnerTemplate + 2; ++t)
            ASSERT_NO_FATAL_FAILURE(m_World.SetTemplateCells(t, {{NPCTA_TYPE, "1"}, {NPCTA_AITYPE, "7"}}));
    }
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone, so the failure is
        // checked again before the script environment is used.
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Env = SGetClientScriptEnv();
        m_L = m_Env->GetLuaState();
        // The cases keep their values in globals of their own.
        ASSERT_TRUE(m_Env->DoString("Zenvor.GlobalModiMode(1)"));
        // The manager is initialised with the index of the role's map as its parent, while
        // m_Template, the glade's, is what the cases pass to BeginGen. The parent and the fight's
        // map thus come from separate choices.
        ICombatWorld& world = SGetCombatWorld();
        m_Template = znvtest::kGladeMapTemplate;
        m_Mgr.Init(world.GetClientMapIndex());
        SetGlobal("MGR", &m_Mgr, "SCombatMgr");
        // The template number goes into Lua as a plain global because the script-built fight calls
        // BeginGen itself and has no access to the fixture's member.
        ASSERT_TRUE(m_Env->DoString(("FIGHTMAP = " + std::to_string(m_Template)).c_str()));
    }
    void TearDown() override
    {
        // m_Mgr is a member and is destroyed after TearDown, so it has to let go of its fight
        // here, before the base fixture's TearDown runs.
        m_Mgr.Reset();
        znvtest::StartedFightTest::TearDown();
    }
    void SetGlobal(const char* name, void* object, const char* type)
    {
        // Lua receives a bare pointer without ownership: the object must stay alive on the C++
        // side for as long as a script may use the global. The type must be the name the bindings
        // registered, as their argument checks go by it. lua_setglobal pops the pushed value,
        // leaving the stack as it was.
        tolua_pushusertype(m_L, object, type);
        lua_setglobal(m_L, name);
    }
    // A monster of template 3 ready to become a unit.
    static SNpc* Make() { return Wolf(); }

    IScriptEnv* m_Env = nullptr;
    lua_State* m_L = nullptr;
    int32_t m_Template = -1;
    SCombatMgr m_Mgr;
};

TEST_F(CombatBindingsTest, RandomNumbersOfTheManagerAndTheUnit)
{
    // The rows on the unit's random numbers call RefUnit, so the fight is generated before the
    // table runs.
    ASSERT_EQ(1, m_Mgr.BeginGen(m_Template));
    SNpc* npc = Make();
    ASSERT_NE(npc, nullptr);
    SetGlobal("NPC", npc, "SNpc");
    // A row holds its name, the script, the expected results joined by commas, and the expected
    // error text or null. The value 41 for seed 1 and bound 32768 is the common yardstick for the
    // manager's, the unit's and later the client's draws. Bound -10 must stay within -9 to 0, and
    // the 300 draws must include a negative one, so an answer of constant 0 would fail. U is
    // created in the unit seed row and reused by the next.
    znvtest::LuaCheckCases(m_L, {
        {"seed 1 draws 41", "MGR:SetCombatRandSeed(1) return MGR:CombatRand(32768)", "41", nullptr},
        {"seed read back", "MGR:SetCombatRandSeed(-7) return MGR:GetCombatRandSeed()", "-7", nullptr},
        {"bound 0 keeps the seed", "MGR:SetCombatRandSeed(5) return MGR:CombatRand(0), MGR:GetCombatRandSeed()",
         "0,5", nullptr},
        {"negative bound",
         "local lo, hi = 0, -9 for i = 1, 300 do local r = MGR:CombatRand(-10)\n"
         "  if r < lo then lo = r end if r > hi then hi = r end end return lo >= -9, hi <= 0, lo < 0",
         "true,true,true", nullptr},
        {"percent", "MGR:SetCombatRandSeed(1) return MGR:CombatRandP(100), MGR:CombatRandP(0)", "1,0", nullptr},
        {"client percent bounds", "return MGR:ClientCombatRandP(0), MGR:ClientCombatRandP(101)", "0,1", nullptr},
        {"unit seed", "U = MGR:RefUnit(1, NPC, SLogicVector(100, 100, 0), 0) U:ResetSeed(1) return U:CombatRand(32768)",
         "41", nullptr},
        {"unit percent", "U:ResetSeed(1) return U:CombatRandP(0), U:CombatRand(0)", "0,0", nullptr},
    });
    // Both client draws advance the client seed.
    m_Mgr.SetCombatRandSeed(3);
    // Percent 0 answers 0 whatever is drawn, but still uses up a draw. That differs from a bound
    // of 0, which leaves the seed alone.
    znvtest::LuaCheckCases(m_L, {{"client zero", "return MGR:ClientCombatRandP(0)", "0", nullptr}});
    // SetCombatRandSeed also sets the client seed, so the client seed started at 3 and any other
    // value here shows the draw moved it.
    const int32_t once = m_Mgr.GetClientSeed();
    EXPECT_NE(3, once);
    znvtest::LuaCheckCases(m_L, {{"client all", "return MGR:ClientCombatRandP(101)", "1", nullptr}});
    EXPECT_NE(once, m_Mgr.GetClientSeed());
    // The fight's own seed is still 3 after two client draws: the two sequences are separate, so
    // client-side draws do not shift the fight's results.
    EXPECT_EQ(3, m_Mgr.GetCombatRandSeed());
    // A client draw with bound 0 answers 0 and leaves the client seed where it stands; seed 1
    // then draws as the fight's generator does.
    m_Mgr.SetCombatRandSeed(1);
    // The two draws with bound 0 must come first: the 41 in the next row appears only if they left
    // seed 1 untouched. The last two rows expect raised errors, so their result is null.
    znvtest::LuaCheckCases(m_L, {{"client bound 0", "return MGR:ClientCombatRand(0), MGR:ClientCombatRand(0)", "0,0",
                                  nullptr},
                                 {"client draw after it", "return MGR:ClientCombatRand(32768)", "41", nullptr},
                                 {"client wrong bound", "return MGR:ClientCombatRand('x')", nullptr,
                                  "error in function 'ClientCombatRand'."},
                                 {"client nil self", "return SCombatMgr.ClientCombatRand(nil, 5)", nullptr,
                                  "invalid 'self' in function 'ClientCombatRand'"}});
}

TEST_F(CombatBindingsTest, ManagerWithoutACombat)
{
    // Only Init has run, so there is no fight's map, and look-ups have to answer with nil, an
    // empty text or 0 instead of raising. The expected "nil,,0,nil" has the empty unit name
    // between its two adjoining commas. Arranger indices run from 0 to 2; index 3 gives nil.
    znvtest::LuaCheckCases(m_L, {
        {"types", "return tolua.type(MGR), tolua.type(MGR:GetRwd()), tolua.type(MGR:GetSelUtility())",
         "SCombatMgr,SDefPlayerRwder,SCombatSeled", nullptr},
        {"no combat", "return MGR:IsNull(), MGR:IsFinished(), MGR:IsSinglePVE(), MGR:IsCooperate(), MGR:IsPlaying()",
         "1,1,0,0,0", nullptr},
        {"look-ups of side 3",
         "return MGR:GetCombatUnit(3, 0), MGR:GetCombatUnitName(3, 0), MGR:GetCombatUnitType(3, 0),\n"
         "  MGR:GetCombatUnitNpc(3, 0)",
         "nil,,0,nil", nullptr},
        {"walks", "return MGR:RestartIter(0), MGR:NextIter(), MGR:RestartIter(1)", "nil,nil,nil", nullptr},
        {"empty routines", "MGR:Dump() MGR:Dump(7) MGR:DumpQueue() return MGR:EndGen()", "1", nullptr},
        {"arrangers",
         "local a, b, c = MGR:GetUtilArranger(0), MGR:GetUtilArranger(1), MGR:GetUtilArranger(2)\n"
         "return MGR:GetUtilArranger(1) == b, a == b, b == c, a == c, tolua.type(b), MGR:GetUtilArranger(3)",
         "true,false,false,false,SCombatArranger,nil", nullptr},
        {"stored settings",
         "MGR:ResetEndUIScrips('end()') MGR:SetQueueStyle(1) MGR:ResetSelfSide(2) MGR:ResetSyncType(3)\n"
         "return MGR:GetUIEndScripts(), MGR:GetQueueStyle(), MGR:GetSelfSide(), MGR:GetSyncType(), MGR:IsJurger()",
         "end(),1,2,3,0", nullptr},
        {"statics on the class table",
         "return SCombatMgr:IsCombatPlayerType(nil), SCombatMgr:IsCombatPlayerSameType(nil), MGR:IsRobotAI(nil)",
         "0,0,0", nullptr},
        {"nil units", "MGR:QueueToEnd(nil) MGR:RegTriggering(nil) return MGR:IsRef(nil, nil), MGR:GetCurTriggering()",
         "0,nil", nullptr},
    });
    // A finished combat counts as finished while it holds its map.
    ASSERT_EQ(1, m_Mgr.BeginGen(m_Template));
    // IsFinished answers 1 in two situations: without a combat, as above, and in the finished
    // state. A generated fight is neither, hence 0 for both queries.
    znvtest::LuaCheckCases(m_L, {{"generated", "return MGR:IsNull(), MGR:IsFinished()", "0,0", nullptr}});
    // Setting the state directly avoids running a fight. The map is still held, so IsNull must
    // stay 0 while IsFinished turns to 1.
    m_Mgr.SetState(SCombatMgr::STATE_FINISHED);
    znvtest::LuaCheckCases(m_L, {{"finished", "return MGR:IsNull(), MGR:IsFinished()", "0,1", nullptr}});
}

TEST_F(CombatBindingsTest, SetUpDefaults)
{
    ASSERT_EQ(1, m_Mgr.BeginGen(m_Template));
    SCombatArranger* a = m_Mgr.GetUtilArranger(0);
    ASSERT_NE(a, nullptr);
    // The optional arguments of RefNpc are the level and then the row. Left out they become 1 and
    // 0, and the slot is -1 in the arranger's element; the second row gives level 4 and row 2. A
    // remains set for the RefOneNpc row further down.
    znvtest::LuaCheckCases(m_L, {
        {"RefNpc defaults", "A = MGR:GetUtilArranger(0) MGR:RefNpc(A, 3)", "", nullptr},
        {"RefNpc given", "MGR:RefNpc(A, 3, 4, 2)", "", nullptr},
    });
    ASSERT_EQ(2u, a->m_Elems.size());
    EXPECT_EQ(1, a->m_Elems[0].m_pNpc->GetLevel());
    EXPECT_EQ(0, a->m_Elems[0].m_Row);
    EXPECT_EQ(-1, a->m_Elems[0].m_MatrixPos);
    EXPECT_EQ(4, a->m_Elems[1].m_pNpc->GetLevel());
    EXPECT_EQ(2, a->m_Elems[1].m_Row);

    SNpc* npc = Make();
    SNpc* other = Make();
    ASSERT_TRUE(npc && other);
    SetGlobal("NPC", npc, "SNpc");
    SetGlobal("OTHER", other, "SNpc");
    // The fifth argument of RefUnit is the slot, -1 when omitted. Side 3 and a nil character both
    // yield nil. The RefOneNpc row adds NPC to the two elements already in A, and its nil call
    // adds nothing, which gives the count of 3 checked below.
    znvtest::LuaCheckCases(m_L, {
        {"RefUnit slot default", "U = MGR:RefUnit(1, NPC, SLogicVector(100, 100, 0), 0) return U:GetMatrixPos()", "-1",
         nullptr},
        {"RefUnit slot given", "return MGR:RefUnit(2, OTHER, SLogicVector(300, 100, 0), 0, 5):GetMatrixPos()", "5",
         nullptr},
        {"RefUnit refusals", "return MGR:RefUnit(3, NPC, SLogicVector(0, 0, 0), 0), MGR:RefUnit(1, nil, SLogicVector(), 0)",
         "nil,nil", nullptr},
        {"RefOneNpc adds the character unchanged", "MGR:RefOneNpc(NPC, 1, A) MGR:RefOneNpc(nil, 1, A)", "", nullptr},
    });
    ASSERT_EQ(3u, a->m_Elems.size());
    // Comparing pointers shows that the arranger holds the very character passed in, not a copy.
    EXPECT_EQ(npc, a->m_Elems[2].m_pNpc);
    EXPECT_EQ(1, a->m_Elems[2].m_Row);

    // RefPlayerCombatData: as a partner (templates from 471), with its character, AI reset.
    std::vector<uint8_t> bytes = PartnerRecord("Partner");
    SCombatUnitBinaryData block;
    // The block points into the vector, so bytes must neither be resized nor go out of scope while
    // scripts still read BLOCK.
    block.m_pData = bytes.data();
    block.m_Size = static_cast<uint32_t>(bytes.size());
    SetGlobal("BLOCK", &block, "SCombatUnitBinaryData");
    znvtest::LuaCheckCases(m_L, {
        {"RefPlayerCombatData defaults", "B = MGR:GetUtilArranger(1) return MGR:RefPlayerCombatData(BLOCK.DataBuff, 245, B)",
         "1", nullptr},
    });
    SCombatArranger* b = m_Mgr.GetUtilArranger(1);
    ASSERT_EQ(1u, b->m_Elems.size());
    SNpc* partner = b->m_Elems[0].m_pNpc;
    EXPECT_EQ(kPartnerTemplate, partner->GetTemplateId());
    EXPECT_STREQ("Partner", partner->GetName());
    // The template says 7, so 0 proves that the default call reset the AI.
    EXPECT_EQ(0u, partner->GetAI().GetAIType());
    // The arguments after the arranger are the row, whether to make the character, and whether to
    // keep the AI. The call without a character still returns 1 but adds no element, so the count
    // below is 2, not 3.
    znvtest::LuaCheckCases(m_L, {
        {"RefPlayerCombatData keeps the AI", "return MGR:RefPlayerCombatData(BLOCK.DataBuff, 245, B, 0, 1, 1)", "1",
         nullptr},
        {"RefPlayerCombatData without character", "return MGR:RefPlayerCombatData(BLOCK.DataBuff, 245, B, 0, 0)", "1",
         nullptr},
    });
    ASSERT_EQ(2u, b->m_Elems.size());
    EXPECT_EQ(7u, b->m_Elems[1].m_pNpc->GetAI().GetAIType());
}

TEST_F(CombatBindingsTest, CombatDataReadsNoMoreThanTheBlock)
{
    // The buffer holds a whole record but the block says 100 bytes: the record is refused as short.
    std::vector<uint8_t> bytes = PartnerRecord("Partner");
    SCombatUnitBinaryData block;
    block.m_pData = bytes.data();
    // 100 bytes reach past the start of the name at byte 71 but fall short of the fixed record
    // size. All three blocks are set up without BeginGen, as filling an arranger from a record
    // needs no fight's map.
    block.m_Size = 100;
    SetGlobal("BLOCK", &block, "SCombatUnitBinaryData");
    SCombatUnitBinaryData whole;
    whole.m_pData = bytes.data();
    whole.m_Size = static_cast<uint32_t>(bytes.size());
    SetGlobal("WHOLE", &whole, "SCombatUnitBinaryData");
    SCombatUnitBinaryData empty;
    SetGlobal("EMPTY", &empty, "SCombatUnitBinaryData");
    // Apart from the nil pointer, which returns 0, the refused calls here return 1 just as a
    // successful one does. The return value therefore cannot tell whether a fighter was added, and
    // the test looks at the arranger's elements instead.
    znvtest::LuaCheckCases(m_L, {
        {"length past the block", "B = MGR:GetUtilArranger(1) return MGR:RefPlayerCombatData(BLOCK.DataBuff, 1e6, B)",
         "1", nullptr},
        {"negative length", "return MGR:RefPlayerCombatData(WHOLE.DataBuff, -1, B)", "1", nullptr},
        {"empty block", "return MGR:RefPlayerCombatData(EMPTY.DataBuff, 245, B)", "1", nullptr},
        {"no block at that address", "return MGR:RefPlayerCombatData(tolua.cast(MGR, 'SPBYTE'), 245, B)", "1", nullptr},
        {"nil", "return MGR:RefPlayerCombatData(nil, 245, B)", "0", nullptr},
    });
    EXPECT_TRUE(m_Mgr.GetUtilArranger(1)->m_Elems.empty());
    // A pointer copied from the short block into the whole one reads no more than the short one.
    znvtest::LuaCheckCases(m_L, {
        {"copied pointer", "WHOLE.DataBuff = BLOCK.DataBuff return MGR:RefPlayerCombatData(WHOLE.DataBuff, 245, B)", "1",
         nullptr},
    });
    EXPECT_TRUE(m_Mgr.GetUtilArranger(1)->m_Elems.empty());
    // Raising the size on the C++ side is enough for the same BLOCK global to be accepted. The
    // requested length of 1e6 is cut down to the block's size, so an overlong request still yields
    // exactly one fighter.
    block.m_Size = static_cast<uint32_t>(bytes.size());
    znvtest::LuaCheckCases(m_L, {{"whole record", "return MGR:RefPlayerCombatData(BLOCK.DataBuff, 1e6, B)", "1", nullptr}});
    EXPECT_EQ(1u, m_Mgr.GetUtilArranger(1)->m_Elems.size());
}

TEST_F(CombatBindingsTest, BadInputRaisesOrRefuses)
{
    ASSERT_EQ(1, m_Mgr.BeginGen(m_Template));
    SNpc* npc = Make();
    ASSERT_NE(npc, nullptr);
    SetGlobal("NPC", npc, "SNpc");
    ASSERT_TRUE(m_Env->DoString("A = MGR:GetUtilArranger(0) U = MGR:RefUnit(1, NPC, SLogicVector(100, 100, 0), 0)\n"
                                "SKILLS = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}"));
    // The count of 25 includes the manager as self, one fewer than the smallest accepted call
    // below. EnableLog belongs to the class table, so calling it through an instance raises. Init
    // with an unknown character id returns 0 and leaves the unit's id at 1.
    znvtest::LuaCheckCases(m_L, {
        {"RefSpeNpc with 25 arguments",
         "MGR:RefSpeNpc(A, 3, 1, 'x', 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0)", nullptr,
         "error in function 'RefSpeNpc'."},
        {"RefNpc with a text", "MGR:RefNpc('a')", nullptr, "error in function 'RefNpc'."},
        {"RefOneNpc with a number", "MGR:RefOneNpc(1, 0, A)", nullptr, "error in function 'RefOneNpc'."},
        {"EnableLog on a manager", "MGR:EnableLog(1)", nullptr, "error in function 'EnableLog'."},
        {"Init with five arguments", "U:Init(1, 1, 0, MGR, 5)", nullptr, "error in function 'Init'."},
        {"Arrange without a centre", "MGR:Arrange(A, nil, 0, 1)", nullptr, "error in function 'Arrange'."},
        {"nil manager", "return SCombatMgr.IsNull(nil)", nullptr, "invalid 'self' in function 'IsNull'"},
        {"nil unit", "return SCombatUnit.GetCurLife(nil)", nullptr, "invalid 'self' in function 'GetCurLife'"},
        {"Init of no character", "return U:Init(-1, 1, 0, MGR, 5, 0), U:Init(1000000, 1, 0, MGR, 5, 0), U:GetUnitId()",
         "0,0,1", nullptr},
        {"IsRefTo nil", "return U:IsRefTo(nil)", "0", nullptr},
        {"EnableLog on the class", "SCombatMgr:EnableLog(1) SCombatMgr:EnableLog(0)", "", nullptr},
    });
    // The log switch is shared by all managers, so the row above turns it off again; left on, it
    // would carry over into later tests.
    EXPECT_FALSE(SCombatMgr::IsLogEnabled());

    // 26 arguments: no build script, row 0.
    const size_t before = m_Mgr.GetUtilArranger(0)->m_Elems.size();
    // Argument 27, counting self, is a build script and argument 28 the row. While the script
    // runs, the global CurBuildingNpc names the character being built; it must be nil again once
    // the call returns.
    znvtest::LuaCheckCases(m_L, {
        {"RefSpeNpc with 26 arguments",
         "MGR:RefSpeNpc(A, 3, 2, 'Named', 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)", "",
         nullptr},
        {"RefSpeNpc with a build script",
         "MGR:RefSpeNpc(A, 3, 2, '', 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,\n"
         "  'CurBuildingNpc:GetMap()', 1)\n"
         "return CurBuildingNpc",
         "nil", nullptr},
    });
    SCombatArranger* a = m_Mgr.GetUtilArranger(0);
    ASSERT_EQ(before + 2, a->m_Elems.size());
    EXPECT_STREQ("Named", a->m_Elems[before].m_pNpc->GetName());
    EXPECT_EQ(2, a->m_Elems[before].m_pNpc->GetLevel());
    EXPECT_EQ(0, a->m_Elems[before].m_Row);
    EXPECT_EQ(1, a->m_Elems[before + 1].m_Row);
}

TEST_F(CombatBindingsTest, UnitsAndTheirCharacters)
{
    ASSERT_EQ(1, m_Mgr.BeginGen(m_Template));
    SNpc* a = Make();
    SNpc* b = Make();
    ASSERT_TRUE(a && b);
    SetGlobal("NA", a, "SNpc");
    SetGlobal("NB", b, "SNpc");
    // Rows run from living units to a detached one, and U1:Unit() cannot move up without breaking
    // the rows that need its character. GetCombatUnit looks up by side and slot, FindUnit by unit
    // id. Both fighters are called Wolf, and SearchSide answers side 1. Once detached, the unit
    // object stays usable but counts as dead with 0 life, and triggering it starts no action.
    znvtest::LuaCheckCases(m_L, {
        {"units", "U1 = MGR:RefUnit(1, NA, SLogicVector(100, 200, 0), 16384, 0) U2 = MGR:RefUnit(2, NB, SLogicVector(900, 200, 0), 0, 0)\n"
                  "return tolua.type(U1), U1:GetMgr() == MGR, U1:GetSide(), U2:GetSide(), U1:GetUnitId(), U2:GetUnitId()",
         "SCombatUnit,true,1,2,1,2", nullptr},
        {"look-ups", "return MGR:GetCombatUnit(1, 0) == U1, MGR:FindUnit(2) == U2, MGR:GetCombatUnitName(2, 0),\n"
                     "  MGR:SearchSide('Wolf'), MGR:GetCombatUnitNpc(1, 0) == NA, MGR:FindByID(99999)",
         "true,true,Wolf,1,true,nil", nullptr},
        {"walk", "return MGR:RestartIter(1) == U1, MGR:NextIter(), MGR:RestartIter(2) == U2", "true,nil,true", nullptr},
        {"own place", "local p = U1:GetOrgPos() return tolua.type(p), p.x, p.y, U1:GetOrgDir(), U1:GetOrgPos() == p",
         "SLogicVector,100,200,16384,true", nullptr},
        {"twice registered", "U1:SetArrangePos(2) return U1:GetArrangePos(), U1:GetNpcType(), U1:GetNpc() == NA", "2,2,true",
         nullptr},
        {"counts of the other side", "return U1:CalcCnt(1), U1:CalcCnt(7), U1:CalcCnt(2)", "1,1,1", nullptr},
        {"alive", "return U1:IsDead(), U1:GetCurLife() > 0, U1:IsCombatDead(), U1:IsActing()", "0,true,0,0", nullptr},
        {"no strategy", "U1:ChgStrategy(0) return U1:IsStrategyWaiting(), U1:IsStrategyBusing()", "0,0", nullptr},
        {"detached", "U1:Unit() return U1:GetNpc(), U1:IsDead(), U1:GetCurLife(), U1:IsAlmostDead(), U1:IsCombatDead()",
         "nil,1,0,1,1", nullptr},
        {"trigger without character", "U1:Trigger() U1:Trigger() return U1:IsActing(), U1:IsActDoing()", "0,0", nullptr},
    });
    // A walk does not outlive the combat it walked.
    znvtest::LuaCheckCases(m_L, {
        {"walk across Unload", "local first = MGR:RestartIter(2) MGR:Unload() return first == U2, MGR:NextIter(), MGR:IsNull()",
         "true,nil,1", nullptr},
    });
}

TEST_F(CombatBindingsTest, ScriptBuiltFightRunsToItsResult)
{
    // EVENTS records callbacks in order of arrival. SeenMgr runs during set-up and fills entry 1,
    // so the fight's result has to become entry 2.
    ASSERT_TRUE(m_Env->DoString(
        "EVENTS = {}\n"
        "OnSkillEvent = { OnCombatResult = function(r) EVENTS[#EVENTS + 1] = 'result ' .. r end }\n"
        "function SeenMgr(m) EVENTS[#EVENTS + 1] = tolua.type(m) end\n"));
    // RefNpc leaves the slot at -1 and the row at 0, which is why GetCombatUnit(1, -1) finds the
    // first fighter and its arrange position is 0. The result stays -1 until the fight is decided.
    // CurCombatMgr exists just while DoScripts runs a script and must be cleared even when that
    // script fails, with the fight still playing.
    znvtest::LuaCheckCases(m_L, {
        {"build",
         "assert(MGR:BeginGen(FIGHTMAP) == 1)\n"
         "local a, b = MGR:GetUtilArranger(0), MGR:GetUtilArranger(1)\n"
         "a:Clear() b:Clear()\n"
         "MGR:RefNpc(a, 3) MGR:RefNpc(b, 3)\n"
         "MGR:Arrange(a, SLogicVector(0, 0, 0), 0, 1) MGR:Arrange(b, SLogicVector(0, 600, 0), 32768, 2)\n"
         "MGR:SetCombatRandSeed(11)\n"
         "MGR:Play() MGR:TriggerPlay()\n"
         "return MGR:IsPlaying(), MGR:GetQueueCnt(), MGR:GetResult(), MGR:GetCombatUnit(1, -1):GetArrangePos()",
         "1,2,-1,0", nullptr},
        {"scripts see the manager", "MGR:DoScripts('SeenMgr(CurCombatMgr)') return CurCombatMgr, EVENTS[1]",
         "nil,SCombatMgr", nullptr},
        {"empty script", "MGR:DoScripts('') return CurCombatMgr", "nil", nullptr},
        {"failing script", "MGR:DoScripts(\"error('x')\") return CurCombatMgr, MGR:IsPlaying()", "nil,1", nullptr},
    });
    // The map ticks the manager; the script steps it.
    int ticks = 0;
    std::string finished;
    // The bound keeps a stuck fight from hanging the test: 20000 passes of 50 ms are 1000 seconds
    // of test time. The finished check comes before the clock moves, so no further update follows
    // the end.
    for (; ticks < 20000; ++ticks) {
        ASSERT_TRUE(znvtest::LuaRun(m_L, "MGR:Step() return MGR:IsFinished()", &finished));
        if (finished == "1")
            break;
        // Time is advanced by hand before Update, so the manager sees 50 ms pass on each tick
        // regardless of how fast the test runs.
        SAdvanceTestMilliSecondes(50);
        m_Mgr.Update();
    }
    ASSERT_EQ("1", finished) << "after " << ticks << " ticks";
    // Side 1 or side 2 may win, so the row compares the reported result with GetResult instead of
    // fixing a winner. A total of 2 events shows that OnCombatResult was called once.
    znvtest::LuaCheckCases(m_L, {
        {"result", "local r = MGR:GetResult() return r == 1 or r == 2, EVENTS[2] == 'result ' .. r, #EVENTS", "true,true,2",
         nullptr},
        {"steps counted", "return MGR:GetCurStep() > 0", "true", nullptr},
    });
}

}  // namespace
