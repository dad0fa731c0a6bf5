// The resource loader: requests and completions, the completion budget, missing files, the
// synchronous load with its bound, and the map camera-track list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "engine/core/camera_action.h"
#include "engine/graphic/file_loader.h"
#include "system/time.h"
#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

using znvtest::Le32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

// A loader whose requests are run by the test thread, installed for the test's lifetime.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        znvtest::RegisterResourceTestClasses();
        ASSERT_TRUE(loader.CreateRings());
        SSetResourceLoader(&loader);
    }
    void TearDown() override { SSetResourceLoader(nullptr); }

    // A cached STestMesh whose file holds value.
    STestMesh* CachedMeshWithFile(const char* name, uint32_t value)
    {
        STestMesh* mesh = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", name, 1));
        znvtest::WriteFile(root / (std::string("Mesh/") + name + ".STestMesh"),
                           ResourceImage(name, Le32(value) + Text("") + Le32(0) + Le32(0)));
        return mesh;
    }

    znvtest::EngineDataRoot root;
    ScopedCache cache;
    SFileAsynLoader loader;
};

}  // namespace

TEST_F(LoaderFixture, RequestReadsTheFileAndTheCompletionParsesIt)
{
    STestMesh* mesh = CachedMeshWithFile("rock", 42);
    EXPECT_NE(mesh->RequestAsyncLoad(), 0);
    EXPECT_TRUE(mesh->IsLoadPending());
    EXPECT_EQ(mesh->RequestAsyncLoad(), 0);  // already pending
    loader.ProcessRequests();
    EXPECT_TRUE(mesh->IsLoadPending());  // parsed only on the engine thread
    loader.ProcessCompleted();
    EXPECT_FALSE(mesh->IsLoadPending());
    EXPECT_TRUE(mesh->IsLoaded());
    EXPECT_EQ(mesh->m_nValue, 42u);
    // A loaded object can be loaded again.
    EXPECT_NE(mesh->RequestAsyncLoad(), 0);
    EXPECT_FALSE(mesh->IsLoaded());
    loader.ProcessRequests();
    loader.ProcessCompleted();
    EXPECT_TRUE(mesh->IsLoaded());
    mesh->Release();
}

TEST_F(LoaderFixture, MissingFileFailsTheObjectForGood)
{
    LogCapture log;
    STestMesh* mesh = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "absent", 1));
    mesh->RequestAsyncLoad();
    loader.ProcessRequests();
    EXPECT_EQ(log.Text(), "Zenvor Graphic Warning Load File Mesh/absent.STestMesh FAILED!!\n");
    loader.ProcessCompleted();
    EXPECT_FALSE(mesh->IsLoadPending());
    EXPECT_TRUE(mesh->IsLoadFailed());
    EXPECT_EQ(mesh->RequestAsyncLoad(), 0);  // refused from now on
    EXPECT_FALSE(mesh->IsLoadPending());
    EXPECT_EQ(SLoadResourceSync(mesh), 0);  // at once
    mesh->Release();
}

TEST_F(LoaderFixture, EmptyOrDamagedFileFailsTheObject)
{
    STestMesh* empty = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "empty", 1));
    znvtest::WriteFile(root / "Mesh/empty.STestMesh", "");
    STestMesh* cut = CachedMeshWithFile("cut", 1);
    znvtest::WriteFile(root / "Mesh/cut.STestMesh", ResourceImage("cut", "\x01"));
    empty->RequestAsyncLoad();
    cut->RequestAsyncLoad();
    loader.ProcessRequests();
    loader.ProcessCompleted();
    EXPECT_TRUE(empty->IsLoadFailed());
    EXPECT_TRUE(cut->IsLoadFailed());
    empty->Release();
    cut->Release();
}

// The loader reads each file into room a parsed one gave back: a file read after a longer one
// is parsed from its own bytes alone, the longer one's remains past its end unseen, one load
// after another.
TEST_F(LoaderFixture, AFileReadIntoTheRoomOfALongerOneIsParsedFromItsOwnBytes)
{
    const std::string label(600, 'x');
    const std::string whole = ResourceImage("long", Le32(9) + Text(label) + Le32(0) + Le32(0));
    for (int round = 0; round < 2; ++round) {
        const std::string tag = std::to_string(round);
        STestMesh* longer = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", ("long" + tag).c_str(), 1));
        znvtest::WriteFile(root / ("Mesh/long" + tag + ".STestMesh"), whole);
        longer->RequestAsyncLoad();
        loader.ProcessRequests();
        loader.ProcessCompleted();
        ASSERT_TRUE(longer->IsLoaded()) << round;
        EXPECT_EQ(longer->m_strLabel, label) << round;
        // The same image cut within its label: whole, it would read as the longer one did.
        STestMesh* cut = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", ("cut" + tag).c_str(), 1));
        znvtest::WriteFile(root / ("Mesh/cut" + tag + ".STestMesh"), whole.substr(0, whole.size() / 2));
        STestMesh* shorter = CachedMeshWithFile(("short" + tag).c_str(), 3);
        cut->RequestAsyncLoad();
        shorter->RequestAsyncLoad();
        loader.ProcessRequests();
        loader.ProcessCompleted();
        EXPECT_TRUE(cut->IsLoadFailed()) << round;
        ASSERT_TRUE(shorter->IsLoaded()) << round;
        EXPECT_EQ(shorter->m_nValue, 3u) << round;
        EXPECT_EQ(shorter->m_strLabel, "") << round;
        longer->Release();
        cut->Release();
        shorter->Release();
    }
}

