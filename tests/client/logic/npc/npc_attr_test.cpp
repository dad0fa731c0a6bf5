// Character attributes: life and its refusal inside a combat calculation, the compound edits and
// their clamp, levels, numeric values, the common values file and the combat value.
#include <gtest/gtest.h>

#include "base/output.h"
#include "client/core/client_log.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/table_text.h"

namespace {

using npctest::NpcFixture;

// One NpcCommonVar file: relax interval 1999, gravity 300, combat divisors 0..10 of 100 except
// ignore-defence and damage-decrease (0: count as 100).
std::string CommonVars(int32_t relax)
{
    // The relax interval is the one value a test chooses. Times are given in milliseconds and
    // turned into frames when the file is loaded.
    std::string s = "[NpcCommonVar]\r\nnpc_relax_interval=" + std::to_string(relax) + "\r\nnpc_defg_normal=300\r\n";
    s += "npc_hurtaway_landkeep_frame=125\r\n";
    // A divisor of 50 doubles an attribute's share in the combat value, while the two zeros
    // exercise the replacement by 100. Different results show which divisor was used.
    for (int i = 0; i <= 10; ++i)
        s += "npc_attr_combat_val_" + std::to_string(i) + "=" + (i == 7 || i == 8 ? "0" : "50") + "\r\n";
    return s;
}

// Fixture that sends the client log into m_Log and switches the debug output on, since the refusal
// lines of guarded edits are part of what is tested. Configurations loaded directly are kept in
// m_Cfgs until the destructor.
class NpcAttrTest : public NpcFixture {
protected:
    void SetUp() override
    {
        NpcFixture::SetUp();
        SSetClientLog(&m_Log);
        SSetNpcDebugOut(true);
    }
    void TearDown() override
    {
        // Both settings are global and m_Log is a member, so the log is detached before the
        // fixture goes away.
        SSetNpcDebugOut(false);
        SSetClientLog(nullptr);
        NpcFixture::TearDown();
    }
    SNpc* Wolf() { return SGetLiveNpc(Spawn()); }
    // Returns all that was logged so far without the zero characters, so it compares with plain
    // literals. It does not empty the log: a later call repeats the earlier lines.
    std::string Log()
    {
        std::string out;
        for (char c : m_Log.GetString())
            if (c)
                out += c;
        return out;
    }
    // Loads the common values file through its own creator.
    const SIniConfigHelper* LoadCommonVars(int32_t relax)
    {
        // Each call writes the same file again. Configurations loaded before keep their values,
        // and the newest one is m_Cfgs.back().
        const std::string path = m_Dir / "npccfg.ini";
        znvtest::WriteFile(path, CommonVars(relax));
        m_CfgCreator.SetFilePath(path.c_str());
        auto* cfg = dynamic_cast<SIniConfigHelper*>(m_CfgCreator.CreateCfg());
        if (!cfg)
            return nullptr;
        cfg->Preload();
        const bool ok = cfg->Load(nullptr);
        // Stored before the result is checked, so a configuration that failed to load is released
        // as well.
        m_Cfgs.push_back(cfg);
        return ok ? cfg : nullptr;
    }
    void TearDownCfgs()
    {
        for (SIniConfigHelper* c : m_Cfgs)
            c->Release();
    }
    // The configurations are released in the destructor body, while m_CfgCreator and m_Cfgs still
    // exist. TearDownCfgs does not empty the list, so it must run only once.
    ~NpcAttrTest() override { TearDownCfgs(); }

