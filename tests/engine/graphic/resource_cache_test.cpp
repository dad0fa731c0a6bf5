// Resource cache: sharing by class and name, the idle purge on the test clock, purge-all and the
// teardown report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "system/time.h"
#include "tests/engine/graphic/resource_test_util.h"

ZNV_DECLARE_EXTRA_RUNTIME(STestCountedMesh)

namespace {

// Tests drive the millisecond clock by hand.
class ResourceCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        znvtest::RegisterResourceTestClasses();
        ZnvBindClass_STestCountedMesh();
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override { SClearTestMilliSecondes(); }
    ScopedCache cache;
};

// Marks objects it sees destroyed.
int g_destroyed = 0;

}  // namespace

TEST_F(ResourceCacheTest, SameClassAndNameGiveTheSameObject)
{
    SGraphicObject* a = cache->GetOrCreate("STestMesh", "rock", 1);
    SGraphicObject* b = cache->GetOrCreate("STestMesh", "rock", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->GetName(), "rock");
    EXPECT_EQ(a->GetRef(), 3);
    EXPECT_FALSE(a->IsLoadPending());  // the cache never loads
    a->Release();
    b->Release();
    EXPECT_EQ(a->GetRef(), 1);
    EXPECT_EQ(cache->Find(SResourceCache::MakeKey("STestMesh", "rock")), a);
    EXPECT_NE(cache->GetOrCreate("STestMesh", "stone", 1), a);
    cache->Find(SResourceCache::MakeKey("STestMesh", "stone"))->Release();  // the caller's reference
}

TEST_F(ResourceCacheTest, RefusedNames)
{
    EXPECT_EQ(cache->GetOrCreate("SParticleEmitter", "p", 1), nullptr);  // no folder
    EXPECT_EQ(cache->GetOrCreate("SNoSuchClass", "p", 1), nullptr);
    EXPECT_EQ(cache->GetOrCreate("SMaterial", "p", 1), nullptr);  // abstract
    EXPECT_EQ(cache->GetOrCreate(nullptr, "p", 1), nullptr);
    EXPECT_EQ(cache->GetOrCreate("STestMesh", nullptr, 1), nullptr);
    EXPECT_EQ(cache->GetOrCreate("STestMaterial", "absent", 0), nullptr);  // create 0
    EXPECT_EQ(cache->GetCount(), 0u);
}

// Misses made again and again under new names, classes taken in turn: each name gets its own
// class every time, or none, whatever class a miss made an object of before it.
TEST_F(ResourceCacheTest, EveryMissMakesTheClassOfItsOwnName)
{
    struct Case {
        const char* className;
        const char* made;  // the class of the object made, or null for none
    };
    const std::string longName(300, 'C');
    const Case cases[] = {
        {"STestMesh", "STestMesh"},
        {"STestMaterial", "STestMaterial"},
        {"SParticleEmitter", nullptr},  // no folder
        {"STestMeshes", nullptr},       // a known class's name and more
        {"STestMes", nullptr},          // a known class's name cut short
        {"SMaterial", nullptr},         // abstract
        {longName.c_str(), nullptr},
        {"SNoSuchClass", nullptr},
    };
    for (int pass = 0; pass < 3; ++pass)
        for (const Case& c : cases) {
            const std::string name = "o" + std::to_string(pass);
            SGraphicObject* o = cache->GetOrCreate(c.className, name.c_str(), 1);
            if (c.made == nullptr) {
                EXPECT_EQ(o, nullptr) << c.className << " pass " << pass;
                continue;
            }
            ASSERT_NE(o, nullptr) << c.className << " pass " << pass;
            EXPECT_STREQ(o->GetClass()->m_pszClassName, c.made) << "pass " << pass;
            EXPECT_STREQ(o->GetName(), name.c_str());
            o->Release();
        }
    EXPECT_EQ(cache->GetCount(), 6u);
}