TEST_F(LoaderFixture, CompletionOfAnObjectNoLongerCachedIsDropped)
{
    STestMesh* mesh = CachedMeshWithFile("gone", 5);
    mesh->RequestAsyncLoad();
    mesh->Release();
    cache->Purge(12.0f);  // pending: kept
    EXPECT_EQ(cache->GetCount(), 1u);
    loader.ProcessRequests();
    // The entry goes before the completion arrives (a map close releasing what only it held).
    mesh->FileOverlapAsynComplete(nullptr, 0xFFFFFFFFu);
    cache->PurgeAll();
    EXPECT_EQ(cache->GetCount(), 0u);
    loader.ProcessCompleted();  // nobody to complete; the buffer is freed
}

TEST_F(LoaderFixture, NegativeBudgetRunsFiveCompletionsAndRaisesTheCounterFourTimes)
{
    int32_t budget = -10;
    loader.SetBudgetCounter(&budget);
    std::vector<STestMesh*> meshes;
    for (int i = 0; i < 7; ++i) {
        meshes.push_back(CachedMeshWithFile(("m" + std::to_string(i)).c_str(), i));
        meshes.back()->RequestAsyncLoad();
    }
    loader.ProcessRequests();
    loader.ProcessCompleted();
    int loaded = 0;
    for (STestMesh* m : meshes)
        loaded += m->IsLoaded() ? 1 : 0;
    EXPECT_EQ(loaded, 5);
    EXPECT_EQ(budget, -6);

    budget = 1;  // positive: everything waiting runs
    loader.ProcessCompleted();
    for (STestMesh* m : meshes) {
        EXPECT_TRUE(m->IsLoaded());
        m->Release();
    }
    EXPECT_EQ(budget, 1);
}

// A cached object whose name is longer than an object keeps is asked for by the name it keeps,
// and its completion finds it under the key the cache gave it: it loads, where it stayed pending.
TEST_F(LoaderFixture, CachedObjectWithANameCutShortStillCompletes)
{
    const std::string asked(200, 'n');
    const std::string kept(SObject::NAME_SIZE - 1, 'n');
    STestMesh* mesh = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", asked.c_str(), 1));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(std::string(mesh->GetName()), kept);
    znvtest::WriteFile(root / ("Mesh/" + kept + ".STestMesh"),
                       ResourceImage(kept.c_str(), Le32(7) + Text("") + Le32(0) + Le32(0)));
    ASSERT_NE(mesh->RequestAsyncLoad(), 0);
    loader.ProcessRequests();
    loader.ProcessCompleted();
    EXPECT_FALSE(mesh->IsLoadPending());
    EXPECT_TRUE(mesh->IsLoaded());
    EXPECT_EQ(mesh->m_nValue, 7u);
    EXPECT_EQ(loader.PendingLoads(), 0u);
    mesh->Release();
}

// The loads still to end are counted, and the oldest of them named, as they end a few a frame
// (the completion budget spent), over more loads than one frame ends; the loader asked again
// once all have ended starts its count anew.
TEST_F(LoaderFixture, PendingLoadsCountAndNameTheOldestAsTheyEnd)
{
    int32_t budget = -1000;
    loader.SetBudgetCounter(&budget);
    std::vector<STestMesh*> meshes;
    for (int i = 0; i < 100; ++i) {
        meshes.push_back(CachedMeshWithFile(("p" + std::to_string(i)).c_str(), uint32_t(i)));
        ASSERT_NE(meshes.back()->RequestAsyncLoad(), 0);
    }
    std::string oldest;
    EXPECT_EQ(loader.PendingLoads(&oldest), 100u);
    EXPECT_EQ(oldest, "Mesh/p0.STestMesh");
    loader.ProcessRequests();
    size_t ended = 0;
    for (int frame = 0; frame < 100 && ended < meshes.size(); ++frame) {
        loader.ProcessCompleted();
        ended = 0;
        while (ended < meshes.size() && meshes[ended]->IsLoaded()) ++ended;
        ASSERT_EQ(loader.PendingLoads(&oldest), meshes.size() - ended) << frame;
        EXPECT_EQ(oldest, ended < meshes.size() ? "Mesh/p" + std::to_string(ended) + ".STestMesh" : std::string())
            << frame;
    }
    EXPECT_EQ(ended, meshes.size());
    ASSERT_NE(meshes[3]->RequestAsyncLoad(), 0);
    EXPECT_EQ(loader.PendingLoads(&oldest), 1u);
    EXPECT_EQ(oldest, "Mesh/p3.STestMesh");
    loader.ProcessRequests();
    loader.ProcessCompleted();
    EXPECT_EQ(loader.PendingLoads(&oldest), 0u);
    EXPECT_EQ(oldest, "");
    for (STestMesh* m : meshes) m->Release();
}