    SStrOutput m_Log;
    SNpcCfgCreator m_CfgCreator;
    std::vector<SIniConfigHelper*> m_Cfgs;
};

TEST_F(NpcAttrTest, LifeFloorsAndTheNoDeathCounter)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->SetLifeUpLimit(COMPOUND_BASE, 1000);
    npc->SetLife(600);
    EXPECT_EQ(600, npc->GetLife());
    EXPECT_EQ(60, npc->GetLifePercent());
    // While the counter is not 0, life cannot fall below 1, and the precalculated life follows the
    // same floor. Setting the counter back to 0 lifts the floor.
    npc->SetNoDeathCounter(1);
    npc->SetLife(-5);
    EXPECT_EQ(1, npc->GetLife());
    EXPECT_EQ(1, npc->GetPrecalcLife());
    npc->SetNoDeathCounter(0);
    npc->SetLifePercent(50);
    EXPECT_EQ(500, npc->GetLife());
    npc->ModLifeV(-200);
    EXPECT_EQ(300, npc->GetLife());
    EXPECT_EQ(300, npc->GetPrecalcLife());
    // 300 + 5000 passes the limit and is cut to 1000.
    npc->ModLifeV(5000);
    EXPECT_EQ(1000, npc->GetLife());
    // Lowering the limit cuts the life; the combat form keeps the distance to the limit.
    npc->SetLifeUpLimit(COMPOUND_BASE, 800);
    EXPECT_EQ(800, npc->GetLife());
    npc->SetLife(700);
    // Life is 700 of 800, which is 100 below the limit. The limit rises to 1000, and life moves
    // with it to 900, still 100 below.
    npc->CombatModLifeUpLimit(COMPOUND_BASE, 200);
    EXPECT_EQ(900, npc->GetLife());
}

TEST_F(NpcAttrTest, ModLifePAtTheTopOfTheRange)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    // The limit times 100 percent is 200000000000, far outside 32 bits, and even the finished gain
    // added to the 10 present exceeds the limit. Full life shows that the sum neither wraps nor
    // passes the limit.
    npc->SetLifeUpLimit(COMPOUND_BASE, 2000000000);
    npc->SetLife(10);
    npc->ModLifeP(100);
    EXPECT_EQ(2000000000, npc->GetLife());
    EXPECT_EQ(2000000000, npc->GetPrecalcLife());
    EXPECT_EQ(0, npc->GetMana());  // the mana limit is always 0
}

TEST_F(NpcAttrTest, GuardedEditsAreRefusedInsideACombatCalculation)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->SetLifeUpLimit(COMPOUND_BASE, 1000);
    npc->SetLife(500);
    {
        SCombatCalcGuard outer;
        {
            // The inner guard ends here while the outer one still holds. The refusals below show
            // that guards nest and that only the last one to end allows edits again.
            SCombatCalcGuard inner;
        }
        npc->SetLife(500);  // unchanged: no line
        EXPECT_EQ("", Log());
        npc->SetLife(400);
        // The edit is dropped and not put off: life still reads 500, and 400 has to be set again
        // after the guard is gone.
        EXPECT_EQ(500, npc->GetLife());
        npc->ModExplode(COMPOUND_BASE, 5);
        npc->ModLifeUpLimit(COMPOUND_APPEND, 0);  // amount 0: no line
        npc->SetCompoundAttr(NPC_CA_BREAK, COMPOUND_BASE, 9);  // not guarded
    }
    // Exactly two lines: the unchanged life, the amount of 0 and the attribute edit that is not
    // guarded leave no trace.
    EXPECT_EQ("NpcDebug: Invalid SetLife\nNpcDebug: Invalid ModExplode\n", Log());
    EXPECT_EQ(0, npc->GetCompoundAttr(NPC_CA_EXPLODE, COMPOUND_BASE));
    EXPECT_EQ(9, npc->GetCompoundAttr(NPC_CA_BREAK, COMPOUND_CURRENT));
    npc->SetLife(400);
    EXPECT_EQ(400, npc->GetLife());
    // While a precalculation runs, life reads answer the precalculated life.
    npc->PreModLifeV(-100);
    EXPECT_EQ(400, npc->GetLife());
    SCombatPrecalcGuard precalc;
    EXPECT_EQ(300, npc->GetLife());
}

