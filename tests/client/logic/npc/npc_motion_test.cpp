// Motion data: figure motion files and move lines from the fixture writer, their load rules and
// lookups, and damaged files that must be refused within their bounds.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_motion.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/support/temp_dir.h"

namespace {

using npctest::Entry;
using npctest::FigureFile;
using npctest::MotionBody;

// Each test writes its figure table and motion files into a temporary folder, loads them through a
// configuration manager and checks the motion set that comes out. SetUp makes that folder the
// working directory and writes the animation tables, so a test adds its own files first and calls
// Load after that. Load publishes the manager globally and keeps it in m_Mgr, and TearDown
// withdraws and releases it. The random damage test also feeds bytes straight to the body parser.
class MotionDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Cwd.reset(new znvtest::ScopedCwd(m_Dir.path()));
        npctest::WriteAniTables(m_Dir.path());
    }
    void TearDown() override
    {
        // The global pointer is cleared ahead of the release, so it does not outlast the reference
        // held here.
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
        // Leaves the folder while m_Dir still exists, since members are destroyed after TearDown.
        m_Cwd.reset();
    }
    // Registers and loads both configurations; the motion set or null.
    SNpcMotionSet* Load(bool withAni = true)
    {
        // This overwrites m_Mgr, so a test that loads twice must release the first manager itself.
        m_Mgr = SCreateLogicCfgMgr();
        SSetLogicCfgMgr(m_Mgr);
        if (withAni) {
            EXPECT_TRUE(m_Mgr->RegisterCfg("Anicfgs", &m_AniCreator, 0));
        }
        EXPECT_TRUE(m_Mgr->RegisterCfg("MotionCfg", &m_MotionCreator, 0));
        // On failure the manager stays in m_Mgr and is still released later.
        if (!m_Mgr->LoadAll())
            return nullptr;
        return SGetNpcMotionTable();
    }

    znvtest::TempDir m_Dir;
    std::unique_ptr<znvtest::ScopedCwd> m_Cwd;
    ILogicCfgMgr* m_Mgr = nullptr;
    // Both creators are registered by address; as members they are still alive when TearDown
    // releases the manager.
    SNpcAniCfgCreator m_AniCreator;
    SNpcMotionSetCreator m_MotionCreator;
};

TEST_F(MotionDataTest, AnimationNamesAndGroups)
{
    EXPECT_EQ(nullptr, Load());  // without npcfigures.txt
    SSetLogicCfgMgr(nullptr);
    m_Mgr->Release();
    // An empty list writes just the two header rows, and that is enough for a load to succeed.
    npctest::WriteFigures(m_Dir.path(), {});
    ASSERT_NE(Load(), nullptr);
    const SNpcAniCfgSet* ani = SGetNpcAniCfgTable();
    ASSERT_NE(ani, nullptr);
    // The fixture names actions 0 to 139, so 140 is the first unknown id; it gives an empty
    // string, not null.
    EXPECT_STREQ("act139", ani->GetActionName(139));
    EXPECT_STREQ("", ani->GetActionName(140));
    int32_t id = -1;
    EXPECT_TRUE(ani->GetActionId("act18", id));
    EXPECT_EQ(18, id);
    EXPECT_FALSE(ani->GetActionId("nope", id));
    EXPECT_FALSE(ani->GetActionId(nullptr, id));
    EXPECT_EQ(0, ani->GetActionGroup("body"));  // a duplicate keeps its first index
    EXPECT_EQ(1, ani->GetActionGroup("face"));
    EXPECT_EQ(-1, ani->GetActionGroup(""));
    // Three rows (body, face, body) make two groups, numbered from 0 by first appearance and not
    // by the id column.
    EXPECT_EQ(2, ani->GetGroupCount());
}

TEST_F(MotionDataTest, LoadFailsOnlyWithoutAnimationNames)
{
    // No wolf.sct is written, but a missing motion file does not fail a load, as the move line
    // tests show; what fails this one is the unregistered animation configuration.
    npctest::WriteFigures(m_Dir.path(), {"wolf"});
    EXPECT_EQ(nullptr, Load(false));
}

