// Representation, effect, mesh and image units: facade calls, cached state and the node map.
#include "client/core/represent_unit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/core/image_unit.h"
#include "client/core/mesh_unit.h"
#include "tests/client/core/recording_graphic.h"

using namespace unittest;

namespace {

// A user word that does not fit in 32 bits.
const uintptr_t kWideUser = static_cast<uintptr_t>(0x123456789ABCull);

// Global because the callback is a plain function pointer and can't capture a test object. The
// fixture resets it before each test.
struct DoneRecord {
    int calls = 0;
    int32_t code = 0;
    uintptr_t user = 0;
    int32_t value = 0;
} g_Done;

void OnDone(int32_t code, uintptr_t user, const void* data, int32_t value)
{
    ++g_Done.calls;
    g_Done.code = code;
    g_Done.user = user;
    g_Done.value = value;
}

class UnitTest : public EngineLayerTest {
protected:
    // The base fixture goes first, since it installs the facade and clock that units need;
    // clearing g_Done keeps one test's callback count out of the next.
    void SetUp() override
    {
        EngineLayerTest::SetUp();
        g_Done = DoneRecord();
    }
    // Creates the mesh and forgets the creation calls.
    void Make(SMeshUnit& mesh)
    {
        // A fatal assertion in a helper leaves only the helper, so the test body goes on even when
        // creation fails.
        ASSERT_TRUE(mesh.Create(0, nullptr, 1));
        m_Log.clear();
    }
};

// ---------------------------------------------------------------------------------------------
// Node map, notification, handles

TEST_F(UnitTest, DestroyedUnitsLeaveTheNodeMap)
{
    // Kept outside the block so the ids can still be looked up once the units are gone.
    int32_t meshNode, effectNode, droppedNode;
    {
        SMeshUnit mesh;
        const SUnitOwner owner{3, 77};
        ASSERT_TRUE(mesh.Create(5, &owner, 1));
        meshNode = mesh.GetNode();
        EXPECT_EQ(m_Log, (CallLog{"CreateAnimation(1)", Call("SetSceneNodePickFlags", meshNode, 5)}));
        EXPECT_EQ(SFindUnitByNode(meshNode), &mesh);
        EXPECT_EQ(mesh.GetOwner().nID, 77);

        SEffectUnit effect;
        ASSERT_TRUE(effect.Create("fire", 1, 2, 3, nullptr, 0, nullptr));
        effectNode = effect.GetNode();
        EXPECT_EQ(SFindUnitByNode(effectNode), &effect);

        m_Log.clear();
        mesh.Destroy();
        // The collision reset has to come before the node is destroyed, while the id still names a
        // live node.
        EXPECT_EQ(m_Log, (CallLog{Call("ResetSceneNodeCollision", meshNode, 0, 0), Call("DestroySceneNode", meshNode)}));
        EXPECT_EQ(SFindUnitByNode(meshNode), nullptr);
        EXPECT_EQ(mesh.GetNode(), -1);

        effect.Stop();
        EXPECT_EQ(SFindUnitByNode(effectNode), nullptr);
        // Stopping an effect removes its node from the map but keeps its name.
        EXPECT_EQ(effect.GetEffectName(), "fire");

        SMeshUnit dropped;
        ASSERT_TRUE(dropped.Create(0, nullptr, 0));
        droppedNode = dropped.GetNode();
    }  // destructor removes the entry too
    EXPECT_EQ(SFindUnitByNode(droppedNode), nullptr);
    EXPECT_EQ(SFindUnitByNode(-1), nullptr);
    // An empty map also proves that nothing else was left behind by the three units.
    EXPECT_TRUE(SGetUnitNodeMap().empty());
}

TEST_F(UnitTest, RecreatingDestroysTheFirstNode)
{
    SMeshUnit mesh;
    ASSERT_TRUE(mesh.Create(0, nullptr, 1));
    const int32_t first = mesh.GetNode();
    // No Destroy in between: Create itself has to release the old node, or the map would keep a
    // second entry pointing at this mesh.
    ASSERT_TRUE(mesh.Create(0, nullptr, 1));
    EXPECT_NE(mesh.GetNode(), first);
    EXPECT_EQ(SFindUnitByNode(first), nullptr);
    EXPECT_EQ(SFindUnitByNode(mesh.GetNode()), &mesh);
}

TEST_F(UnitTest, NotificationStoresAndClearsTheHandle)
{
    SMeshUnit mesh;
    Make(mesh);
    int32_t x = 0, y = 0, z = 0;
    // A node id alone is not enough to query a position; that needs the handle, which arrives
    // later by notification.
    EXPECT_FALSE(mesh.GetPos(x, y, z));  // no handle yet

    // The top bits of the handle are set, so a trip through a signed or narrower type would be
    // noticed.
    const SNodeNotifyInfo ready{mesh.GetNode(), 0xFFFFFFF0u};
    SRepresentUnitNotify(0, &ready);
    EXPECT_EQ(mesh.GetHandle(), 0xFFFFFFF0u);
    ASSERT_TRUE(mesh.GetPos(x, y, z));
    EXPECT_EQ(m_Graphic.m_LastQueriedHandle, 0xFFFFFFF0u);
    EXPECT_EQ(z, 33);
    int32_t yaw = 0, pitch = 0, roll = 0;
    ASSERT_TRUE(mesh.GetRotation(yaw, pitch, roll));
    // The output arguments are ordered yaw, pitch, roll, while the recording facade's values come
    // back as pitch 1, yaw 2, roll 3. Swapping the first two would still compile, as all are
    // int32_t.
    EXPECT_EQ(pitch, 1);
    EXPECT_EQ(yaw, 2);
    EXPECT_EQ(roll, 3);

    const SNodeNotifyInfo other{mesh.GetNode() + 1000, 5};
    SRepresentUnitNotify(0, &other);  // no unit: ignored
    SRepresentUnitNotify(7, &ready);  // unknown event: ignored
    EXPECT_EQ(mesh.GetHandle(), 0xFFFFFFF0u);

    const int32_t released = mesh.GetNode();
    // The type behind the data pointer depends on the event: event 0 passes an SNodeNotifyInfo,
    // event 1 just a node id.
    SRepresentUnitNotify(1, &released);
    EXPECT_EQ(mesh.GetHandle(), 0u);
}

TEST_F(UnitTest, WideUserWordsRoundTripThroughTriggerRecords)
{
    SMeshUnit mesh;
    Make(mesh);
    mesh.SetCallBackTrigger("hit", &OnDone, kWideUser, 9, 1, 2, 3);
    // The size is checked before the bytes are copied into the struct, because the recorder keeps
    // the descriptor as raw bytes.
    ASSERT_EQ(m_Graphic.m_LastTrigger.size(), sizeof(SCallBackTriggerDesc));
    SCallBackTriggerDesc callback;
    std::memcpy(&callback, m_Graphic.m_LastTrigger.data(), sizeof(callback));
    EXPECT_EQ(callback.pfnCallback, &OnDone);
    EXPECT_EQ(callback.nUser, kWideUser);
    EXPECT_STREQ(callback.szTrigger, "hit");
    EXPECT_EQ(callback.nMode, 1);

    // Uses the same descriptor as above with the function in the end slot, so the ordinary
    // callback must be null or the hit would be reported as well.
    mesh.SetEndTrigger("end", &OnDone, kWideUser, 0);
    std::memcpy(&callback, m_Graphic.m_LastTrigger.data(), sizeof(callback));
    EXPECT_EQ(callback.pfnCallback, nullptr);
    EXPECT_EQ(callback.pfnEndCallback, &OnDone);
    EXPECT_EQ(callback.nMode, 4);

    mesh.SetSkillDoneTrigger("skill", &OnDone, kWideUser);
    SSkillDoneTriggerDesc skill;
    ASSERT_EQ(m_Graphic.m_LastTrigger.size(), sizeof(skill));
    std::memcpy(&skill, m_Graphic.m_LastTrigger.data(), sizeof(skill));
    EXPECT_EQ(skill.nUser, kWideUser);

    // The done callback of an action end gets the wide word back.
    mesh.SetActionDoneCallback("die", &OnDone, kWideUser);
    // Playing an action that has a done callback registered sends an end trigger. The test then
    // calls the captured function itself, as the engine would at the end of the action.
    mesh.PlayAction("die", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    SActionEndTriggerDesc end;
    ASSERT_EQ(m_Graphic.m_LastTrigger.size(), sizeof(end));
    std::memcpy(&end, m_Graphic.m_LastTrigger.data(), sizeof(end));
    end.pfnCallback(1, end.nUser, end.szAction, 1);
    EXPECT_EQ(g_Done.calls, 1);
    EXPECT_EQ(g_Done.code, SMeshUnit::kActionDoneEvent);
    EXPECT_EQ(g_Done.user, kWideUser);
    EXPECT_EQ(g_Done.value, 1);
    // The end callback also cleared the channel. The name is an empty string, not null, because
    // the unit still has its node.
    EXPECT_STREQ(mesh.GetActionName(0), "");
}

TEST_F(UnitTest, ActionEndOfADestroyedUnitIsIgnored)
{
    // The descriptor outlives the mesh, as an end event still under way in the engine would.
    SActionEndTriggerDesc end;
    {
        SMeshUnit mesh;
        Make(mesh);
        mesh.SetActionDoneCallback("die", &OnDone, 1);
        mesh.PlayAction("die", 0, 1, 1.0f, 2, 0, 0, 0, 0);
        std::memcpy(&end, m_Graphic.m_LastTrigger.data(), sizeof(end));
    }
    // The user word has to be resolved to a live unit before use; here none is left, so OnDone
    // must not run.
    end.pfnCallback(1, end.nUser, end.szAction, 1);
    EXPECT_EQ(g_Done.calls, 0);
}

// ---------------------------------------------------------------------------------------------
// Base operations

TEST_F(UnitTest, CachedVisibilityAndAttachColour)
{
    SMeshUnit mesh;
    Make(mesh);
    const int32_t n = mesh.GetNode();
    mesh.SetVisible(1, 0);  // already visible
    mesh.SetVisible(0, 1);
    mesh.SetVisible(0, 1);
    mesh.SetAttachColor("glow", 0x00FFFFFFu);
    mesh.SetAttachColor("glow", 0x80FF0000u);
    // Five requests give three calls. Visibility is sent only when it changes, and a colour whose
    // top byte is 0 disables the attach colour instead of setting it.
    EXPECT_EQ(m_Log, (CallLog{Call("SetSceneNodeVisible", n, 0, 1), Call("DisableAttachColor", n, "glow"),
                              Call("SetAttachColorByValue", n, "glow", 0x80FF0000u)}));
    EXPECT_EQ(mesh.IsVisible(), 0);
}

TEST_F(UnitTest, AttachAndDetach)
{
    SRepresentUnit* base;
    SMeshUnit mesh;
    Make(mesh);
    base = &mesh;
    const int32_t n = mesh.GetNode();
    // Channel 2 addresses both channels. The arguments are yaw, pitch, roll and a mask, where 7
    // selects all three angles.
    mesh.SetActionRotation(2, 100, 10, 1, 7);
    m_Log.clear();

    base->AttachTo("hand", 55, 1, "sock");
    // The facade takes the parent node first and the attached node second.
    EXPECT_EQ(m_Log, (CallLog{Call("AttachSceneNodeTo", 55, n, "hand", 1, "sock")}));
    EXPECT_EQ(mesh.GetParent(), 55);

    // Detach restores channel 0's rotation, which is only sent where a channel differs.
    mesh.SetActionRotation(1, 300, 10, 1, 7);
    m_Log.clear();
    base->Detach();
    // The detach comes first; then both channels are sent channel 0's angles, with pitch 10 ahead
    // of yaw 100.
    EXPECT_EQ(m_Log, (CallLog{Call("DetachSceneNodeFrom", 55, n, 0), Call("ChangeSceneNodeActionRotation", n, 10, 100, 1, 200, 2, 7)}));
    EXPECT_EQ(mesh.GetParent(), -1);
}

TEST_F(UnitTest, UnitWithoutNodeSendsNothing)
{
    SMeshUnit mesh;
    SRepresentUnit& unit = mesh;
    EXPECT_FALSE(unit.SetPos(1, 2, 3));
    EXPECT_FALSE(unit.MoveTo(1, 2, 3, 4));
    unit.SetVisible(0, 0);
    unit.SetRotation(1, 2, 3);
    unit.Detach();
    EXPECT_EQ(unit.PlayAttachedEffect(1, "aura", 0, nullptr), -1);
    EXPECT_EQ(unit.IsVisible(), 0);
    EXPECT_TRUE(mesh.IsActionFree("run", 0));
    EXPECT_EQ(mesh.GetActionYaw(0), -1);
    // Null here means no node; a unit with a node and an idle channel gives an empty string
    // instead.
    EXPECT_EQ(mesh.GetActionName(0), nullptr);
    SLogicAngles rot{5, 5, 5};
    unit.QueryActionRotation(0, rot);
    // The query overwrites the fives with zeros, so a caller never keeps stale angles when there
    // is no node.
    EXPECT_EQ(rot.x + rot.y + rot.z, 0);
    EXPECT_TRUE(m_Log.empty());
}

// ---------------------------------------------------------------------------------------------
// Effects

TEST_F(UnitTest, EffectRequests)
{
    // The values are chosen so that the field each one lands in can be told from the request.
    SEffectParamBlock params{};
    params.nValueB = 44;
    params.Offset = SLogicVectorBase{1, 2, 3};
    params.nValues[2] = 6;
    params.nValueC = 250;
    params.fFactor = 2.0f;
    params.nValueA = 9;
    params.nPair[0] = 11;
    params.nPair[1] = 12;
    params.nTargetNode = 13;

    SEffectUnit effect;
    ASSERT_TRUE(effect.Create("fire", 10, 20, 30, nullptr, 4, nullptr));
    // A reference to the recorder's storage, so the later checks through it see the newest request
    // without fetching it again.
    const SPlayEffectDesc& d = m_Graphic.m_LastEffect;
    EXPECT_EQ(d.nPlaceKind, 0);
    EXPECT_EQ(d.nAttachNode, -1);
    EXPECT_EQ(d.Pos.z, 30);
    EXPECT_EQ(d.nMissile, 0);
    // With no parameter block the request falls back to defaults: no target, size 100, factor 1.0
    // and bone 1.
    EXPECT_EQ(d.nTargetNode, -1);
    EXPECT_EQ(d.nSize, 100);
    // The float travels in an integer field, so its bits are read back as a float, not converted.
    EXPECT_EQ(WordFloat(d.nOption), 1.0f);
    EXPECT_EQ(d.nBone[0], 1);
    EXPECT_EQ(effect.GetPickFlags(), 4);

    // An empty name fails and keeps the node.
    const int32_t node = effect.GetNode();
    // The name has to be checked before the old node is released, otherwise a failed call would
    // lose the running effect.
    EXPECT_FALSE(effect.Create("", 0, 0, 0, nullptr, 0, nullptr));
    EXPECT_EQ(effect.GetNode(), node);
    EXPECT_EQ(SFindUnitByNode(node), &effect);

    // Attached to the effect's node, with words 0 to 9, 11 and 12.
    ASSERT_NE(effect.PlayAttachedEffect(3, "aura", 1, &params), -1);
    EXPECT_EQ(d.nPlaceKind, 1);
    EXPECT_EQ(d.nLoop, 1);
    EXPECT_EQ(d.nAttachNode, node);
    EXPECT_EQ(d.nAttachKind, 3);
    EXPECT_EQ(d.Pos.y, 2);
    // This comes from nValueB, not from the block's own nTargetNode of 13, which the global effect
    // below uses as its attach node.
    EXPECT_EQ(d.nTargetNode, 44);
    EXPECT_EQ(d.TargetPos.z, 6);
    EXPECT_EQ(d.nSize, 250);
    EXPECT_EQ(WordFloat(d.nOption), 2.0f);
    EXPECT_EQ(d.nMissile, 9);
    EXPECT_EQ(d.nBone[1], 12);

    // Global effects: words 0, 4 to 9 and 13, then the rotation.
    m_Log.clear();
    ASSERT_TRUE(SPlayGlobalEffect("boom", 1, 2, 3, 100, 200, 300, &params));
    EXPECT_EQ(d.nLoop, 1);
    EXPECT_EQ(d.nAttachNode, 13);
    EXPECT_EQ(d.Pos.x, 1);
    // The block's pair is not used for global effects: the bone stays at 1 although nPair[0] is
    // 11.
    EXPECT_EQ(d.nBone[0], 1);
    ASSERT_EQ(m_Log.size(), 2u);
    // The recorder's next id minus one is the node just handed out. The angles go in as 100, 200,
    // 300 and are sent with the first two exchanged.
    EXPECT_EQ(m_Log[1], Call("SetSceneNodeRotation", m_Graphic.m_nNextNode - 1, 200, 100, 300));
    EXPECT_FALSE(SPlayGlobalEffect("", 1, 2, 3, 0, 0, 0, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Mesh actions

TEST_F(UnitTest, PlayActionRequest)
{
    SMeshUnit mesh;
    Make(mesh);
    mesh.PlayAction("run", 1, -1, 1.5f, 2, 7, 0, 33, 4000);
    const SSceneNodeActionDesc& d = m_Graphic.m_LastAction;
    EXPECT_EQ(d.nNodeID, mesh.GetNode());
    EXPECT_STREQ(d.szAction, "run");
    EXPECT_EQ(d.nOptions[0], 1);  // loops -1: looping
    EXPECT_EQ(d.nOptions[1], 1);
    EXPECT_EQ(d.nOptions[2], 2);
    EXPECT_EQ(WordFloat(d.nOptions[3]), 1.5f);
    EXPECT_EQ(d.nPlayAtOnce, 7);
    // No argument supplies this 0.5; it accompanies the request as a fixed value.
    EXPECT_EQ(WordFloat(d.nOptions2[0]), 0.5f);
    EXPECT_EQ(d.nOptions2[1], 1);  // not flag
    EXPECT_EQ(d.nOptions2[2], 33);
    EXPECT_EQ(d.Rotation.x, 0);
    // The last argument is a yaw, so only y is set and the other two angles stay 0.
    EXPECT_EQ(d.Rotation.y, 4000);
    EXPECT_EQ(d.Rotation.z, 0);
    EXPECT_EQ(m_Log.back(), Call("SetTriggerProperty", mesh.GetNode(), 3));
    EXPECT_EQ(mesh.IsActionLooping("run"), 1);
    // The running action was started with 7. An equal value does not make the channel free, and
    // only a greater one such as 8 does.
    EXPECT_FALSE(mesh.IsActionFree("run", 7));
    EXPECT_TRUE(mesh.IsActionFree("run", 8));

    m_Log.clear();
    mesh.PlayAction("", 1, -1, 1.5f, 2, 7, 0, 33, 4000);
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(UnitTest, ActionOnABusyChannelChangesOnlyTheFreeOne)
{
    SMeshUnit mesh;
    Make(mesh);
    // Mode 0 occupies both channels at once.
    mesh.PlayAction("walk", 0, 1, 1.0f, 2, 5, 0, 0, 0);
    EXPECT_EQ(mesh.GetChannel(0).Name, "walk");
    EXPECT_EQ(mesh.GetChannel(1).Name, "walk");

    // Mode 3 records nothing.
    mesh.PlayAction("blink", 3, 1, 1.0f, 0, 0, 0, 0, 0);
    EXPECT_EQ(mesh.GetChannel(0).Name, "walk");

    // Mode 2 on part 0 while channel 1 plays: only channel 0 takes the action.
    mesh.PlayAction("wave", 2, 1, 2.0f, 0, 9, 0, 0, 0);
    EXPECT_EQ(mesh.GetChannel(0).Name, "wave");
    EXPECT_EQ(mesh.GetChannel(0).fRate, 2.0f);
    EXPECT_EQ(mesh.GetChannel(0).nValue, 9);
    EXPECT_EQ(mesh.GetChannel(1).Name, "walk");
    EXPECT_EQ(mesh.GetChannel(1).nValue, 5);
    // Asking for 2 reports channel 0's action; an index of 3 is out of range and gives null.
    EXPECT_STREQ(mesh.GetActionName(2), "wave");
    EXPECT_STREQ(mesh.GetActionName(1), "walk");
    EXPECT_EQ(mesh.GetActionName(3), nullptr);

    // The end of one channel's action copies the other channel's action into it.
    mesh.OnActionEnd("wave");
    // Channel 0 takes over walk together with its value 5, so later stops and rate changes send
    // the right pair.
    EXPECT_EQ(mesh.GetChannel(0).Name, "walk");
    EXPECT_EQ(mesh.GetChannel(0).nValue, 5);

    // The end of an action both channels play clears both.
    mesh.OnActionEnd("walk");
    EXPECT_EQ(mesh.GetChannel(0).Name, "");
    EXPECT_EQ(mesh.GetChannel(1).Name, "");

    // Mode 2 with an empty other channel takes both channels.
    mesh.PlayAction("jump", 2, 1, 1.0f, 0, 0, 0, 0, 0);
    EXPECT_EQ(mesh.GetChannel(1).Name, "jump");
}

TEST_F(UnitTest, BothChannelsTakeChannelZerosRotation)
{
    SMeshUnit mesh;
    Make(mesh);
    // The channels start with different yaws, 1000 and 2000. Playing on both in mode 0 must bring
    // channel 1 to 1000, or the two halves of one action would face different ways.
    mesh.SetActionRotation(0, 1000, 10, 1, 7);
    mesh.SetActionRotation(1, 2000, 20, 2, 7);
    mesh.PlayAction("idle", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    EXPECT_EQ(mesh.GetChannel(1).nYaw, 1000);
    EXPECT_TRUE(mesh.IsFacing(1000));
}

TEST_F(UnitTest, StopActionSendsTheClearedChannelValue)
{
    SMeshUnit mesh;
    Make(mesh);
    const int32_t n = mesh.GetNode();
    mesh.PlayAction("walk", 0, 1, 1.0f, 2, 5, 0, 0, 0);
    mesh.PlayAction("wave", 2, 1, 1.0f, 0, 9, 0, 0, 0);
    m_Log.clear();
    // Name and value have to be taken before the channel is overwritten: wave with 9 is sent, and
    // afterwards channel 0 holds walk with 5 from channel 1.
    mesh.StopChannelAction(0, true);
    EXPECT_EQ(m_Log, (CallLog{Call("StopSceneNodeAction", n, "wave", 9)}));
    m_Log.clear();
    mesh.StopChannelAction(0, true);  // both channels play walk now
    EXPECT_TRUE(m_Log.empty());
    // With false the shared action is stopped even though the other channel plays it too, and both
    // channels end up without it.
    mesh.StopChannelAction(1, false);
    EXPECT_EQ(m_Log, (CallLog{Call("StopSceneNodeAction", n, "walk", 5)}));
    EXPECT_FALSE(mesh.IsPlayingAction("walk"));
}

TEST_F(UnitTest, SpeedFactorScalesRatesAndPassesUnchanged)
{
    SMeshUnit mesh;
    Make(mesh);
    const int32_t n = mesh.GetNode();
    mesh.PlayAction("run", 2, 1, 1.0f, 0, 3, 0, 0, 0);
    m_Log.clear();

    // A change of 0.004 counts as no change and is not sent.
    mesh.SetSpeedFactor(1.004f);
    EXPECT_TRUE(m_Log.empty());

    mesh.SetSpeedFactor(1.6f);
    // The rate is sent twice because mode 2 with an idle channel 1 put run on both channels, and
    // each channel sends its own.
    EXPECT_EQ(m_Log, (CallLog{Call("SetSceneNodeActionRate", n, 1.6f, "run", 3),
                              Call("SetSceneNodeActionRate", n, 1.6f, "run", 3),
                              Call("SetSceneNodeKinematicsTimeK", n, 1.6f)}));
    // The cache keeps the unscaled rate, and the factor is multiplied in only when sending.
    // Repeated factor changes therefore don't build up.
    EXPECT_EQ(mesh.GetChannel(0).fRate, 1.0f);
    EXPECT_EQ(mesh.GetSpeedFactor(), 1.6f);

    m_Log.clear();
    // The comparison is against the cached 1.0, not the 1.6 last sent.
    mesh.SetActionRate("run", 1.0f);  // unchanged rate: nothing
    EXPECT_TRUE(m_Log.empty());
    mesh.PlayAction("run", 0, 1, 2.0f, 2, 3, 0, 0, 0);
    EXPECT_EQ(WordFloat(m_Graphic.m_LastAction.nOptions[3]), 2.0f * 1.6f);
}

TEST_F(UnitTest, ActionPitchIsLimitedButCachedRaw)
{
    struct Case {
        int32_t pitch, sent;
    };
    // Up to 0x7FFF a pitch is capped at 0x1555; from 0x8000 it is raised to at least 0xEAAB, which
    // is the same distance below 0x10000. So 20000 becomes 5461 and 50000 becomes 60075, while -1
    // passes as it is.
    const Case cases[] = {{20000, 5461},  {50000, 60075}, {0x8000, 0xEAAB}, {0xEAAA, 0xEAAB}, {0xEAAB, 0xEAAB},
                          {0x1555, 0x1555}, {0x1556, 0x1555}, {0x7FFF, 0x1555}, {0, 0},         {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(SMeshUnit::LimitPitch(c.pitch), c.sent) << c.pitch;

    SMeshUnit mesh;
    Make(mesh);
    const int32_t n = mesh.GetNode();
    mesh.SetActionRotation(2, 100, 20000, 7, 7);
    mesh.SetActionRotation(0, 100, 50000, 7, 7);
    // The limit applies to what is sent; the channels below still hold 20000 and 50000.
    EXPECT_EQ(m_Log, (CallLog{Call("SetSceneNodeActionRotation", n, 5461, 100, 7, 2, 7),
                              Call("SetSceneNodeActionRotation", n, 60075, 100, 7, 0, 7)}));
    EXPECT_EQ(mesh.GetChannel(0).nPitch, 50000);
    EXPECT_EQ(mesh.GetChannel(1).nPitch, 20000);

    // Mask 4 caches only the roll.
    mesh.SetActionRotation(2, 999, 999, 42, 4);
    EXPECT_EQ(mesh.GetChannel(0).nRoll, 42);
    EXPECT_EQ(mesh.GetChannel(1).nRoll, 42);
    EXPECT_EQ(mesh.GetChannel(1).nYaw, 100);
    EXPECT_EQ(mesh.GetChannel(1).nPitch, 20000);
    EXPECT_EQ(mesh.GetActionYaw(5), -1);

    // Change is sent only when a selected angle differs from the cache.
    m_Log.clear();
    // Equal to channel 1's cache: yaw 100, raw pitch 20000, roll 42. Comparing the limited pitch
    // 5461 instead would send this on each call.
    mesh.ChangeActionRotation(1, 100, 20000, 42, 300, 7);
    EXPECT_TRUE(m_Log.empty());
    // Only yaw changed, but all three angles go out, with pitch limited again.
    mesh.ChangeActionRotation(1, 200, 20000, 42, 300, 7);
    EXPECT_EQ(m_Log, (CallLog{Call("ChangeSceneNodeActionRotation", n, 5461, 200, 42, 300, 1, 7)}));
    m_Log.clear();
    // Forcing skips the comparison: the same angles as in the call before are sent once more.
    mesh.ForceActionRotation(1, 200, 20000, 42, 50, 7);
    EXPECT_EQ(m_Log, (CallLog{Call("ForceNodeRotation", n, 1, 5461, 200, 42, 50)}));
}

TEST_F(UnitTest, CachedNodeSettings)
{
    SMeshUnit mesh;
    Make(mesh);
    const int32_t n = mesh.GetNode();
    mesh.EnableUseInputSpeed(1);
    mesh.EnableUseInputSpeed(0);
    mesh.SetLogicCollision(0, -1);
    mesh.SetLogicCollision(2, 3);
    mesh.SetLogicCollision(2, 3);
    mesh.PlayAction("run", 0, 0, 1.0f, 2, 0, 0, 0, 0);
    m_Log.clear();
    // Walk is on neither channel, so this sends nothing; only run, started with 0 loops, is
    // switched to looping.
    mesh.EnableActionLoop("walk", 1);
    mesh.EnableActionLoop("run", 1);
    EXPECT_EQ(m_Log, (CallLog{Call("EnableSceneNodeActionLoop", n, "run", 1)}));
    EXPECT_EQ(mesh.IsActionLooping("run"), 1);
}

// ---------------------------------------------------------------------------------------------
// Image units

TEST_F(UnitTest, ImageUnits)
{
    SClientImageUnit image;
    image.SetPos(1, 2, 3);  // no image unit yet
    EXPECT_TRUE(m_Log.empty());

    ASSERT_TRUE(image.Create("logo"));
    const int32_t first = image.GetID();
    ASSERT_TRUE(image.Create("logo2"));
    // The old unit is destroyed before the new one is created. The expected text has to match the
    // recorder's spelling of the call name exactly.
    EXPECT_EQ(m_Log, (CallLog{"CreateImageUnit(logo)", Call("DestoryImageUnit", first), "CreateImageUnit(logo2)"}));

    m_Log.clear();
    image.SetPos(1, 2, 3);
    image.SetAlpha(0.5f);
    // The position call carries one extra argument, 0, after the coordinates.
    EXPECT_EQ(m_Log, (CallLog{Call("SetImageUnitPos", image.GetID(), 1, 2, 3, 0),
                              Call("SetImageUnitAlpha", image.GetID(), 0.5f)}));

    // An empty name destroys the current unit and fails; later operations send nothing.
    m_Log.clear();
    const int32_t second = image.GetID();
    // This differs from SEffectUnit::Create, which keeps its node when the name is empty.
    EXPECT_FALSE(image.Create(""));
    EXPECT_EQ(image.GetID(), -1);
    image.SetAlpha(1.0f);
    image.Destroy();
    EXPECT_EQ(m_Log, (CallLog{Call("DestoryImageUnit", second)}));

    int32_t value = 9;
    // Without a unit the output is set to 0 rather than left at 9.
    image.GetImage(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(image.GetAlpha(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Null facade

TEST_F(UnitTest, NullFacadeMakesEveryUnitCallANoOp)
{
    SMeshUnit mesh;
    Make(mesh);
    const int32_t node = mesh.GetNode();
    // Removed after creation, so the mesh still holds a valid node id. A check of the node alone
    // would let these calls through to a null pointer; the facade must be looked at on each call.
    SSetClientGraphic(nullptr);

    mesh.PlayAction("run", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    mesh.SetSpeedFactor(2.0f);
    mesh.SetActionRotation(2, 1, 2, 3, 7);
    mesh.SetPos(1, 2, 3);
    mesh.SetVisible(0, 0);
    mesh.SetAttachColor("a", 0);
    EXPECT_EQ(mesh.PlayAttachedEffect(1, "aura", 0, nullptr), -1);
    EXPECT_FALSE(mesh.IsPlayingAction("run"));
    // The requested 2.0 is not stored either. Keeping it would leave the unit believing in a
    // factor that was never sent.
    EXPECT_EQ(mesh.GetSpeedFactor(), 1.0f);

    SMeshUnit other;
    EXPECT_FALSE(other.Create(0, nullptr, 1));
    SEffectUnit effect;
    EXPECT_FALSE(effect.Create("fire", 0, 0, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(SPlayGlobalEffect("fire", 0, 0, 0, 0, 0, 0, nullptr));
    SClientImageUnit image;
    EXPECT_FALSE(image.Create("logo"));
    SResetUnitPositions();
    EXPECT_TRUE(m_Log.empty());

    // Destroy without facade still drops the map entry, so no stale unit is found.
    mesh.Destroy();
    EXPECT_EQ(SFindUnitByNode(node), nullptr);
    EXPECT_TRUE(m_Log.empty());
}

}  // namespace