TEST_F(NpcAttrTest, CompoundResultsClampBelowZeroExceptExplodeResist)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    // This attribute alone may go negative with the clamp on. The same edit on NPC_CA_BREAK gives
    // a current value of 0.
    npc->ModCompoundAttr(NPC_CA_EXPLODERESIST, COMPOUND_APPEND, -50);
    EXPECT_EQ(-50, npc->GetCompoundAttr(NPC_CA_EXPLODERESIST, COMPOUND_CURRENT));
    npc->ModCompoundAttr(NPC_CA_BREAK, COMPOUND_APPEND, -50);
    EXPECT_EQ(0, npc->GetCompoundAttr(NPC_CA_BREAK, COMPOUND_CURRENT));
    // Switches the clamp off for this character, so the next attribute shows its real result of
    // -50.
    npc->SetClampAttr(false);
    npc->ModCompoundAttr(NPC_CA_BREAK_RST, COMPOUND_APPEND, -50);
    EXPECT_EQ(-50, npc->GetCompoundAttr(NPC_CA_BREAK_RST, COMPOUND_CURRENT));
    npc->ModCompoundAttr(NPC_CA_BREAK, COMPOUND_APPEND, 2147483647);
    // The clamp works on the result and not on the parts: the append part still held -50, and
    // 2147483647 - 50 = 2147483597.
    EXPECT_EQ(2147483597, npc->GetCompoundAttr(NPC_CA_BREAK, COMPOUND_APPEND));
    npc->ModCompoundAttr(NPC_CA_BREAK, COMPOUND_APPEND, 100);  // saturates
    EXPECT_EQ(2147483647, npc->GetCompoundAttr(NPC_CA_BREAK, COMPOUND_APPEND));
    EXPECT_EQ(0, npc->GetCompoundAttr(16, COMPOUND_CURRENT));
    // The display numbering differs from the attribute numbering; its entry 19 is NPC_CA_BREAK.
    EXPECT_EQ(npc->GetCompoundAttr(NPC_CA_BREAK, COMPOUND_CURRENT), npc->GetUICompoundAttr(19));
    EXPECT_TRUE(npc->IsAttrChanged());
}

TEST_F(NpcAttrTest, LevelsAreClampedAndAnnounced)
{
    ASSERT_TRUE(m_Env->DoString("OnMapEvent = { OnNpcLvUp = function(n) LOG[#LOG + 1] = 'LvUp' end }"));
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    TakeLog();
    // The request is compared with the present level before it is clamped. 0 and 300 differ from
    // the levels they meet and raise the event, while 255 on a level of 255 is silent. That gives
    // two events for three calls.
    npc->SetLevel(0);
    EXPECT_EQ(1, npc->GetLevel());
    npc->SetLevel(300);
    EXPECT_EQ(255, npc->GetLevel());
    npc->SetLevel(255);
    EXPECT_EQ("LvUp LvUp", TakeLog());
    // A step down is announced by the same event as a step up.
    npc->SetLevel(1);
    npc->SetLevel(0);  // already 1, but 0 is a different request
    EXPECT_EQ("LvUp LvUp", TakeLog());
}

