// Local control and auto-path of the player control module against a scripted world.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "engine/graphic/igraphic.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/player_ctr_world_base.h"
#include "tests/support/test_logic_links.h"

namespace {

// The array is read at the skill id minus 501, so 501 gives 15, 502 gives 16 and 503 gives 2. The
// tap test relies on the entry of value 2 belonging to the last skill it expects, because no
// further dash may follow that one.
constexpr int32_t kDashFunc[3] = {15, 16, 2};

// A local character standing on a map, with the answers each test sets.
class CtrlWorld : public znvtest::PlayerCtrWorldBase {
public:
    bool HasLocal() override { return true; }
    bool IsDead() override { return false; }
    int32_t GetDoing() override { return m_Doing; }
    SLogicVectorBase GetPos() override { return m_Pos; }
    bool IsRunning() override { return m_Running; }
    bool CanInterruptAction() override { return true; }
    bool CanActSkill() override { return true; }
    // The request is recorded and the character counts as running, but m_Pos stays where it is. A
    // test that needs the character nearer to its goal has to move m_Pos itself. The third
    // argument is dropped and the stored height is 0.
    void RunTo(int32_t x, int32_t y, int32_t) override
    {
        m_Runs.push_back(SLogicVectorBase{x, y, 0});
        m_Running = true;
    }
    void StopRun() override { m_Running = false; }
    int32_t GetCastingSkill() override { return m_Casting; }
    bool HasSkillRow(int32_t skillId) override { return skillId > 0; }
    // Ids up to 500 have function 0. Above that, 501 to 503 are the valid range, since the id
    // becomes an index into three entries: 502 gives index 1 and so 16.
    int32_t GetSkillDefFunc(int32_t skillId) override { return skillId > 500 ? kDashFunc[skillId - 501] : 0; }
    int32_t GetSkillCastType(int32_t) override { return 0; }
    bool HasSkill(int32_t) override { return true; }
    int32_t CheckCast(int32_t) override { return 0; }
    // The skill stays the casting one until CancelCast clears it. Skill and target are pushed
    // together, so the last entries of both lists describe one cast as long as it came through
    // here; CastOrApproach and FollowCast add to m_Casts alone.
    bool StartCast(int32_t skillId, int32_t targetId, int32_t, int32_t) override
    {
        m_Casts.push_back(skillId);
        m_CastTargets.push_back(targetId);
        m_Casting = skillId;
        return true;
    }
    void CancelCast() override { m_Casting = 0; }
    int32_t CastOrApproach(int32_t skillId, const SLogicVectorBase&, uint32_t& approach) override
    {
        // A set far target stands for out of range: its id goes back through approach with code 2
        // and no cast is recorded. That lets a test tell an approach from a cast by the size of
        // m_Casts.
        if (m_FarTarget != 0) {
            approach = m_FarTarget;
            return 2;
        }
        m_Casts.push_back(skillId);
        return 1;
    }
    // The position is filled in even when the answer is false, so the return value decides. Id 0
    // is never found, and setting m_FarTarget back to 0 makes a followed target vanish.
    bool GetNpcPos(uint32_t id, SLogicVectorBase& pos) override
    {
        pos = SLogicVectorBase{m_Pos.x + 2000, m_Pos.y, 0};
        return id == m_FarTarget && id != 0;
    }
    // Code 0 lets the follow go on to FollowCast. Any other code comes with flag 1 and a place
    // 2000 units along x from the character, which is where the approach takes its run from.
    int32_t CheckFollowCast(int32_t, uint32_t, SLogicVectorBase& runPos, int32_t& outFlags) override
    {
        runPos = SLogicVectorBase{m_Pos.x + 2000, m_Pos.y, 0};
        outFlags = m_FollowCode != 0 ? 1 : 0;
        return m_FollowCode;
    }
    bool FollowCast(int32_t skillId, uint32_t) override
    {
        m_Casts.push_back(skillId);
        return true;
    }
    int32_t CheckFollowStart(int32_t, uint32_t) override { return 0; }
    bool HasMap() override { return true; }
    int32_t GetMapId() override { return 1; }
    bool IsMapSceneLoaded() override { return true; }
    // The screen point comes back unchanged as the world position, so a press at (3000, 1200) also
    // lies at (3000, 1200) on the ground. The call succeeds whatever the kind; a test expresses a
    // miss through m_PickKind.
    bool Pick(uint32_t mask, int32_t x, int32_t y, int32_t, int32_t, SPickResult& out) override
    {
        out.nKind = m_PickKind;
        out.Pos = SLogicVectorBase{x, y, 0};
        out.nNodeID = m_PickNode;
        m_PickMasks.push_back(mask);
        return true;
    }
    // On false, x and y are left untouched, which stands for a script that names no aim point.
    bool FetchAimPoint(int32_t& x, int32_t& y) override
    {
        if (!m_ScriptAims)
            return false;
        x = m_Aim.x;
        y = m_Aim.y;
        return true;
    }
    bool FindNearestObj(int32_t kind, uint32_t& id, SLogicVectorBase& pos) override
    {
        if (m_ObjId == 0)
            return false;
        // The product is 0 whatever the kind, so an object of any kind is reported with the same
        // id.
        id = m_ObjId + static_cast<uint32_t>(kind) * 0;
        pos = m_ObjPos;
        return true;
    }
    void RaiseObjFocused(uint32_t id) override { m_Focused.push_back(id); }
    void ReqPick(uint32_t id) override { m_Picks.push_back(id); }
    // The route is a single leg straight to the target, so the x of the current leg equals the x
    // that was asked for.
    bool BuildRoute(const SLogicVectorBase& to, std::vector<SLogicVectorBase>& out) override
    {
        out = {to};
        return true;
    }
    void ReqRecPos() override { ++m_RecPos; }
    // The place is worked out from m_Pos at the time of the call: a character at x 1000 gets 2000.
    // Just position 3 on map 1 exists, though pos is written for other arguments too.
    bool GetRevivePos(int32_t mapId, int32_t posId, SLogicVectorBase& pos) override
    {
        pos = SLogicVectorBase{m_Pos.x + 1000, m_Pos.y, 0};
        return mapId == 1 && posId == 3;
    }
    bool IsOnGround() override { return true; }
    // Node 9 answers 3, which the talk test expects to begin a conversation with character 55.
    // Other nodes answer 0, and the id is filled in regardless.
    int32_t ClickNpcNode(int32_t node, uint32_t& id) override
    {
        id = 55;
        return node == 9 ? 3 : 0;
    }
    void ShowGuideArrow(const SLogicVectorBase&) override { ++m_Arrows; }