TEST_F(LoaderFixture, LongPathIsCutTo255Characters)
{
    LogCapture log;
    STestAnyObject* object = new STestAnyObject(&ZNV_RUNTIME_CLASS(SParticleEmitter));
    std::string path(300, 'p');
    EXPECT_NE(loader.Overlapped(object, path.c_str()), 0);
    loader.ProcessRequests();
    EXPECT_EQ(log.Text(), "Zenvor Graphic Warning Load File " + std::string(255, 'p') + " FAILED!!\n");
    EXPECT_EQ(loader.Overlapped(nullptr, "x"), 0);
    loader.ProcessCompleted();
    object->Release();
}

// The engine thread runs no completions while the loader is asked for more files than the
// completion ring and its parking take: the loader leaves the requests it could not hand on
// queued, so every load asked for ends once the engine thread runs completions again, the last
// one asked for too. Here the test thread is the loader thread, which makes the order certain.
TEST_F(LoaderFixture, RequestsBeyondWhatTheCompletionsCanParkStayQueued)
{
    LogCapture log;
    STestMesh* filler = CachedMeshWithFile("filler", 1);
    STestMesh* late = CachedMeshWithFile("late", 9);
    // A completion takes more than 40 bytes of its ring: this many overfill it and its parking.
    const int fillers = static_cast<int>(loader.GetCompletionRing().GetCapacity() / 40) + SThreadParamData::MAX_PARKED;
    for (int queued = 0; queued < fillers; loader.ProcessRequests())
        for (int i = 0; i < 1000 && queued < fillers; ++i, ++queued)
            ASSERT_NE(loader.Overlapped(filler, "Mesh/filler.STestMesh"), 0) << queued;
    ASSERT_NE(late->RequestAsyncLoad(), 0);
    loader.ProcessRequests();
    EXPECT_GT(loader.GetRequestRing().GetReadableCount(), 0u) << "the loader read what it could not hand on";
    for (int pass = 0; pass < 100 && late->IsLoadPending(); ++pass) {
        loader.ProcessCompleted();
        loader.ProcessRequests();
    }
    EXPECT_FALSE(late->IsLoadPending()) << "the completion of Mesh/late.STestMesh was lost";
    EXPECT_TRUE(late->IsLoaded());
    EXPECT_EQ(loader.PendingLoads(), 0u);
    EXPECT_FALSE(log.Has("Send LoadFile Failed!")) << "a completion was dropped";
    filler->Release();
    late->Release();
}

namespace {

// Completes nothing; each wait poll moves the test clock on by a second.
class SStuckObject : public STestMesh {
public:
    void WaitLoadHook() override
    {
        ++polls;
        SAdvanceTestMilliSecondes(1000);
    }
    int polls = 0;
};

}  // namespace

using LoadResourceSyncTest = znvtest::ResourceClassesTest;

TEST_F(LoadResourceSyncTest, GivesUpAfterItsBoundWithALogLine)
{
    SParkingLoader parking;
    SSetResourceLoader(&parking);
    SSetTestMilliSecondes(5000);
    LogCapture log;
    SStuckObject* object = new SStuckObject;
    object->SetName("stuck");
    EXPECT_EQ(SLoadResourceSync(object), 0);
    EXPECT_EQ(object->polls, 10);
    EXPECT_TRUE(object->IsLoadPending());
    EXPECT_EQ(log.Text(), "Zenvor Graphic Warning LoadResourceSync Time Out: Mesh/stuck.STestMesh\n");

    // A request that cannot be queued returns at once.
    parking.accept = 0;
    SStuckObject* refused = new SStuckObject;
    EXPECT_EQ(SLoadResourceSync(refused), 0);
    EXPECT_EQ(refused->polls, 0);
    EXPECT_FALSE(refused->IsLoadPending());
    EXPECT_EQ(SLoadResourceSync(nullptr), 0);
    refused->Release();
    object->Release();
    SClearTestMilliSecondes();
    SSetResourceLoader(nullptr);
}

using LoaderThreadTest = znvtest::ResourceClassesTest;

TEST_F(LoaderThreadTest, SyncLoadOnTheLoaderThread)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    SFileAsynLoader loader;
    ASSERT_TRUE(loader.Start());
    SSetResourceLoader(&loader);
    znvtest::WriteFile(root / "Mesh/tree.STestMesh", ResourceImage("tree", Le32(77) + Text("") + Le32(0) + Le32(0)));
    STestMesh* tree = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "tree", 1));
    EXPECT_EQ(SLoadResourceSync(tree), 1);
    EXPECT_EQ(tree->m_nValue, 77u);
    EXPECT_EQ(SLoadResourceSync(tree), 1);  // loaded: no new request

    LogCapture log;
    STestMesh* missing = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "missing", 1));
    EXPECT_EQ(SLoadResourceSync(missing), 0);
    EXPECT_TRUE(missing->IsLoadFailed());
    EXPECT_TRUE(log.Has(" FAILED!!"));
    loader.Stop();
    SSetResourceLoader(nullptr);
    tree->Release();
    missing->Release();
}