TEST_F(NpcAttrTest, NumericValuesAndTheirHandling)
{
    // Both handlers are added to the table that is already there, so its other functions stay in
    // place.
    ASSERT_TRUE(m_Env->DoString("OnRepresentEvent.MinistunLStateChged = function(n) LOG[#LOG + 1] = 'Stun' end\n"
                                "OnRepresentEvent.AngerStateChg = function(n, v) LOG[#LOG + 1] = 'Anger' .. v end"));
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    TakeLog();
    npc->ClearChangeFlags();
    // Brings the flags to a known state first. The log and the change flags are then emptied
    // again, since this call may fill both.
    npc->SetBroadcastFlag(0x70, false);
    TakeLog();
    npc->ClearChangeFlags();
    npc->SetBroadcastFlag(0x10, true);
    npc->SetBroadcastFlag(0x10, true);
    npc->SetBroadcastFlag(0x200, true);
    npc->SetBroadcastFlag(0x200, false);
    // Setting 0x10 a second time changes nothing and raises no event. The anger flag reports both
    // directions along with its new value.
    EXPECT_EQ("Stun Anger1 Anger0", TakeLog());
    // Only 0x10 was set, yet all three bits of the 0x70 group are marked as changed.
    EXPECT_EQ(0x70u, npc->GetChangeFlags() & 0x70u);
    npc->SetFightState(true);
    EXPECT_TRUE(npc->IsFightState());
    // The percentage is held between 0 and 255: 300 is cut to 255, and 255 - 400 ends at 0.
    npc->SetActAccPercent(NPC_NUM_ACTSPEED, 300);
    EXPECT_EQ(255, npc->GetActSpeedPercent());
    npc->ModActAccPercent(-400);
    EXPECT_EQ(0, npc->GetActSpeedPercent());
    EXPECT_EQ(0, npc->GetActAccPercent(6));
    npc->ModValueBuffVal(2, 5);
    // The amounts add up, 5 + 5 = 10; a second call does not replace the first.
    npc->ModValueBuffVal(2, 5);
    EXPECT_EQ(10, npc->GetValueBuffVal(2));
}

// The previews work on the module's scratch characters and leave the character itself alone.
TEST_F(NpcAttrTest, PreviewsChangeOrCompareOnTheScratchCharacters)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->SetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_BASE, 1000);
    npc->SetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_BASE, 50);
    // The values come in pairs: index 2 * n is a share in thousandths and 2 * n + 1 a fixed
    // amount. 500 on a limit of 1000 adds 500, and 7 on an attack of 50 gives 57.
    SNpcAttrParam param;
    param.m_Values[2 * 2] = 500;     // life limit +50 %
    param.m_Values[2 * 8 + 1] = 7;   // physical attack +7
    param.m_Values[2 * 3 + 1] = 99;  // the pair that is not applied
    npc->PreModAttr(param);
    const SNpc* mod = npc->GetPreModResult();
    ASSERT_NE(mod, nullptr);
    // The result must be another object than npc, otherwise the check that the original still has
    // 1000 would mean nothing.
    ASSERT_NE(mod, npc);
    EXPECT_EQ(1500, mod->GetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_CURRENT));
    EXPECT_EQ(57, mod->GetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_CURRENT));
    EXPECT_EQ(1000, npc->GetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_CURRENT));

    // Compare: B lowers the attack below A's, so the difference is negative (no clamp).
    SNpcAttrParam a, b;
    // The result holds B minus A, 4 - 10 = -6. It is a bare difference: attributes named in
    // neither set read 0, not the value the character has.
    a.m_Values[2 * 8 + 1] = 10;
    b.m_Values[2 * 8 + 1] = 4;
    npc->PreCompAttr(a, b);
    const SNpc* cmp = npc->GetCompModResult();
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(-6, cmp->GetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_CURRENT));
    EXPECT_EQ(0, cmp->GetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_CURRENT));
    EXPECT_EQ(0, cmp->GetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_BASE));
    EXPECT_EQ(nullptr, npc->GetDressCompResult()) << "not a player character";
}

TEST_F(NpcAttrTest, IdentityIsTheWrappingSumOfTemplateAndAttributes)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    // Clears the values that came with the template, so the sum starts from the template id 3
    // alone.
    for (int32_t a = 0; a < NPC_CA_NUM; ++a)
        npc->SetCompoundAttr(a, COMPOUND_CURRENT, 0);
    EXPECT_EQ(3u, npc->CalcIdentify());
    npc->SetCompoundAttr(NPC_CA_BREAK_RST, COMPOUND_CURRENT, 10);
    npc->SetCompoundAttr(NPC_CA_IGNORE_RESIST, COMPOUND_CURRENT, 1000);  // not counted
    npc->SetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_CURRENT, 2147483647);
    npc->SetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_CURRENT, 2147483647);
    // The sum is 4294967307, which wraps at 32 bits to 11. Both sides are unsigned, so the wrap is
    // well defined. If the ignore-resist value counted too, the result would be 1000 higher.
    EXPECT_EQ(3u + 10u + 2u * 2147483647u, npc->CalcIdentify());
}