    // With 2 a tap during an auto-path may dash; the standing test sets 1 to rule that out.
    int32_t m_Doing = 2;
    SLogicVectorBase m_Pos{1000, 1000, 0};
    bool m_Running = false;
    int32_t m_Casting = 0;
    // The hold tests walk on kind 1 and refuse kind 3. Kind 0 stands for a hit on a node, which
    // m_PickNode then names.
    int32_t m_PickKind = 1;
    SLogicVectorBase m_Aim{0, 0, 0};
    bool m_ScriptAims = true;
    uint32_t m_ObjId = 0;
    SLogicVectorBase m_ObjPos{0, 0, 0};
    int32_t m_RecPos = 0;
    int32_t m_Arrows = 0;
    int32_t m_PickNode = -1;
    // Nonzero has two effects at once: CastOrApproach asks for an approach to this id, and
    // GetNpcPos finds it.
    uint32_t m_FarTarget = 0;
    int32_t m_FollowCode = 0;
    std::vector<SLogicVectorBase> m_Runs;
    std::vector<int32_t> m_Casts, m_CastTargets;
    std::vector<uint32_t> m_PickMasks, m_Focused, m_Picks;
};

// The module under test reaches the scripted world through the pointer in TestLinks, not through
// an argument. A test sets the world's fields, drives m_Ctr with input calls and ticks, then reads
// the recorded runs, casts and picks. Tests that loop over cases link a fresh world and build a
// fresh module for each, so no focus, lock or path carries over.
class PlayerCtrControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set by hand, so time limits can be checked to the millisecond: time passes
        // when a test advances it, not while it runs.
        SSetTestMilliSecondes(10000);
        znvtest::TestLinks().pPlayerCtrWorld = &m_World;
    }
    void TearDown() override
    {
        // The link is shared beyond this fixture, so it is cleared before m_World is destroyed and
        // cannot point at a dead object.
        znvtest::TestLinks().pPlayerCtrWorld = nullptr;
        SClearTestMilliSecondes();
    }
    // Dash skills 501, 502 and 503 of functions 15, 16 and 2.
    void GiveDashSkills()
    {
        for (int32_t skill : {501, 502, 503})
            m_Ctr.RegFuncSkill(skill);
    }

    CtrlWorld m_World;
    SClientPlayerCtrMgr m_Ctr;
};