namespace {

// Polls until done answers true, at most about a minute.
template <class F>
bool WaitFor(F done)
{
    for (int i = 0; i < 60000 && !done(); ++i) SSleep();
    return done();
}

std::atomic<bool> g_HoldReads{false};
std::atomic<int> g_Reads{0};

// The resource loader whose thread counts its reads in g_Reads and looks for work on its own only
// an hour apart: what it reads in time, it reads because it was woken.
struct CountingIdleLoader {
    SFileAsynLoader loader;
    bool Start()
    {
        g_Reads = 0;
        SFileAsynLoader::SetReadHook([](const char*) { ++g_Reads; });
        SFileAsynLoader::SetIdleWaitMs(3600000);
        if (!loader.Start()) return false;
        SSetResourceLoader(&loader);
        return true;
    }
    void Stop()
    {
        loader.Stop();
        SFileAsynLoader::SetReadHook(nullptr);
        SFileAsynLoader::SetIdleWaitMs(0);
        SSetResourceLoader(nullptr);
    }
    ~CountingIdleLoader() { Stop(); }
};

}  // namespace

// The loader slowed on purpose (its first read held) while the engine thread queues more than
// its ring takes: the rest waits parked, goes into the ring as the engine thread runs completions,
// and is read at once, not at the idle loader's next look (made an hour long here).
TEST_F(LoaderThreadTest, RequestParkedOnAFullRingLoadsAsSoonAsTheRingTakesIt)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    SFileAsynLoader loader;
    g_HoldReads = true;
    g_Reads = 0;
    SFileAsynLoader::SetReadHook([](const char*) {
        ++g_Reads;
        while (g_HoldReads) SSleep();
    });
    SFileAsynLoader::SetIdleWaitMs(3600000);
    ASSERT_TRUE(loader.Start());
    SSetResourceLoader(&loader);
    znvtest::WriteFile(root / "Mesh/filler.STestMesh", ResourceImage("filler", Le32(1) + Text("") + Le32(0) + Le32(0)));
    znvtest::WriteFile(root / "Mesh/late.STestMesh", ResourceImage("late", Le32(9) + Text("") + Le32(0) + Le32(0)));
    STestMesh* filler = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "filler", 1));
    STestMesh* late = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "late", 1));
    int written = 1;
    ASSERT_NE(loader.Overlapped(filler, "Mesh/filler.STestMesh"), 0);
    ASSERT_TRUE(WaitFor([] { return g_Reads == 1; }));
    SThreadParamData& ring = loader.GetRequestRing();
    for (; ring.GetParkedCount() == 0; ++written) ASSERT_NE(loader.Overlapped(filler, "Mesh/filler.STestMesh"), 0);
    ASSERT_NE(late->RequestAsyncLoad(), 0);
    ++written;
    const int inRing = written - static_cast<int>(ring.GetParkedCount());
    g_HoldReads = false;
    // The loader reads what the ring held and goes idle; then the engine thread's frames run.
    ASSERT_TRUE(WaitFor([&] { return g_Reads == inRing; }));
    EXPECT_TRUE(WaitFor([&] {
        loader.ProcessCompleted();
        return !late->IsLoadPending();
    })) << "the parked load of Mesh/late.STestMesh never ended";
    EXPECT_TRUE(late->IsLoaded());
    EXPECT_EQ(ring.GetParkedCount(), 0u);
    loader.Stop();
    SFileAsynLoader::SetReadHook(nullptr);
    SFileAsynLoader::SetIdleWaitMs(0);
    SSetResourceLoader(nullptr);
    filler->Release();
    late->Release();
}

// A mesh whose completion asks for the mesh it refers to: queued, or loaded on the spot.
ZNV_DECLARE_EXTRA_RUNTIME(STestChainMesh)
class STestChainMesh : public STestMesh {
    ZNV_DECLARE_CLASS(STestChainMesh)
public:
    void FileOverlapAsynComplete(const void* data, uint32_t result) override
    {
        STestMesh::FileOverlapAsynComplete(data, result);
        if (!m_pRef) return;
        if (m_nValue == 1)
            SLoadResourceSync(m_pRef);
        else
            m_pRef->RequestAsyncLoad();
    }
};
ZNV_REGISTER_CLASS(STestChainMesh, STestMesh)