TEST_F(MotionDataTest, FigureFileFields)
{
    // Figure ids are row numbers from 1: wolf is 1, the row without a resource is 2 and bear is 3.
    npctest::WriteFigures(m_Dir.path(), {"wolf", "", "bear"});
    MotionBody run;
    run.m_Frames = 30;
    // One byte carries two fields: the high four bits give root motion 1, the low four give second
    // flag 3.
    run.m_Flags7 = 0x13;
    // A tail word packs two frames: the low half (0) is the turn frame, where 0 means none named,
    // and the high half (10) is the cancel frame.
    run.m_Tail = {static_cast<int32_t>(10u << 16)};
    run.Key(0, 300, 0, 0).Key(1, 300, 0, 0);
    MotionBody hitV1;
    // Effect values are scaled on load: 1000 becomes 50 and 4000 becomes 10, while -39 becomes -1,
    // as a division by 20 that truncates toward zero gives.
    hitV1.Hit(7, 0).Hit(3, 5, 2, 1000, 1000, 4000).Hit(1, 1, 2, -39, 0, 0).Hit(1, 1, 1, 5, 0, 0);
    MotionBody zero;
    zero.m_Frames = 0;
    MotionBody late;
    late.m_Frames = 8;
    // The entry "unknown" matches no action name, and the load carries on past it.
    npctest::WriteSct(m_Dir.path(), "wolf",
                      FigureFile(1, "body",
                                 {Entry("act2", run.Bytes(1)), Entry("act43", hitV1.Bytes(1)),
                                  Entry("act5", zero.Bytes(1)), Entry("act5", late.Bytes(1)),
                                  Entry("unknown", late.Bytes(1))}));
    MotionBody hitV2;
    hitV2.Key(0, 10, 20, 0).Key(1, 5, 5, 0).Key(2, 1, 1, 0).Hit(7, 0).Hit(0, 1);
    // The fourth word is key mode 1, which marks the motion as moving although its keys cover just
    // 16 units in x.
    hitV2.m_Ctrl.push_back({5, 2, 0, 1, 2});
    npctest::WriteSct(m_Dir.path(), "bear", FigureFile(2, "body", {Entry("act44", hitV2.Bytes(2))}));
    SNpcMotionSet* set = Load();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(3, set->GetFigureCount());

    const SNpcMotion* m = set->GetMotion(1, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(1, m->m_StartCollisionMode);
    EXPECT_EQ(30, m->m_FrameCount);
    EXPECT_EQ(1, m->m_RootMotion);
    EXPECT_EQ(3, m->m_SecondFlag);
    // Tail (0, 10) with 30 frames: turn-limit frame 29, cancel frame 10.
    EXPECT_EQ(29, m->m_TurnFrame);
    EXPECT_EQ(10, m->m_CancelFrame);
    ASSERT_EQ(2u, m->m_MoveKeys.size());
    EXPECT_EQ(300, m->m_MoveKeys[1].m_Dx);
    EXPECT_EQ(1, set->GetMotionFlags(1, 2));  // 600 > 500: a moving motion

    const SNpcMotion* h1 = set->GetMotion(1, 43);
    ASSERT_NE(h1, nullptr);
    ASSERT_EQ(4u, h1->m_Hits.size());
    EXPECT_EQ(7, h1->m_Hits[0].GetLastFrame());  // version 1: last frame 0 takes the first
    EXPECT_EQ(50, h1->m_Hits[1].GetInt(58));
    EXPECT_EQ(50, h1->m_Hits[1].GetInt(62));
    EXPECT_EQ(10, h1->m_Hits[1].GetInt(66));
    EXPECT_EQ(-1, h1->m_Hits[2].GetInt(58));
    EXPECT_EQ(0, h1->m_Hits[3].m_Bytes[58]);  // a type 1 flag of 2 or more reads 0
    EXPECT_EQ(0, h1->m_Hits[0].GetDmgParam());
    EXPECT_TRUE(h1->m_HitPos.empty());
    EXPECT_EQ(0, set->GetMotionFlags(1, 43));

    // A frame count of 0 disables the action, even with a later entry for it.
    EXPECT_EQ(nullptr, set->GetMotion(1, 5));
    // Figure 2 has no motion file, action 140 has no name, and figures 0 and 4 lie on either side
    // of the valid ids 1 to 3.
    EXPECT_EQ(nullptr, set->GetMotion(2, 2));
    EXPECT_EQ(nullptr, set->GetMotion(1, 140));
    EXPECT_EQ(nullptr, set->GetMotion(0, 2));
    EXPECT_EQ(nullptr, set->GetMotion(4, 2));

    const SNpcMotion* h2 = set->GetMotion(3, 44);
    ASSERT_NE(h2, nullptr);
    EXPECT_EQ(0, h2->m_Hits[0].GetLastFrame());  // version 2 keeps 0
    ASSERT_EQ(2u, h2->m_HitPos.size());
    EXPECT_EQ(10, h2->m_HitPos[0].m_X);  // running sums up to move key 0
    // The second hit adds keys 0 and 1: x is 10 + 5 = 15 and y is 20 + 5 = 25.
    EXPECT_EQ(15, h2->m_HitPos[1].m_X);
    EXPECT_EQ(25, h2->m_HitPos[1].m_Y);
    EXPECT_EQ(1, set->GetMotionFlags(3, 44));  // key mode 1

    EXPECT_EQ(-1, set->GetBodySize(1, 2, 0));
    EXPECT_EQ(set->GetMotion(3, 44), set->GetMotionByName("bear", "act44"));
    // act0 is a known action for which bear has no entry; "cat" is no figure at all.
    EXPECT_EQ(nullptr, set->GetMotionByName("bear", "act0"));
    EXPECT_EQ(nullptr, set->GetMotionByName("cat", "act44"));
}

TEST_F(MotionDataTest, SecondEntryAppendsToTheRecord)
{
    npctest::WriteFigures(m_Dir.path(), {"wolf"});
    MotionBody a;
    a.Key(0, 1, 0, 0);
    MotionBody b;
    b.m_Frames = 12;
    b.Key(1, 2, 0, 0);
    npctest::WriteSct(m_Dir.path(), "wolf", FigureFile(1, "body", {Entry("act3", a.Bytes(1)), Entry("act3", b.Bytes(1))}));
    SNpcMotionSet* set = Load();
    ASSERT_NE(set, nullptr);
    const SNpcMotion* m = set->GetMotion(1, 3);
    ASSERT_NE(m, nullptr);
    // The later entry's frame count replaces the default 10, while the move keys add up to 1 + 1 =
    // 2.
    EXPECT_EQ(12, m->m_FrameCount);
    EXPECT_EQ(2u, m->m_MoveKeys.size());
}

TEST_F(MotionDataTest, DamagedEntriesAreSkippedByTheirLength)
{
    npctest::WriteFigures(m_Dir.path(), {"wolf"});
    MotionBody good;
    good.m_Frames = 9;
    std::string bad = MotionBody().Bytes(1);
    // Offset 8 is the low byte of the key count, after three flag bytes, the 4-byte frame count
    // and one more flag byte. At 28 bytes a key, 100 keys need 2800 bytes, and the whole body has
    // 28.
    bad[8] = 100;  // 100 move keys that are not there
    std::string face = Entry("act7", good.Bytes(1));
    // The damaged entry comes first, so act4 is found only if the loader steps on by the length
    // written before the body.
    std::string file = FigureFile(1, "body", {Entry("act6", bad), Entry("act4", good.Bytes(1))});
    // A group other than 0 is read past, not stored.
    file.replace(4, 4, std::string("\x02\0\0\0", 4));
    // FigureFile writes a single group, so the second is appended by hand in the same layout:
    // name, entry count, entries.
    file += npctest::Name64("face");
    npctest::PutI32(file, 1);
    file += face;
    npctest::WriteSct(m_Dir.path(), "wolf", file);
    SNpcMotionSet* set = Load();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(nullptr, set->GetMotion(1, 6));
    ASSERT_NE(set->GetMotion(1, 4), nullptr);
    EXPECT_EQ(9, set->GetMotion(1, 4)->m_FrameCount);
    EXPECT_EQ(nullptr, set->GetMotion(1, 7));
}

TEST_F(MotionDataTest, MoveLinesKeepTheFirstOfANameAndAreFoundByName)
{
    npctest::WriteFigures(m_Dir.path(), {"wolf"});
    MotionBody l1;
    // The frame counts 1, 2 and 3 tell the entries apart after the load.
    l1.m_Frames = 1;
    MotionBody l2;
    l2.m_Frames = 2;
    MotionBody l3;
    l3.m_Frames = 3;
    npctest::WriteSct(m_Dir.path(), "moveline",
                      npctest::MoveLineFile(2, {Entry("arc", l1.Bytes(2)), Entry("arc", l2.Bytes(2)),
                                                Entry("bad", "xx"), Entry("line", l3.Bytes(2))}));
    SNpcMotionSet* set = Load();
    ASSERT_NE(set, nullptr);
    // Four entries give two lines: the second "arc" and the two-byte body of "bad" are dropped
    // without using up an index.
    EXPECT_EQ(2, set->GetMoveLineCount());
    ASSERT_NE(set->GetMoveLine(0), nullptr);
    EXPECT_EQ(1, set->GetMoveLine(0)->m_FrameCount);
    ASSERT_NE(set->GetMoveLine(1), nullptr);
    EXPECT_EQ(3, set->GetMoveLine(1)->m_FrameCount);
    EXPECT_EQ(nullptr, set->GetMoveLine(2));
    EXPECT_EQ(nullptr, set->GetMoveLine(-1));
    EXPECT_EQ(0, set->GetMoveLineIndex("arc"));
    EXPECT_EQ(1, set->GetMoveLineIndex("line"));
    // A line whose body failed names nothing: its index went to "line".
    EXPECT_EQ(-1, set->GetMoveLineIndex("bad"));
    EXPECT_EQ(-1, set->GetMoveLineIndex("nope"));
    EXPECT_EQ(-1, set->GetMoveLineIndex(""));
    EXPECT_EQ(-1, set->GetMoveLineIndex(nullptr));
}

// A line's turn frame is its last frame unless its tail names one; a frame count of none, a
// negative one or the most negative one the file can hold turns at frame 0.
TEST_F(MotionDataTest, TheTurnFrameOfAnyFrameCountStaysAFrameOfTheLine)
{
    npctest::WriteFigures(m_Dir.path(), {"wolf"});
    // The default tail names no turn frame, so it comes from the count: 2 gives 1 and 1 gives 0.
    // For the lowest int32_t, subtracting 1 before clamping to 0 would overflow.
    const struct {
        const char* name;
        int32_t frames;
        int32_t turn;
    } cases[] = {{"two", 2, 1}, {"one", 1, 0}, {"none", 0, 0}, {"negative", -5, 0},
                 {"most negative", std::numeric_limits<int32_t>::min(), 0}};
    std::vector<std::string> entries;
    for (const auto& c : cases) {
        MotionBody b;
        b.m_Frames = c.frames;
        entries.push_back(Entry(c.name, b.Bytes(2)));
    }
    npctest::WriteSct(m_Dir.path(), "moveline", npctest::MoveLineFile(2, entries));
    SNpcMotionSet* set = Load();
    ASSERT_NE(set, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SNpcMotion* line = set->GetMoveLine(set->GetMoveLineIndex(c.name));
        // A name that was not stored has index -1, for which GetMoveLine gives null, so a lost
        // line stops here.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(c.frames, line->m_FrameCount);
        EXPECT_EQ(c.turn, line->m_TurnFrame);
    }
}

// Random damage to a valid file never reads out of bounds (run under the sanitizers).
TEST_F(MotionDataTest, RandomDamageStaysInBounds)
{
    // One key, one hit and one control record leave no section of the body empty.
    MotionBody b;
    b.Key(0, 1, 2, 3).Hit(1, 2, 2, 40, 40, 800);
    b.m_Ctrl.push_back({3, 3, 0, 1, 1});
    const std::string good = FigureFile(2, "body", {Entry("act1", b.Bytes(2)), Entry("act2", b.Bytes(2))});
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(78);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = good;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        // The new length is anything from 0 to the full size, so empty and undamaged lengths both
        // occur.
        bytes.resize(rng() % (bytes.size() + 1));
        SNpcMotion m;
        SNpcMotionSet::ParseBody(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 2, m);
        // Parses into the same record again, so version 1 starts from whatever the version 2 pass
        // left in it.
        SNpcMotionSet::ParseBody(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, m);
    }
    // And through the whole load, once.
    std::string bytes = good;
    // Offset 72 follows the version, the group count and the 64-byte group name, so the entry
    // count now claims 255 entries where two exist.
    bytes[72] = '\xff';
    npctest::WriteFigures(m_Dir.path(), {"wolf"});
    npctest::WriteSct(m_Dir.path(), "wolf", bytes);
    // Here the entry count, read after the 72-byte header, is -1. Neither damaged file may make
    // the whole load fail.
    npctest::WriteSct(m_Dir.path(), "moveline", std::string(80, '\xff'));
    EXPECT_NE(Load(), nullptr);
}

}  // namespace