// The press comes at 10000. The tick at 13000 is exactly 3000 ms later and must not start a walk;
// the one at 13001 must. The aim point at x 5000 differs from the press at 10, which shows where
// the run's destination comes from.
TEST_F(PlayerCtrControl, HoldMoveStartsOnlyAfterMoreThan3000Ms)
{
    m_World.m_Aim = SLogicVectorBase{5000, 1000, 0};
    m_Ctr.LClickScreen(10, 10, 1);
    SAdvanceTestMilliSecondes(3000);
    m_Ctr.Tick10();
    EXPECT_FALSE(m_Ctr.IsHoldMove()) << "3000 ms is not yet a hold";
    EXPECT_TRUE(m_World.m_Runs.empty());
    SAdvanceTestMilliSecondes(1);
    m_Ctr.Tick10();
    EXPECT_TRUE(m_Ctr.IsHoldMove());
    ASSERT_EQ(m_World.m_Runs.size(), 1u);
    EXPECT_EQ(m_World.m_Runs[0].x, 5000);
    m_Ctr.LClickScreen(10, 10, 0);
    EXPECT_FALSE(m_Ctr.IsHoldMove()) << "a release ends it";
}

// The hold counts as far as input was taken in: frames far apart, a lift or a move still queued
// behind them, make no hold of a short press; a finger seen down past 3000 ms holds.
TEST_F(PlayerCtrControl, HoldMoveCountsTheHoldAsFarAsInputWasTakenIn)
{
    // Times are relative to the press. By the clock alone, all rows would hold at the final frame
    // 5000 ms later, so the differing results come from the input mark and the hand's due move. In
    // the row with 4000 and 120, the earlier due time wins.
    const struct {
        const char* name;
        bool marked;         // input was taken in at `takenAt` ms from the press
        int32_t takenAt;
        int32_t handDueAt;   // a scripted hand's next move due then; -1 none
        bool holds;
    } cases[] = {
        {"nothing marks input: the clock stands for it", false, 0, -1, true},
        {"taken in 200 ms after the press, then a frame of 5 s", true, 200, -1, false},
        {"taken in 3001 ms after the press", true, 3001, -1, true},
        {"taken in at 3000 ms: not yet a hold", true, 3000, -1, false},
        {"a scripted drag's next move due 120 ms after the press", false, 0, 120, false},
        {"taken in late, the hand's move due early", true, 4000, 120, false},
        {"taken in last before the press", true, -300, -1, false},
    };
    for (const auto& c : cases) {
        // The input mark lives outside the module, so a mark left by the previous row would
        // otherwise count for this one.
        SClearInputTaken();
        CtrlWorld world;
        world.m_Aim = SLogicVectorBase{5000, 1000, 0};
        znvtest::TestLinks().pPlayerCtrWorld = &world;
        SClientPlayerCtrMgr ctr;
        const uint32_t press = SGetMilliSecondes();
        // A negative offset wraps when cast to unsigned, and the sum wraps back. In the last row
        // the press is at 70000, so -300 gives 69700.
        const auto markAt = [&](int32_t at) {
            SSetTestMilliSecondes(press + static_cast<uint32_t>(at));
            SNoteInputTaken();
        };
        // A mark from before the press has to be set before the clock reaches the press, hence the
        // two separate places for marking.
        if (c.marked && c.takenAt < 0)
            markAt(c.takenAt);
        SSetTestMilliSecondes(press);
        ctr.LClickScreen(10, 10, 1);
        if (c.handDueAt >= 0)
            SHoldInputTakenAt(press + static_cast<uint32_t>(c.handDueAt));
        if (c.marked && c.takenAt >= 0)
            markAt(c.takenAt);
        SSetTestMilliSecondes(press + 5000);
        ctr.Tick10();
        EXPECT_EQ(ctr.IsHoldMove(), c.holds) << c.name;
        EXPECT_EQ(world.m_Runs.size(), c.holds ? 1u : 0u) << c.name;
        // The next row's press starts here, 5000 ms after this row's last frame, so it gets a time
        // of its own.
        SSetTestMilliSecondes(press + 10000);
    }
    // Both the mark and the link outlast the loop. The last row's world is already destroyed at
    // this point, so the fixture's world has to be linked again.
    SClearInputTaken();
    znvtest::TestLinks().pPlayerCtrWorld = &m_World;
}