// Loads that a parse queues are read at once, and so is a synchronous load inside a parse while it
// waits: with the idle loader's look an hour apart, a lost wake would leave the referred mesh
// unread.
TEST_F(LoaderThreadTest, LoadsAParseAsksForAreReadAtOnce)
{
    ZnvBindClass_STestChainMesh();
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    SFileAsynLoader loader;
    SFileAsynLoader::SetIdleWaitMs(3600000);
    ASSERT_TRUE(loader.Start());
    SSetResourceLoader(&loader);
    struct Case {
        const char* head;
        uint32_t sync;
        const char* tail;
    };
    for (const Case& c : {Case{"queues", 0, "queued"}, Case{"waits", 1, "waited"}}) {
        SCOPED_TRACE(c.head);
        const std::string ref = Le32(1) + Text("STestMesh") + Text(c.tail);
        znvtest::WriteFile(root / (std::string("Mesh/") + c.head + ".STestChainMesh"),
                           ResourceImage(c.head, Le32(c.sync) + Text("") + ref + Le32(0)));
        znvtest::WriteFile(root / (std::string("Mesh/") + c.tail + ".STestMesh"),
                           ResourceImage(c.tail, Le32(5) + Text("") + Le32(0) + Le32(0)));
        SGraphicObject* head = cache->GetOrCreate("STestChainMesh", c.head, 1);
        ASSERT_NE(head, nullptr);
        ASSERT_NE(head->RequestAsyncLoad(), 0);
        STestMesh* tail = nullptr;
        const uint32_t start = SGetMilliSecondes();
        EXPECT_TRUE(WaitFor([&] {
            loader.ProcessCompleted();
            tail = static_cast<STestMesh*>(static_cast<STestMesh*>(head)->m_pRef);
            return head->IsLoaded() && tail && tail->IsLoaded();
        })) << "the referred mesh was not read";
        // The synchronous load did not wait out its bound.
        EXPECT_LT(SGetMilliSecondes() - start, SRESOURCE_SYNC_WAIT_MS);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(tail->m_nValue, 5u);
        head->Release();
    }
    loader.Stop();
    SFileAsynLoader::SetIdleWaitMs(0);
    SSetResourceLoader(nullptr);
}

// A mesh whose completion asks for three others at once, keeping a reference to each.
ZNV_DECLARE_EXTRA_RUNTIME(STestFanMesh)
class STestFanMesh : public STestMesh {
    ZNV_DECLARE_CLASS(STestFanMesh)
public:
    static constexpr const char* kAsked[3] = {"fan_a", "fan_b", "fan_c"};
    SGraphicObject* m_Asked[3] = {};
    ~STestFanMesh() override
    {
        for (SGraphicObject* o : m_Asked)
            if (o) o->Release();
    }
    void FileOverlapAsynComplete(const void* data, uint32_t result) override
    {
        STestMesh::FileOverlapAsynComplete(data, result);
        for (int i = 0; i < 3; ++i) {
            m_Asked[i] = SGetResourceCache()->GetOrCreate("STestMesh", kAsked[i], 1);
            if (m_Asked[i]) m_Asked[i]->RequestAsyncLoad();
        }
    }
};
ZNV_REGISTER_CLASS(STestFanMesh, STestMesh)

// The loads one completion asks for are read as soon as that completion ends, before the engine
// thread runs completions again: the idle loader's look is an hour apart, so a wake held for the
// completion's end and then lost would leave them unread.
TEST_F(LoaderThreadTest, EveryLoadACompletionAsksForIsReadWhenItEnds)
{
    ZnvBindClass_STestFanMesh();
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    CountingIdleLoader counting;
    ASSERT_TRUE(counting.Start());
    SFileAsynLoader& loader = counting.loader;
    znvtest::WriteFile(root / "Mesh/fan.STestFanMesh", ResourceImage("fan", Le32(1) + Text("") + Le32(0) + Le32(0)));
    for (const char* name : STestFanMesh::kAsked)
        znvtest::WriteFile(root / (std::string("Mesh/") + name + ".STestMesh"),
                           ResourceImage(name, Le32(7) + Text("") + Le32(0) + Le32(0)));
    STestFanMesh* fan = static_cast<STestFanMesh*>(cache->GetOrCreate("STestFanMesh", "fan", 1));
    ASSERT_NE(fan, nullptr);
    ASSERT_NE(fan->RequestAsyncLoad(), 0);
    SThreadParamData& done = loader.GetCompletionRing();
    // Counted as written is not yet in the ring: the loader thread counts a completion first.
    ASSERT_TRUE(WaitFor([&] { return done.GetReadableCount() >= 1; }));
    loader.ProcessCompleted();
    ASSERT_TRUE(fan->IsLoaded());
    EXPECT_TRUE(WaitFor([] { return g_Reads == 4; })) << "read " << g_Reads << " of the 4 files";
    EXPECT_TRUE(WaitFor([&] {
        loader.ProcessCompleted();
        for (SGraphicObject* o : fan->m_Asked)
            if (!o || !o->IsLoaded()) return false;
        return true;
    }));
    for (SGraphicObject* o : fan->m_Asked) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(static_cast<STestMesh*>(o)->m_nValue, 7u);
    }
    counting.Stop();
    fan->Release();
}