// A miss files its object where its lookup's walk ended: names made in a scrambled key order, the
// first and the last of the keys among them, are each found again as the one object made for them.
TEST_F(ResourceCacheTest, MissesInAnyKeyOrderAreEachFoundAgain)
{
    std::vector<std::string> names;
    for (int i = 0; i < 48; ++i)
        names.push_back("n" + std::to_string((i * 29) % 48));
    std::vector<SGraphicObject*> made;
    for (const std::string& name : names) {
        made.push_back(cache->GetOrCreate("STestMesh", name.c_str(), 1));
        ASSERT_NE(made.back(), nullptr) << name;
    }
    EXPECT_EQ(cache->GetCount(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(cache->Find(SResourceCache::MakeKey("STestMesh", names[i].c_str())), made[i]) << names[i];
        SGraphicObject* again = cache->GetOrCreate("STestMesh", names[i].c_str(), 1);
        EXPECT_EQ(again, made[i]) << names[i];
        EXPECT_STREQ(again->GetName(), names[i].c_str());
        again->Release();
        made[i]->Release();
    }
    EXPECT_EQ(cache->GetCount(), names.size());
}

TEST_F(ResourceCacheTest, KeyIsTheCrcOfClassHashName)
{
    EXPECT_EQ(SResourceCache::MakeKey("SStaticMesh", "rock"), SToCrc32("SStaticMesh#rock", 16));
    EXPECT_EQ(SResourceCache::MakeKey(nullptr, "rock"), 0xFFFFFFFFu);
    EXPECT_EQ(SResourceCache::MakeKey("SStaticMesh", nullptr), 0xFFFFFFFFu);
    // Long names are keyed by the first 255 formatted characters.
    std::string a(300, 'a');
    std::string b = a + "b";
    EXPECT_EQ(SResourceCache::MakeKey("STestMesh", a.c_str()), SResourceCache::MakeKey("STestMesh", b.c_str()));
    // Around the cut, the class name itself long enough to reach it too.
    for (const std::string& cls : {std::string("STestMesh"), std::string(254, 'C'), std::string(255, 'C'),
                                   std::string(300, 'C')})
        for (size_t length : {0u, 1u, 244u, 245u, 246u, 300u}) {
            const std::string name(length, 'n');
            const std::string text = (cls + "#" + name).substr(0, 255);
            EXPECT_EQ(SResourceCache::MakeKey(cls.c_str(), name.c_str()), SToCrc32(text.data(), int(text.size())))
                << cls.size() << " + " << length;
        }
}

TEST_F(ResourceCacheTest, PurgeRunsOnlyOnceThePeriodHasPassed)
{
    SGraphicObject* rock = cache->GetOrCreate("STestMesh", "rock", 1);
    rock->Release();
    for (int i = 0; i < 119; ++i)
        cache->Purge(0.1f);  // 11.9 s
    EXPECT_GT(cache->GetElapsed(), 11.8f);
    SAdvanceTestMilliSecondes(20000);
    EXPECT_EQ(cache->GetCount(), 1u);  // no walk yet: the stamp of the hand-out still stands
    cache->Purge(0.2f);                 // 12.1 s: walks, finds it idle for 20 s, releases it
    EXPECT_EQ(cache->GetCount(), 0u);
    EXPECT_EQ(cache->GetElapsed(), 0.0f);
}

TEST_F(ResourceCacheTest, IdleObjectGoesAtTheFirstPassTwelveSecondsAfterItsStamp)
{
    SGraphicObject* rock = cache->GetOrCreate("STestMesh", "rock", 1);  // stamped at 1000
    SAdvanceTestMilliSecondes(11999);
    rock->Release();
    cache->Purge(12.0f);
    EXPECT_EQ(cache->GetCount(), 1u);  // 11999 ms after the stamp
    SAdvanceTestMilliSecondes(1);
    cache->Purge(12.0f);
    EXPECT_EQ(cache->GetCount(), 0u);  // 12000 ms
}

TEST_F(ResourceCacheTest, LowMemoryShortensThePeriodNotTheIdleTime)
{
    cache->SetLowMemState(true);
    SGraphicObject* rock = cache->GetOrCreate("STestMesh", "rock", 1);
    rock->Release();
    cache->Purge(4.9f);
    EXPECT_GT(cache->GetElapsed(), 4.8f);
    cache->Purge(0.1f);
    EXPECT_EQ(cache->GetElapsed(), 0.0f);  // walked at 5 s
    SAdvanceTestMilliSecondes(12000);
    cache->Purge(5.0f);
    EXPECT_EQ(cache->GetCount(), 0u);
}

TEST_F(ResourceCacheTest, HeldObjectLosesItsStampAndStartsAgainWhenFreed)
{
    SGraphicObject* rock = cache->GetOrCreate("STestMesh", "rock", 1);
    SAdvanceTestMilliSecondes(50000);
    cache->Purge(12.0f);  // count 2: stamp 0
    EXPECT_EQ(rock->GetLastUse(), 0u);
    rock->Release();
    cache->Purge(12.0f);  // count 1, stamp 0: stamped now
    EXPECT_EQ(rock->GetLastUse(), 51000u);
    SAdvanceTestMilliSecondes(11000);
    cache->Purge(12.0f);
    EXPECT_EQ(cache->GetCount(), 1u);
    SAdvanceTestMilliSecondes(1000);
    cache->Purge(12.0f);
    EXPECT_EQ(cache->GetCount(), 0u);
}

namespace {

// Accepts every request and never completes it.
}  // namespace

TEST_F(ResourceCacheTest, PendingObjectSurvivesPurgeAndPurgeAll)
{
    SParkingLoader loader;
    SSetResourceLoader(&loader);
    SGraphicObject* rock = cache->GetOrCreate("STestMesh", "rock", 1);
    ASSERT_NE(rock->RequestAsyncLoad(), 0);
    rock->Release();
    cache->Purge(12.0f);
    SAdvanceTestMilliSecondes(100000);
    cache->Purge(12.0f);
    cache->PurgeAll();
    EXPECT_EQ(cache->GetCount(), 1u);
    rock->FileOverlapAsynComplete(nullptr, 0);
    cache->PurgeAll();
    EXPECT_EQ(cache->GetCount(), 0u);
    SSetResourceLoader(nullptr);
}

TEST_F(ResourceCacheTest, PurgeAllReleasesObjectsFreedByTheirHoldersInLaterWalks)
{
    // The holder's key sorts after the held object's, so the first walk cannot free both.
    const char* holderName = nullptr;
    const char* heldName = nullptr;
    static const char* kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const char* h : kNames)
        for (const char* d : kNames)
            if (!holderName && strcmp(h, d) != 0 &&
                SResourceCache::MakeKey("STestMesh", d) < SResourceCache::MakeKey("STestMesh", h)) {
                holderName = h;
                heldName = d;
            }
    ASSERT_NE(holderName, nullptr);
    STestMesh* holder = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", holderName, 1));
    holder->m_pRef = cache->GetOrCreate("STestMesh", heldName, 1);
    holder->Release();
    cache->PurgeAll();
    EXPECT_EQ(cache->GetCount(), 0u);
}

ZNV_DECLARE_EXTRA_RUNTIME(STestCountedMesh)
class STestCountedMesh : public SGraphicObject {
    ZNV_DECLARE_CLASS(STestCountedMesh)
public:
    ~STestCountedMesh() override { ++g_destroyed; }
};
ZNV_REGISTER_CLASS(STestCountedMesh, SStaticMesh)

TEST_F(ResourceCacheTest, TeardownReportsObjectsStillHeldAndReleasesThemOnce)
{
    g_destroyed = 0;
    SGraphicObject* held = cache->GetOrCreate("STestCountedMesh", "held", 1);
    SGraphicObject* idle = cache->GetOrCreate("STestCountedMesh", "idle", 1);
    idle->Release();
    LogCapture log;
    cache.Destroy();
    EXPECT_EQ(log.Text(), "Zenvor Graphic held is unfree \n");
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(held->GetRef(), 1);
    EXPECT_EQ(SGetResourceCache(), nullptr);
    held->Release();
    EXPECT_EQ(g_destroyed, 2);
}