// The debug line: every combat attribute's result by its tag, the non-zero using skills, the
// skill and reset counts; nothing while the NPC debug output is off.
TEST_F(NpcAttrTest, DebugDumpWritesOneLineWhileTheDebugOutputIsOn)
{
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    npc->SetName("Wolf");
    // Each attribute gets 10 plus its index, so the number after a tag tells which attribute was
    // printed: HP:10 is index 0 and BR:20 is index 10.
    for (int32_t a = 0; a <= NPC_CA_BREAK_RST; ++a)
        npc->SetCompoundAttr(a, COMPOUND_CURRENT, 10 + a);
    npc->SetCompoundAttr(NPC_CA_EXPLODERESIST, COMPOUND_CURRENT, -4);
    // Fills two using-skill slots that are not neighbours. The line lists 7 and 1200 side by side,
    // which shows that the empty slots between them are left out.
    npc->GetSkillList().DoChgUsingSkill(0, 2, 7, -1);
    npc->GetSkillList().DoChgUsingSkill(4, 5, 1200, -1);
    SStrOutput out;
    SSetNpcDebugOut(false);
    npc->DebugDump(out);
    // With the debug output off the dump writes nothing at all, not even the brackets or the line
    // end.
    EXPECT_EQ("", out.GetString());
    SSetNpcDebugOut(true);
    npc->DebugDump(out);
    std::string text;
    // Zero characters are taken out before the comparison, as in Log().
    for (char c : out.GetString())
        if (c)
            text += c;
    EXPECT_EQ("[" + std::to_string(npc->GetTemplateId()) +
                  "] WolfHP:10PA:11MA:12PD:13MD:14Ep:15EpR:-4Bk:19BR:20Ig:17Dm:18S:UsingSkill:7,1200,C:0, N:0]\n",
              text);
}

TEST_F(NpcAttrTest, CommonValuesFile)
{
    const SIniConfigHelper* cfg = LoadCommonVars(1999);
    ASSERT_NE(cfg, nullptr);
    // Milliseconds are divided by 50 and the rest is dropped: 1999 gives 39 and 125 gives 2.
    EXPECT_EQ(39, cfg->GetInt(0, NPCCFG_RELAX_INTERVAL));
    EXPECT_EQ(0, cfg->GetInt(0, NPCCFG_DEFG_NORMAL));
    EXPECT_EQ(2, cfg->GetInt(0, NPCCFG_HURTAWAY_LANDKEEP_FRAME));
    ASSERT_NE(LoadCommonVars(-120), nullptr);
    // The rest is dropped towards zero for negative values too: -120 / 50 is -2.4 and becomes -2,
    // not -3.
    EXPECT_EQ(-2, m_Cfgs.back()->GetInt(0, NPCCFG_RELAX_INTERVAL));
    EXPECT_EQ(NPCCFG_KEY_COUNT, static_cast<int32_t>(m_CfgCreator.GetSections()[0].m_Keys.size()));
    // The enum values are used as positions in the key list, so a key added to one must be added
    // at the same place in the other.
    EXPECT_EQ("npc_attr_combat_val_0", m_CfgCreator.GetSections()[0].m_Keys[NPCCFG_ATTR_COMBAT_VAL].m_Name);
    EXPECT_EQ("npc_dec_dmg_rate", m_CfgCreator.GetSections()[0].m_Keys[NPCCFG_DEC_DMG_RATE].m_Name);
}