ZNV_DECLARE_EXTRA_RUNTIME(STestPairFanMesh)
// Asks for two meshes named after itself as its load completes.
class STestPairFanMesh : public STestMesh {
    ZNV_DECLARE_CLASS(STestPairFanMesh)
public:
    std::vector<SGraphicObject*> m_Asked;
    ~STestPairFanMesh() override
    {
        for (SGraphicObject* o : m_Asked)
            if (o) o->Release();
    }
    void FileOverlapAsynComplete(const void* data, uint32_t result) override
    {
        STestMesh::FileOverlapAsynComplete(data, result);
        for (const char* end : {"_a", "_b"}) {
            m_Asked.push_back(SGetResourceCache()->GetOrCreate("STestMesh", (std::string(GetName()) + end).c_str(), 1));
            if (m_Asked.back()) m_Asked.back()->RequestAsyncLoad();
        }
    }
};
ZNV_REGISTER_CLASS(STestPairFanMesh, STestMesh)

// Completions run in one call, each asking for loads of its own: the idle loader (its look an hour
// apart) is woken for every one of them, the second completion's asks not lost behind the first's.
TEST_F(LoaderThreadTest, EveryLoadTheCompletionsOfOneCallAskForIsReadAfterIt)
{
    ZnvBindClass_STestPairFanMesh();
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    CountingIdleLoader counting;
    ASSERT_TRUE(counting.Start());
    SFileAsynLoader& loader = counting.loader;
    const char* const fans[3] = {"left", "middle", "right"};
    std::vector<STestPairFanMesh*> made;
    for (const char* fan : fans) {
        znvtest::WriteFile(root / (std::string("Mesh/") + fan + ".STestPairFanMesh"),
                           ResourceImage(fan, Le32(1) + Text("") + Le32(0) + Le32(0)));
        for (const char* end : {"_a", "_b"})
            znvtest::WriteFile(root / (std::string("Mesh/") + fan + end + ".STestMesh"),
                               ResourceImage(std::string(fan) + end, Le32(5) + Text("") + Le32(0) + Le32(0)));
        made.push_back(static_cast<STestPairFanMesh*>(cache->GetOrCreate("STestPairFanMesh", fan, 1)));
        ASSERT_NE(made.back(), nullptr);
        ASSERT_NE(made.back()->RequestAsyncLoad(), 0);
    }
    SThreadParamData& done = loader.GetCompletionRing();
    ASSERT_TRUE(WaitFor([&] { return done.GetReadableCount() >= 3; }));
    loader.ProcessCompleted();
    for (STestPairFanMesh* fan : made) ASSERT_TRUE(fan->IsLoaded()) << fan->GetName();
    EXPECT_TRUE(WaitFor([] { return g_Reads == 9; })) << "read " << g_Reads << " of the 9 files";
    EXPECT_TRUE(WaitFor([&] {
        loader.ProcessCompleted();
        for (STestPairFanMesh* fan : made)
            for (SGraphicObject* o : fan->m_Asked)
                if (!o || !o->IsLoaded()) return false;
        return true;
    }));
    for (STestPairFanMesh* fan : made) {
        ASSERT_EQ(fan->m_Asked.size(), 2u);
        for (SGraphicObject* o : fan->m_Asked) EXPECT_EQ(static_cast<STestMesh*>(o)->m_nValue, 5u);
    }
    EXPECT_EQ(loader.PendingLoads(), 0u);
    counting.Stop();
    for (STestPairFanMesh* fan : made) fan->Release();
}

// Requests queued while wakes are held (a frame's update, its render) are read once the hold ends:
// with the idle loader's look an hour apart, a wake lost at the release would leave them unread.
// A request after the release wakes it again on its own.
TEST_F(LoaderThreadTest, RequestsQueuedUnderAWakeHoldAreReadAtItsRelease)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    CountingIdleLoader counting;
    ASSERT_TRUE(counting.Start());
    SFileAsynLoader& loader = counting.loader;
    const char* const names[4] = {"held_a", "held_b", "held_c", "after"};
    for (const char* name : names)
        znvtest::WriteFile(root / (std::string("Mesh/") + name + ".STestMesh"),
                           ResourceImage(name, Le32(9) + Text("") + Le32(0) + Le32(0)));
    std::vector<SGraphicObject*> meshes;
    for (const char* name : names) meshes.push_back(cache->GetOrCreate("STestMesh", name, 1));
    for (SGraphicObject* m : meshes) ASSERT_NE(m, nullptr);
    loader.HoldWakes();
    for (int i = 0; i < 3; ++i) ASSERT_NE(meshes[size_t(i)]->RequestAsyncLoad(), 0);
    loader.ReleaseWakes();
    EXPECT_TRUE(WaitFor([] { return g_Reads == 3; })) << "read " << g_Reads << " of the 3 held files";
    ASSERT_NE(meshes[3]->RequestAsyncLoad(), 0);
    EXPECT_TRUE(WaitFor([] { return g_Reads == 4; })) << "the request after the release was not read";
    EXPECT_TRUE(WaitFor([&] {
        loader.ProcessCompleted();
        for (SGraphicObject* m : meshes)
            if (!m->IsLoaded()) return false;
        return true;
    }));
    counting.Stop();
    for (SGraphicObject* m : meshes) m->Release();
}