// Without an aim point from the script the hold walks toward where the finger pressed. A drag
// turns the view by angles (the script scales the finger's pixels into them), which never move
// that point: read as pixels they sent the walk far off the screen.
TEST_F(PlayerCtrControl, HoldMoveWalksTowardThePressWhenTheScriptNamesNoAimPoint)
{
    m_World.m_ScriptAims = false;
    m_Ctr.LClickScreen(3000, 1200, 1);
    SAdvanceTestMilliSecondes(3001);
    m_Ctr.Tick10();
    ASSERT_TRUE(m_Ctr.IsHoldMove());
    // The move is 6000 by -3000. Added to the press as pixels it would give (9000, -1800), so the
    // unchanged destination in both runs shows that it was not added.
    m_Ctr.TouchMove(200 * 30, -100 * 30);
    SAdvanceTestMilliSecondes(100);
    m_Ctr.Tick10();
    ASSERT_EQ(m_World.m_Runs.size(), 2u);
    for (const SLogicVectorBase& run : m_World.m_Runs) {
        EXPECT_EQ(run.x, 3000);
        EXPECT_EQ(run.y, 1200);
    }
}

// A finger that turns the view before its press became a hold is a drag: however slowly it looks
// round, the role stays (a drag of more than three seconds ran the role off toward where the
// finger had come to, through the meadow's gate). A hold already walking is steered by the finger
// and goes on; the next press counts afresh. The hand's frames come 100 ms apart.
TEST_F(PlayerCtrControl, ADragBeforeTheHoldNeverWalksTheRole)
{
    // The frames come at multiples of 100 ms, so a hold begins at 3100, the first one past 3000. A
    // drag at 2900 therefore comes before it and one at 3200 after it. In the last row the press
    // at 600 leads to a hold at 3700.
    const struct {
        const char* name;
        int32_t moveAt;      // ms after the press when the finger first turns the view; -1 never
        int32_t releaseAt;   // ms after the press when it lifts; -1 held to the end
        int32_t pressAgainAt;  // ms after the press when a new press comes; -1 none
        bool holds;          // a hold walks at the end (6000 ms after the first press)
    } cases[] = {
        {"a press resting past three seconds", -1, -1, -1, true},
        {"a drag from the first frame, held on", 100, -1, -1, false},
        {"a drag begun at 2900 ms", 2900, -1, -1, false},
        {"a hold at 3100 ms, then dragged: steered", 3200, -1, -1, true},
        {"a drag lifted, then a press resting", 100, 500, 600, true},
    };
    for (const auto& c : cases) {
        CtrlWorld world;
        world.m_Aim = SLogicVectorBase{5000, 1000, 0};
        znvtest::TestLinks().pPlayerCtrWorld = &world;
        SClearInputTaken();
        SClientPlayerCtrMgr ctr;
        const uint32_t press = SGetMilliSecondes();
        ctr.LClickScreen(400, 200, 1);
        bool walked = false;
        for (int32_t at = 100; at <= 6000; at += 100) {
            SSetTestMilliSecondes(press + static_cast<uint32_t>(at));
            // The drag repeats on each frame from moveAt on and stops before the release frame, so
            // the finger never moves in the frame in which it lifts.
            if (c.moveAt >= 0 && at >= c.moveAt && (c.releaseAt < 0 || at < c.releaseAt))
                ctr.TouchMove(-30 * 10, 0);
            // Release, new press and tick keep this order, so that the tick judges the state the
            // finger left in that frame.
            if (at == c.releaseAt) {
                ctr.LClickScreen(250, 200, 0);
                ctr.LReleaseScreen(250, 200);
            }
            if (at == c.pressAgainAt)
                ctr.LClickScreen(400, 200, 1);
            ctr.Tick10();
            // Once the hold began, a later drag keeps it.
            walked = walked || ctr.IsHoldMove();
            if (walked) {
                EXPECT_TRUE(ctr.IsHoldMove()) << c.name << " at " << at;
            }
        }
        EXPECT_EQ(ctr.IsHoldMove(), c.holds) << c.name;
        EXPECT_EQ(!world.m_Runs.empty(), c.holds) << c.name;
        SSetTestMilliSecondes(press + 10000);
    }
    znvtest::TestLinks().pPlayerCtrWorld = &m_World;
}

