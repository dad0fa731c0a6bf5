// Ground objects: adding onto the local player's map, lifetimes, the pool limit, pick-ups and
// the nearest-object search.
#include <gtest/gtest.h>

#include <utility>

#include "client/logic/item/obj_set.h"
#include "tests/client/logic/map/map_test_util.h"

namespace {

// The add record: id, template, dropper, landing point, colour, kind and drop mode, name.
std::vector<uint8_t> ObjAddMsg(uint32_t id, int16_t templateId, int32_t x, int32_t y, uint8_t kind,
                               int32_t dropper = 0, uint8_t dropMode = 0)
{
    // Numbers are stored low byte first: the id in bytes 1 to 4, the template in 5 and 6, the
    // dropper in 7 to 10, x in 11 to 14 and y in 15 to 18. Bytes 19 to 22 stay zero.
    std::vector<uint8_t> m(OBJ_ADD_MSG_LEN, 0);
    m[0] = 112;
    auto put32 = [&m](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(1, id);
    m[5] = static_cast<uint8_t>(templateId);
    m[6] = static_cast<uint8_t>(static_cast<uint16_t>(templateId) >> 8);
    put32(7, static_cast<uint32_t>(dropper));
    put32(11, static_cast<uint32_t>(x));
    put32(15, static_cast<uint32_t>(y));
    m[23] = 2;
    // The kind takes the high four bits and the drop mode the low four, so kind 1 with mode 3
    // gives 0x13. A mode above 15 would spill into the kind.
    m[24] = static_cast<uint8_t>(kind << 4 | dropMode);
    const char name[] = "loot";
    // sizeof counts the terminating zero, so five bytes are copied for "loot".
    std::memcpy(&m[25], name, sizeof name);
    return m;
}

// Builds the removal record: id in bytes 1 to 4, reason in byte 5, the picker's player id in bytes
// 6 to 9, low byte first. The tests here send reason 4 and vary the picker.
std::vector<uint8_t> ObjRmvMsg(uint32_t id, uint8_t reason, uint32_t picker)
{
    std::vector<uint8_t> m(OBJ_RMV_MSG_LEN, 0);
    m[0] = 113;
    for (int i = 0; i < 4; ++i) {
        m[1 + i] = static_cast<uint8_t>(id >> (8 * i));
        m[6 + i] = static_cast<uint8_t>(picker >> (8 * i));
    }
    m[5] = reason;
    return m;
}

class ObjSetFixture : public maptest::MapFixture {
protected:
    void WriteMapFiles() override
    {
        // Templates 1..3: lifetimes 0, 5000 and 10.
        std::vector<std::vector<std::string>> rows = {{"1", "a", "0"}, {"2", "b", "5000"}, {"3", "c", "10"}};
        // The third column is the lifetime. Template 9, which one test asks for, has no row on
        // purpose.
        WriteTable("settings/item/obj.txt", SGetObjTemplateCreator(), rows);
    }
    void RegisterMoreCfgs() override { ASSERT_TRUE(m_Mgr->RegisterCfg("obj", &SGetObjTemplateCreator(), 1)); }
    void SetUp() override
    {
        // The base comes first, since the map, script environment and world used below are its
        // work; the pool must exist before the first object is added.
        maptest::MapFixture::SetUp();
        ASSERT_TRUE(SCreateObjPool());
        m_World.m_pObjSet = &m_Objs;
        // No core: no time triggers, the ticks are called by hand.
        ASSERT_TRUE(m_Objs.Init());
        // The program's table gives the maps and characters the module's answers.
        m_RemoverBefore = std::exchange(znvtest::TestLinks().pfnMapObjRemover, &SObjSetRemoveFromClearedMap);
        m_ReleaserBefore = std::exchange(znvtest::TestLinks().pfnNpcDropReleaser, &SObjSetReleaseHeldDrop);
        m_Map = OpenMap(1);
        ASSERT_NE(m_Map, nullptr);
        m_Self = SpawnLocal(m_Map, 500, 500);
        ASSERT_NE(m_Self, nullptr);
        // Removal records naming picker 77 therefore count as the local player's own pick-up; the
        // tests use 12 for somebody else.
        m_Self->SetPlayerId(77);
        ASSERT_TRUE(m_Env->DoString("OnRepresentEvent = { ObjAdd = function(o) LOG[#LOG + 1] = 'Add' end,"
                                    " ObjRmv = function(o) LOG[#LOG + 1] = 'Rmv' end }"));
    }
    void TearDown() override
    {
        // Objects go first, while their map and pool still exist. The pool is destroyed last,
        // after the base has taken the map down.
        m_Objs.RemoveAllObj();
        m_World.m_pObjSet = nullptr;
        znvtest::TestLinks().pfnMapObjRemover = m_RemoverBefore;
        znvtest::TestLinks().pfnNpcDropReleaser = m_ReleaserBefore;
        maptest::MapFixture::TearDown();
        SDestroyObjPool();
    }
    void Send(const std::vector<uint8_t>& m) { m_Objs.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // Goes from id to pool index to object on each call, so a test sees null as soon as the object
    // has left the set.
    SObj* Obj(uint32_t id) { return SGetObj(m_Objs.FindObjIndexByID(id)); }

    SObjSet m_Objs;
    SLMap* m_Map = nullptr;
    SNpc* m_Self = nullptr;
    SMapObjRemover m_RemoverBefore = nullptr;
    SNpcDropReleaser m_ReleaserBefore = nullptr;
};

// Template lifetimes are held between 60 and 3600: 0 becomes 60 and 5000 becomes 3600. An unknown
// template also gets 60 and is still added.
TEST_F(ObjSetFixture, LifetimesAreBoundedAndTheSeventhObjectIsDropped)
{
    Send(ObjAddMsg(1, 1, 100, 100, 1));
    Send(ObjAddMsg(2, 2, 100, 100, 1));
    Send(ObjAddMsg(3, 9, 100, 100, 1));
    ASSERT_NE(Obj(1), nullptr);
    EXPECT_EQ(Obj(1)->m_Lifetime, 60);
    EXPECT_EQ(Obj(2)->m_Lifetime, 3600);
    EXPECT_EQ(Obj(3)->m_Lifetime, 60);  // no row
    EXPECT_STREQ(Obj(1)->GetName(), "loot");
    EXPECT_EQ(Obj(1)->GetType(), 1);
    EXPECT_FALSE(Obj(1)->CanPick());
    EXPECT_EQ(TakeLog(), "Add Add Add");
    // Three objects exist already, so ids 4 to 6 fill the pool's six slots and id 7 finds none
    // left.
    for (uint32_t id = 4; id <= 7; ++id)
        Send(ObjAddMsg(id, 3, 100, 100, 1));
    EXPECT_NE(Obj(6), nullptr);
    EXPECT_EQ(Obj(7), nullptr);
    EXPECT_EQ(SGetObjPool()->GetUsedCount(), OBJ_POOL_ELEMENTS);
}

TEST_F(ObjSetFixture, ARepeatedIdAndAMissingPlayerLeakNoSlot)
{
    Send(ObjAddMsg(5, 1, 100, 100, 1));
    // The second add replaces the first: one slot stays in use and x is now 200.
    Send(ObjAddMsg(5, 1, 200, 200, 1));
    EXPECT_EQ(SGetObjPool()->GetUsedCount(), 1);
    EXPECT_EQ(Obj(5)->m_Pos.x, 200);
    // Off the map: taken away again at once.
    Send(ObjAddMsg(6, 1, 10000000, 100, 1));
    EXPECT_EQ(Obj(6), nullptr);
    EXPECT_EQ(SGetObjPool()->GetUsedCount(), 1);
    // A short record is refused.
    std::vector<uint8_t> shortMsg = ObjAddMsg(8, 1, 100, 100, 1);
    shortMsg.resize(OBJ_ADD_MSG_LEN - 1);
    Send(shortMsg);
    EXPECT_EQ(Obj(8), nullptr);
}

TEST_F(ObjSetFixture, PickUpsByOthersRemoveAtOnceAndOwnOnesAfterThreeSeconds)
{
    Send(ObjAddMsg(1, 2, 100, 100, 1));
    Send(ObjAddMsg(2, 2, 100, 100, 1));
    TakeLog();
    Send(ObjRmvMsg(1, 4, 12));
    EXPECT_EQ(Obj(1), nullptr);
    // An own pick-up keeps the object, marks it as picked and cuts its lifetime to 3, so it lasts
    // through two one-second ticks and goes on the third.
    Send(ObjRmvMsg(2, 4, 77));
    ASSERT_NE(Obj(2), nullptr);
    EXPECT_EQ(Obj(2)->m_Picked, 1);
    EXPECT_EQ(Obj(2)->m_Lifetime, 3);
    // An unknown id is ignored.
    Send(ObjRmvMsg(99, 4, 77));
    m_Objs.TimeTrigger1FPS();
    m_Objs.TimeTrigger1FPS();
    EXPECT_NE(Obj(2), nullptr);
    m_Objs.TimeTrigger1FPS();
    EXPECT_EQ(Obj(2), nullptr);
    // Three calls for two objects: ObjRmv does not run exactly once per object.
    EXPECT_EQ(TakeLog(), "Rmv Rmv Rmv");
}

TEST_F(ObjSetFixture, NearestSearchAdmitsKindsByFlagsAndPrefersTheLowerId)
{
    // The four objects lie 100 units from the search point, one on each side, so distance cannot
    // decide and the lowest admitted id wins.
    Send(ObjAddMsg(10, 1, 600, 500, 2));
    Send(ObjAddMsg(11, 1, 500, 600, 3));
    Send(ObjAddMsg(12, 1, 400, 500, 0));
    Send(ObjAddMsg(13, 1, 500, 400, 1));
    const SLogicVectorBase at{500, 500, 0};
    EXPECT_EQ(m_Objs.FindNearestObj(at, 7), m_Objs.FindObjIndexByID(10));
    // Flag 2 passes over ids 10 and 11, of kinds 2 and 3, although their ids are lower; flag 4
    // picks out kind 3.
    EXPECT_EQ(m_Objs.FindNearestObj(at, 2), m_Objs.FindObjIndexByID(12));
    EXPECT_EQ(m_Objs.FindNearestObj(at, 4), m_Objs.FindObjIndexByID(11));
    // Own pick-ups leave objects in the set for a while, yet the search must no longer offer them.
    Send(ObjRmvMsg(12, 4, 77));
    Send(ObjRmvMsg(13, 4, 77));
    EXPECT_EQ(m_Objs.FindNearestObj(at, 2), -1);
}

TEST_F(ObjSetFixture, ObjectsGoWithTheirMapAndWithEveryObjectRemoval)
{
    Send(ObjAddMsg(1, 1, 100, 100, 1));
    Send(ObjAddMsg(2, 1, 100, 100, 1));
    m_Objs.RemoveAllObj();
    EXPECT_EQ(SGetObjPool()->GetUsedCount(), 0);
    Send(ObjAddMsg(3, 1, 100, 100, 1));
    // Taking the map down reaches the object set through pfnMapObjRemover, which SetUp pointed at
    // SObjSetRemoveFromClearedMap.
    m_Map->Uninit();
    EXPECT_EQ(Obj(3), nullptr);
    EXPECT_EQ(SGetObjPool()->GetUsedCount(), 0);
}

TEST_F(ObjSetFixture, HeldDropsWaitForTheirCharacterToLeave)
{
    SNpc* monster = Spawn(m_Map, 300, 300);
    ASSERT_NE(monster, nullptr);
    // Drop mode 3 holds the object until the dropper leaves, and its id waits in the character's
    // pending list. Mode 0 throws it at once and leaves no pending entry.
    Send(ObjAddMsg(1, 1, 100, 100, 1, monster->GetId(), 3));
    Send(ObjAddMsg(2, 1, 100, 100, 1, monster->GetId(), 0));
    ASSERT_NE(Obj(1), nullptr);
    EXPECT_EQ(Obj(1)->m_State, SObj::STATE_LYING) << "held";
    EXPECT_EQ(Obj(2)->m_State, SObj::STATE_DROPPING) << "thrown at once";
    EXPECT_EQ(monster->GetPendingDrops(), std::vector<uint32_t>{1});
    Send(ObjRmvMsg(1, 4, 12));
    Send(ObjAddMsg(3, 1, 100, 100, 1, monster->GetId(), 3));
    // Leaving the map runs the releaser link, which sets held object 3 falling. Object 1 was
    // already picked up while its dropper was still there.
    m_Map->RemoveNpc(monster);
    EXPECT_TRUE(monster->GetPendingDrops().empty());
    EXPECT_EQ(Obj(3)->m_State, SObj::STATE_DROPPING) << "released when its character leaves the map";
}

}  // namespace