// More completions than their ring takes while the engine thread runs none: the loader thread
// parks the rest, tries them once more after its last request and sleeps (its idle look an hour
// apart). The engine thread then takes what the ring holds, which wakes the loader to send the
// parked ones in: the last load asked for, parked behind them, ends in the next frames.
TEST_F(LoaderThreadTest, CompletionsParkedOnAFullRingReachTheEngineOnceItTookTheRest)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    CountingIdleLoader counting;
    ASSERT_TRUE(counting.Start());
    SFileAsynLoader& loader = counting.loader;
    znvtest::WriteFile(root / "Mesh/filler.STestMesh", ResourceImage("filler", Le32(1) + Text("") + Le32(0) + Le32(0)));
    znvtest::WriteFile(root / "Mesh/late.STestMesh", ResourceImage("late", Le32(9) + Text("") + Le32(0) + Le32(0)));
    STestMesh* filler = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "filler", 1));
    STestMesh* late = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "late", 1));
    SThreadParamData& done = loader.GetCompletionRing();
    // A completion takes at least 32 bytes of the ring: as many 40-byte ones as it holds overfill
    // it by less than the most a ring parks. The requests go in batches the request ring takes whole.
    const int fillers = static_cast<int>(done.GetCapacity() / 40);
    for (int queued = 0; queued < fillers;) {
        for (int i = 0; i < 1000 && queued < fillers; ++i, ++queued)
            ASSERT_NE(loader.Overlapped(filler, "Mesh/filler.STestMesh"), 0);
        ASSERT_TRUE(WaitFor([&] { return g_Reads == queued; })) << g_Reads << " of " << queued << " read";
    }
    ASSERT_NE(late->RequestAsyncLoad(), 0);
    const uint64_t total = static_cast<uint64_t>(fillers) + 1;
    ASSERT_TRUE(WaitFor([&] { return done.GetWrittenCount() == total; }));
    const uint64_t parked = total - done.GetReadableCount();
    ASSERT_GT(parked, 0u) << "the ring took every completion";
    ASSERT_LT(parked, static_cast<uint64_t>(SThreadParamData::MAX_PARKED));
    EXPECT_TRUE(WaitFor([&] {
        loader.ProcessCompleted();
        return !late->IsLoadPending();
    })) << "the parked completion of Mesh/late.STestMesh never reached the engine thread";
    EXPECT_TRUE(late->IsLoaded());
    EXPECT_EQ(late->m_nValue, 9u);
    EXPECT_EQ(loader.PendingLoads(), 0u);
    counting.Stop();
    filler->Release();
    late->Release();
}

// As above with the loader's own thread (a long stall of the engine thread): the loader stops
// reading with its parking full, and once the engine thread took the completions it goes on with
// the requests left. The idle loader's look is an hour apart: it goes on because it was woken.
TEST_F(LoaderThreadTest, RequestsBeyondWhatTheCompletionsCanParkAreReadOnceTheEngineTookTheRest)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    LogCapture log;
    CountingIdleLoader counting;
    ASSERT_TRUE(counting.Start());
    SFileAsynLoader& loader = counting.loader;
    znvtest::WriteFile(root / "Mesh/filler.STestMesh", ResourceImage("filler", Le32(1) + Text("") + Le32(0) + Le32(0)));
    znvtest::WriteFile(root / "Mesh/late.STestMesh", ResourceImage("late", Le32(9) + Text("") + Le32(0) + Le32(0)));
    STestMesh* filler = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "filler", 1));
    STestMesh* late = static_cast<STestMesh*>(cache->GetOrCreate("STestMesh", "late", 1));
    SThreadParamData& done = loader.GetCompletionRing();
    const auto parkingFull = [&] {
        // Readable first: the loader thread may write more between the two looks.
        const uint64_t readable = done.GetReadableCount();
        return done.GetWrittenCount() - readable >= static_cast<uint64_t>(SThreadParamData::MAX_PARKED);
    };
    // A completion takes more than 40 bytes of its ring: this many overfill the ring and its parking.
    const int fillers = static_cast<int>(done.GetCapacity() / 40) + SThreadParamData::MAX_PARKED;
    for (int queued = 0; queued < fillers;) {
        for (int i = 0; i < 1000 && queued < fillers; ++i, ++queued)
            ASSERT_NE(loader.Overlapped(filler, "Mesh/filler.STestMesh"), 0) << queued;
        ASSERT_TRUE(WaitFor([&] { return g_Reads == queued || parkingFull(); })) << g_Reads << " of " << queued;
    }
    ASSERT_NE(late->RequestAsyncLoad(), 0);
    ASSERT_TRUE(WaitFor(parkingFull));
    EXPECT_TRUE(WaitFor([&] {
        loader.ProcessCompleted();
        return !late->IsLoadPending();
    })) << "the completion of Mesh/late.STestMesh never reached the engine thread";
    EXPECT_TRUE(late->IsLoaded());
    EXPECT_EQ(late->m_nValue, 9u);
    EXPECT_EQ(loader.PendingLoads(), 0u);
    // The loader thread writes the log: read it once the thread has ended.
    counting.Stop();
    EXPECT_FALSE(log.Has("Send LoadFile Failed!")) << "a completion was dropped";
    filler->Release();
    late->Release();
}