// The aim lies on the character's own y, so dx is the whole distance: 100 is too near and 101 is
// enough. The third row is far away but picks kind 3, so the surface alone stops the run.
TEST_F(PlayerCtrControl, HoldMoveIgnoresAimPointsWithin100Units)
{
    struct Case {
        int32_t dx;
        int32_t pickKind;
        bool runs;
    } cases[] = {{100, 1, false}, {101, 1, true}, {5000, 3, false}};
    for (const Case& c : cases) {
        CtrlWorld world;
        world.m_Aim = SLogicVectorBase{world.m_Pos.x + c.dx, world.m_Pos.y, 0};
        world.m_PickKind = c.pickKind;
        znvtest::TestLinks().pPlayerCtrWorld = &world;
        SClientPlayerCtrMgr ctr;
        ctr.LClickScreen(1, 1, 1);
        SAdvanceTestMilliSecondes(3001);
        ctr.Tick10();
        EXPECT_EQ(!world.m_Runs.empty(), c.runs) << "dx " << c.dx << " kind " << c.pickKind;
        // A row that does not run may end before any pick is made, so the mask is checked where
        // one was recorded.
        if (!world.m_PickMasks.empty()) {
            EXPECT_EQ(world.m_PickMasks.back(), 7u);
        }
    }
}

// Skill 0 has no row here, and its refusal must not start the lock, since skill 7 is accepted in
// the same millisecond. That cast is at 10000, so 10064 is still refused and 10065 is allowed.
TEST_F(PlayerCtrControl, SecondCastWithin64MsIsRefused)
{
    EXPECT_FALSE(m_Ctr.TryCast(0, m_World.m_Pos)) << "no template row";
    EXPECT_TRUE(m_World.m_Casts.empty());
    ASSERT_TRUE(m_Ctr.TryCast(7, m_World.m_Pos));
    SAdvanceTestMilliSecondes(64);
    EXPECT_FALSE(m_Ctr.TryCast(7, m_World.m_Pos)) << "at the lock";
    EXPECT_EQ(m_World.m_Casts.size(), 1u);
    SAdvanceTestMilliSecondes(1);
    EXPECT_TRUE(m_Ctr.TryCast(7, m_World.m_Pos));
    EXPECT_EQ(m_World.m_Casts.size(), 2u);
}

TEST_F(PlayerCtrControl, OutOfRangeCastApproachesThenCastsOnce)
{
    // The far target turns the first TryCast into an approach, and the nonzero code keeps it out
    // of range on the next tick. The run then goes to 1000 + 2000 - 276 = 2724.
    m_World.m_FarTarget = 77;
    m_World.m_FollowCode = 10;
    ASSERT_TRUE(m_Ctr.TryCast(7, m_World.m_Pos));
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_ATTACK);
    EXPECT_EQ(m_Ctr.GetFollowTarget(), 77u);
    m_Ctr.Tick24();
    ASSERT_EQ(m_World.m_Runs.size(), 1u) << "out of range: runs toward it";
    EXPECT_EQ(m_World.m_Runs[0].x, m_World.m_Pos.x + 2000 - 276) << "276 units short";
    // Code 0 puts the target within range without moving anyone. The single cast counted below
    // comes from the follow, because the first attempt recorded none.
    m_World.m_FollowCode = 0;
    for (int i = 0; i < 4; ++i)
        m_Ctr.Tick24();  // the approach's tick delay of 3
    EXPECT_EQ(m_World.m_Casts.size(), 1u);
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE) << "a count of 1 ends the mode";
}