TEST_F(NpcAttrTest, CommonValuesThroughTheRegistry)
{
    const std::string path = m_Dir / "npccfg.ini";
    znvtest::WriteFile(path, CommonVars(1999));
    m_CfgCreator.SetFilePath(path.c_str());
    // Must come before LoadAll, which reads what is registered; the global getters below then find
    // the values.
    ASSERT_TRUE(m_Mgr->RegisterCfg("NpcCfg", &m_CfgCreator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    EXPECT_EQ(39, SGetNpcComVar(NPCCFG_RELAX_INTERVAL));
    // An index without a key answers -1, which differs from a stored 0.
    EXPECT_EQ(-1, SGetNpcComVar(50));
    // The file's 300 is stored as 0 frames, but the getter does not answer less than 1.
    EXPECT_EQ(1, SNpc::GetDefgNormal());
    SNpc* npc = Wolf();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(39, npc->GetRelaxInterval(0));
    // Combat value: life limit / 50 * 100 and break / 50 * 100; ignore-defence counts by 100.
    for (int a = 0; a < NPC_CA_NUM; ++a)
        npc->SetCompoundAttr(a, COMPOUND_CURRENT, 0);
    // Setting a base part works out the current value again for that attribute alone, so the ones
    // cleared above stay 0 and add nothing.
    npc->SetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_BASE, 1000);
    npc->SetCompoundAttr(NPC_CA_BREAK, COMPOUND_BASE, 25);
    npc->SetCompoundAttr(NPC_CA_IGNORE_RESIST, COMPOUND_BASE, 7);
    // 1000 * 100 / 50 = 2000, 25 * 100 / 50 = 50, and 7 * 100 / 100 = 7 with the replaced divisor.
    // Dividing 25 by 50 in whole numbers first would lose the 50.
    EXPECT_EQ(2000 + 50 + 7, npc->CalcCombatVal());
}

}  // namespace

namespace {

class NpcFigureTest : public npctest::NpcFixture {};

TEST_F(NpcFigureTest, PopupSpeedLimitsBecomeFramesAndResourcesAreFound)
{
    SNpcFigureSetCreator creator;
    // The head is made from the creator's own columns, so the text keeps matching the table when
    // columns are added.
    std::string text = znvtest::TableHead(creator.GetCols());
    auto row = [&](const char* res, int limit) {
        std::string r;
        // Every column gets a value, "0" where the test does not care, since the rows must have as
        // many fields as the head.
        for (int32_t c = 0; c < NPCFIG_COLUMN_COUNT; ++c) {
            std::string v = c == NPCFIG_RES ? res : c == NPCFIG_POPUP_SPEED_LIMIT ? std::to_string(limit) : "0";
            r += (c ? "\t" : "") + v;
        }
        text += r + "\r\n";
    };
    row("wolf", 100);
    row("bear", -1);
    row("wolf", 19);
    const std::string path = m_Dir / "npcfigures.txt";
    znvtest::WriteFile(path, text);
    creator.SetFilePath(path.c_str());
    ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    // The limit is divided by 20 and cut: 100 gives 5 and 19 gives 0. The -1 is kept as it is,
    // where a division would have turned it into 0.
    EXPECT_EQ(5, SNpcFigureQueryer(1).GetInt(NPCFIG_POPUP_SPEED_LIMIT));
    EXPECT_EQ(-1, SNpcFigureQueryer(2).GetInt(NPCFIG_POPUP_SPEED_LIMIT));
    EXPECT_EQ(0, SNpcFigureQueryer(3).GetInt(NPCFIG_POPUP_SPEED_LIMIT));
    // Ids count from 1 in row order, so 0 and 4 lie just outside the three rows.
    EXPECT_FALSE(SNpcFigureQueryer(0).IsValid());
    EXPECT_FALSE(SNpcFigureQueryer(4).IsValid());
    ASSERT_NE(SGetNpcFigureTable(), nullptr);
    // Rows 1 and 3 share this resource, and the first one is found. 0 is the answer for no match,
    // which cannot be confused with a row because ids start at 1.
    EXPECT_EQ(1, SGetNpcFigureTable()->FindByRes("wolf"));
    EXPECT_EQ(2, SGetNpcFigureTable()->FindByRes("bear"));
    EXPECT_EQ(0, SGetNpcFigureTable()->FindByRes(""));
    EXPECT_EQ(0, SGetNpcFigureTable()->FindByRes("cat"));
}

}  // namespace