// ---- Map camera tracks ----

namespace {

std::string TrackFile(uint32_t magic, uint32_t count)
{
    return Le32(magic) + Le32(333) + Text("trackname") + Text("block") + Le32(count);
}

}  // namespace

TEST(MapCurveTest, ListWithBlankLinesAndRepeats)
{
    znvtest::EngineDataRoot root;
    znvtest::WriteFile(root / "settings/graphic/mapcurve.txt", "a\r\n\nb\na\nc");
    znvtest::WriteFile(root / "map/track/a.Matinee", TrackFile(0x4E564E5Au, 0));
    znvtest::WriteFile(root / "map/track/b.Matinee", TrackFile(0x4E564E5Au, 0));
    LogCapture log;
    SFileAsynLoader loader;
    SMapCurveTable curves;
    loader.LoadMapCurves(curves);
    EXPECT_EQ(curves.state.load(), SMapCurveTable::LOADED);
    EXPECT_EQ(curves.maps.size(), 3u);  // a, b and the empty table of c
    EXPECT_EQ(log.Text(),
              "Zenvor Graphic Warning Map: a Is Already Loaded!\n"
              "Zenvor Graphic LoadMapMatinee: map/track/c.Matinee Load Failed!\n");
    curves.PostLoadAll();
    EXPECT_EQ(curves.state.load(), SMapCurveTable::POST_LOADED);
    curves.Clear();
}

// A track file: magic and version, two blocks the reader skips, then the embedded tracks.
TEST(MapCurveTest, TracksAreReadAfterTheTwoSkippedBlocks)
{
    SCameraAction* track = new SCameraAction;
    track->SetName("intro");
    for (float x : {0.0f, 300.0f}) {
        SCameraKeyPoint* k = new SCameraKeyPoint;
        k->SetPosition(SVector3(x, 0, 0));
        k->m_nCurved = 0;
        track->AddKeyPoint(k);
    }
    const std::string embedded = Le32(1) + Text("SCameraAction") + Text("intro") + znvtest::BodyBytes(track);
    track->Release();
    znvtest::EngineDataRoot root;
    znvtest::WriteFile(root / "settings/graphic/mapcurve.txt", "town\n");
    znvtest::WriteFile(root / "map/track/town.Matinee",
                       Le32(0x4E564E5Au) + Le32(333) + Text("first block") + Text("second") + Le32(1) + embedded);
    SFileAsynLoader loader;
    SMapCurveTable curves;
    loader.LoadMapCurves(curves);
    ASSERT_EQ(curves.state.load(), SMapCurveTable::LOADED);
    const uint32_t mapKey = SToCrc32("town", 4);
    const uint32_t trackKey = SToCrc32("intro", 5);
    ASSERT_EQ(curves.maps[mapKey].count(trackKey), 1u);
    SCameraAction* read = static_cast<SCameraAction*>(curves.maps[mapKey][trackKey]);
    ASSERT_EQ(read->GetKeyPointCount(), 2);
    read->Prepare();
    EXPECT_NEAR(read->GetKeyPoint(1)->m_fSegmentLength, 300.0f, 1e-2f);
    curves.Clear();
}

TEST(MapCurveTest, WrongMagicEndsTheList)
{
    znvtest::EngineDataRoot root;
    znvtest::WriteFile(root / "settings/graphic/mapcurve.txt", "a\nb\nc\n");
    znvtest::WriteFile(root / "map/track/a.Matinee", TrackFile(0x4E564E5Au, 0));
    znvtest::WriteFile(root / "map/track/b.Matinee", TrackFile(0x12345678u, 0));
    znvtest::WriteFile(root / "map/track/c.Matinee", TrackFile(0x4E564E5Au, 0));
    SFileAsynLoader loader;
    SMapCurveTable curves;
    loader.LoadMapCurves(curves);
    EXPECT_EQ(curves.state.load(), SMapCurveTable::NOT_LOADED);
    EXPECT_EQ(curves.maps.size(), 2u);  // a, and the table made for b before its file was read
    curves.PostLoadAll();               // never runs before the state is 1
    EXPECT_EQ(curves.state.load(), SMapCurveTable::NOT_LOADED);
    curves.Clear();
}

TEST(MapCurveTest, NoListLeavesTheStateAlone)
{
    znvtest::EngineDataRoot root;
    SFileAsynLoader loader;
    SMapCurveTable curves;
    loader.LoadMapCurves(curves);
    EXPECT_EQ(curves.state.load(), SMapCurveTable::NOT_LOADED);
    znvtest::WriteFile(root / "settings/graphic/mapcurve.txt", "");
    loader.LoadMapCurves(curves);
    EXPECT_EQ(curves.state.load(), SMapCurveTable::NOT_LOADED);
}