TEST_F(PlayerCtrControl, FollowAttackKeepsCastingWithAnUnlimitedCount)
{
    m_World.m_FarTarget = 77;
    m_Ctr.FollowAttack(77, 9);
    ASSERT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_ATTACK);
    // Three casts 11 ticks apart span 22 ticks, so 30 ticks hold them if the first falls by tick
    // 8, and a fourth cannot fit.
    for (int i = 0; i < 30; ++i)
        m_Ctr.Tick24();
    EXPECT_EQ(m_World.m_Casts.size(), 3u) << "one cast every 11 ticks";
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_ATTACK);
    // The target can no longer be found. The 13 ticks that follow outlast one wait of 11, so the
    // follow has to notice the loss within them.
    m_World.m_FarTarget = 0;
    m_Ctr.Tick24();
    m_Ctr.Tick24();
    for (int i = 0; i < 11; ++i)
        m_Ctr.Tick24();
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE) << "target gone";
}

TEST_F(PlayerCtrControl, TapDuringAutoPathDashesInOrderAndLocks)
{
    GiveDashSkills();
    ASSERT_EQ(m_Ctr.AutoGoto(1, 9000, 1000, 10, 0), 1);
    ASSERT_TRUE(m_Ctr.IsAutoPathing());
    const std::vector<int32_t> expected = {501, 502, 503};
    // The clock stands still over the taps, so the lock reads 12000 each time and yet does not
    // hold back the next dash. Target -2 is expected in place of a character's id.
    for (int32_t skill : expected) {
        m_Ctr.TouchClick(0, 0);
        ASSERT_FALSE(m_World.m_Casts.empty());
        EXPECT_EQ(m_World.m_Casts.back(), skill);
        EXPECT_EQ(m_World.m_CastTargets.back(), -2);
        EXPECT_EQ(m_Ctr.GetCastLock(), SGetMilliSecondes() + 2000);
    }
    const size_t casts = m_World.m_Casts.size();
    m_Ctr.TouchClick(0, 0);
    EXPECT_EQ(m_World.m_Casts.size(), casts) << "no dash after the function-2 dash";
}

TEST_F(PlayerCtrControl, TapWhileStandingStartsNoDash)
{
    GiveDashSkills();
    m_World.m_Doing = 1;
    ASSERT_EQ(m_Ctr.AutoGoto(1, 9000, 1000, 10, 0), 1);
    m_Ctr.TouchClick(0, 0);
    EXPECT_TRUE(m_World.m_Casts.empty());
}

// The object is raised straight above the character, so height alone makes the distance. Focus
// reaches 300 inclusive, while picking up needs less than 300.
TEST_F(PlayerCtrControl, ObjectAt300IsFocusedButNotPickedUp)
{
    struct Case {
        int32_t dist;
        bool focused;
        bool picked;
    } cases[] = {{300, true, false}, {299, true, true}, {301, false, false}};
    for (const Case& c : cases) {
        CtrlWorld world;
        world.m_ObjId = 42;
        world.m_ObjPos = SLogicVectorBase{world.m_Pos.x, world.m_Pos.y, c.dist};
        znvtest::TestLinks().pPlayerCtrWorld = &world;
        SClientPlayerCtrMgr ctr;
        ctr.Tick10();
        ctr.Tick24();
        EXPECT_EQ(ctr.GetFocusedObj() == 42, c.focused) << c.dist;
        EXPECT_EQ(!world.m_Picks.empty(), c.picked) << c.dist;
    }
}

TEST_F(PlayerCtrControl, AutoGotoWithin99OfTheTargetChangesNothing)
{
    ASSERT_EQ(m_Ctr.AutoGoto(1, 9000, 1000, 10, 0), 1);
    const int32_t leg = m_Ctr.GetCurAutoPathDestX();
    // Both axes are off by 99, which is about 140 in a straight line, so the tolerance applies to
    // each axis by itself.
    EXPECT_EQ(m_Ctr.AutoGoto(1, 9099, 1099, 10, 0), 1);
    EXPECT_EQ(m_Ctr.GetCurAutoPathDestX(), leg) << "within 99: unchanged";
    EXPECT_EQ(m_Ctr.AutoGoto(1, 9100, 1000, 10, 0), 1);
    EXPECT_EQ(m_Ctr.GetCurAutoPathDestX(), 9100) << "100 apart: restarted";
    // A refused target returns 0 and leaves the running path as it was.
    EXPECT_EQ(m_Ctr.AutoGoto(1, 0, 1000, 10, 0), 0) << "coordinates below 1";
    EXPECT_EQ(m_Ctr.GetCurAutoPathDestX(), 9100);
}

// A target already within reach ends the path inside AutoGoto: the result is 0, no path is left
// running and the recovery request has gone out. AutoGoto also returns 0 for a refused target, so
// the result alone does not tell the two apart.
TEST_F(PlayerCtrControl, LegIsReachedAt47NotAt48)
{
    struct Case {
        int32_t gap;
        bool arrives;
    } cases[] = {{48, false}, {47, true}};
    for (const Case& c : cases) {
        CtrlWorld world;
        znvtest::TestLinks().pPlayerCtrWorld = &world;
        SClientPlayerCtrMgr ctr;
        const int32_t r = ctr.AutoGoto(1, world.m_Pos.x + c.gap, world.m_Pos.y, 10, 0);
        EXPECT_EQ(r == 0, c.arrives) << c.gap;
        EXPECT_EQ(ctr.IsAutoPathing() == 0, c.arrives) << c.gap;
        EXPECT_EQ(world.m_RecPos > 0, c.arrives) << c.gap;
    }
}

TEST_F(PlayerCtrControl, StopWhileIdleRaisesNothing)
{
    IScriptEnv* env = SCreateScriptEnv("Client");
    ASSERT_NE(env, nullptr);
    SSetClientScriptEnv(env);
    // The Lua handler counts its calls in the global N, which is read back after each stop. The
    // idle stop must leave it at 0.
    ASSERT_TRUE(env->DoString("N = 0 OnPlayerEvent = { EndAutoRun = function() N = N + 1 end }"));
    m_Ctr.StopAutoPath();
    lua_State* L = env->GetLuaState();
    lua_getglobal(L, "N");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_pop(L, 1);
    ASSERT_EQ(m_Ctr.AutoGoto(1, 9000, 1000, 10, 0), 1);
    m_Ctr.StopAutoPath();
    lua_getglobal(L, "N");
    EXPECT_GE(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    // The environment is unlinked before it is released, so the client does not keep a pointer to
    // it.
    SSetClientScriptEnv(nullptr);
    env->Release();
}

TEST_F(PlayerCtrControl, GuideArrowPointsUntilWithin48Units)
{
    EXPECT_EQ(m_Ctr.AutoGuide(2, 3), 0) << "another map";
    EXPECT_EQ(m_Ctr.AutoGuide(1, 4), 0) << "no such revive position";
    ASSERT_EQ(m_Ctr.AutoGuide(1, 3), 1);
    m_Ctr.Tick10();
    EXPECT_EQ(m_World.m_Arrows, 1);
    // The guide leads to x 2000. Moving by 953 puts the character at 1953, 47 units short, so the
    // next tick ends the guide without another arrow.
    m_World.m_Pos.x += 1000 - 47;
    m_Ctr.Tick10();
    EXPECT_EQ(m_World.m_Arrows, 1);
    EXPECT_FALSE(m_Ctr.IsGuideOn());
}

TEST_F(PlayerCtrControl, PressOnATalkerStartsTalking)
{
    m_World.m_PickKind = 0;
    m_World.m_PickNode = 8;
    m_Ctr.LClickScreen(1, 1, 1);
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE);
    m_World.m_PickNode = 9;
    m_Ctr.LClickScreen(1, 1, 1);
    EXPECT_EQ(m_Ctr.GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_TALK);
    EXPECT_EQ(m_Ctr.GetFollowTarget(), 55u);
}

TEST(PlayerCtrBits, ShiftsOf32OrMoreGiveZero)
{
    EXPECT_EQ(SClientPlayerCtrMgr::BitShiftLeft(1, 31), INT32_MIN);
    EXPECT_EQ(SClientPlayerCtrMgr::BitShiftLeft(1, 32), 0);
    // Shifting a 32-bit value by 32 is undefined in C++, so the result 0 has to come from a check
    // in the function. The right shift fills with zeros: -1 shifted by 28 leaves the top four
    // bits, 15, where a sign-keeping shift would give -1.
    EXPECT_EQ(SClientPlayerCtrMgr::BitShiftRight(-1, 32), 0);
    EXPECT_EQ(SClientPlayerCtrMgr::BitShiftRight(-1, 28), 15);
}

}  // namespace
