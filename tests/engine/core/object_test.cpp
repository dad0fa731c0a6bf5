// Engine object model: ids, names, reference counts, the class registry and creation by name.
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/graphic_object.h"

namespace {

std::atomic<int> g_destroyed{0};

// An object outside the registry: GetClass answers SObject's descriptor.
class STestPlain : public SObject {
public:
    ~STestPlain() override { g_destroyed.fetch_add(1); }
    void Serialize(SArchive&) override {}
};

// Stands in for the body a later library attaches to a listed class.
class STestMeshBody : public SObject {
public:
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SStaticMesh); }
    void Serialize(SArchive&) override {}
};
SObject* CreateTestMeshBody() { return new (std::nothrow) STestMeshBody; }
const SClassBinder s_bindTestMesh(ZNV_RUNTIME_CLASS(SStaticMesh), &CreateTestMeshBody, sizeof(STestMeshBody));

// Runs before main, before any test can create an object.
int32_t FirstObjectID()
{
    STestPlain* p = new STestPlain;
    int32_t id = p->GetID();
    p->Release();
    return id;
}
const int32_t s_firstObjectID = FirstObjectID();

}  // namespace

// A class outside the engine's list, registered by the set-up of the tests that use it.
ZNV_DECLARE_EXTRA_RUNTIME(STestExtraNode)
class STestExtraNode : public SObject {
    ZNV_DECLARE_CLASS(STestExtraNode)
public:
    void Serialize(SArchive&) override {}
};
ZNV_REGISTER_CLASS(STestExtraNode, SSceneNode)

namespace {

const char* const kProbeNames[] = {"SObject", "SGraphicObject", "SStaticMesh", "SMeshAnimTrigger",
                                   "SVisibleControlTrigger", "STestExtraNode", "SNoSuchClass", "sstaticmesh", ""};
enum { PROBE_COUNT = sizeof(kProbeNames) / sizeof(kProbeNames[0]) };

// Answers of the list walk, taken before main so that no creation by name has filled the index
// and no test has registered its own class.
struct SProbeBefore {
    const SCRuntime* found[PROBE_COUNT];
    SProbeBefore()
    {
        for (int i = 0; i < PROBE_COUNT; ++i)
            found[i] = SCRuntime::FromName(kProbeNames[i]);
    }
};
const SProbeBefore s_probeBefore;

class SCRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { ZnvBindClass_STestExtraNode(); }
};

TEST(SObjectTest, FirstObjectGetsIdOneAndIdsAreNeverReused)
{
    EXPECT_EQ(s_firstObjectID, 1);
    STestPlain* a = new STestPlain;
    int32_t idA = a->GetID();
    a->Release();
    STestPlain* b = new STestPlain;
    EXPECT_GT(idA, s_firstObjectID);
    EXPECT_EQ(b->GetID(), idA + 1);
    b->Release();
}

TEST(SObjectTest, NameIsCutTo127Characters)
{
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {127, 127}, {128, 127}, {300, 127}};
    STestPlain* obj = new STestPlain;
    EXPECT_STREQ(obj->GetName(), "");
    for (const Case& c : cases) {
        std::string name(c.length, 'n');
        if (c.length > 0)
            name[c.length - 1] = 'z';
        obj->SetName(name.c_str());
        EXPECT_EQ(std::strlen(obj->GetName()), c.kept) << c.length;
        EXPECT_EQ(std::string(obj->GetName()), name.substr(0, c.kept)) << c.length;
    }
    obj->SetName(nullptr);
    EXPECT_STREQ(obj->GetName(), "");
    obj->Release();
}

// A load request's path: the class's folder, the name and the class, cut to 255 characters.
TEST(SObjectTest, ResourcePathJoinsFolderNameAndClass)
{
    const std::string longName(127, 'n');
    struct Case {
        bool mesh;
        std::string name;
        std::string path;
    } cases[] = {
        {true, "rock", "Mesh/rock.SStaticMesh"},
        {true, "", "Mesh/.SStaticMesh"},
        {true, longName, "Mesh/" + longName + ".SStaticMesh"},
        {false, "plain", "plain.SObject"},
        {false, longName, longName + ".SObject"},
    };
    for (const Case& c : cases) {
        SObject* obj = c.mesh ? static_cast<SObject*>(new STestMeshBody) : new STestPlain;
        obj->SetName(c.name.c_str());
        char path[256];
        std::memset(path, 'x', sizeof(path));
        SBuildResourcePath(obj, path);
        EXPECT_EQ(std::string(path), c.path) << c.name;
        obj->Release();
    }
    char empty[4] = "abc";
    SBuildResourcePath(nullptr, empty);
    EXPECT_STREQ(empty, "");
}

TEST(SObjectTest, ReleaseAtOneDestroysAndReturnsZero)
{
    int before = g_destroyed.load();
    STestPlain* obj = new STestPlain;
    EXPECT_EQ(obj->GetRef(), 1);
    EXPECT_EQ(obj->AddRef(), 2);
    EXPECT_EQ(obj->GetRef(), 2);
    EXPECT_EQ(obj->Release(), 1);
    EXPECT_EQ(g_destroyed.load(), before);
    EXPECT_EQ(obj->Release(), 0);
    EXPECT_EQ(g_destroyed.load(), before + 1);
}

TEST(SObjectTest, DirtyFlagFollowsEdits)
{
    STestPlain* obj = new STestPlain;
    EXPECT_EQ(obj->IsDirty(), 0);
    obj->PostEdit();
    EXPECT_EQ(obj->IsDirty(), 1);
    obj->ClearDirty();
    EXPECT_EQ(obj->IsDirty(), 0);
    obj->Release();
}

TEST(SObjectTest, ReferenceCountIsAtomicAcrossThreads)
{
    const int kThreads = 8;
    const int kRounds = 20000;
    int before = g_destroyed.load();
    STestPlain* obj = new STestPlain;
    // Each thread holds one reference of its own and churns AddRef/Release on top of it.
    for (int i = 0; i < kThreads; ++i)
        obj->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([obj] {
            for (int r = 0; r < kRounds; ++r) {
                obj->AddRef();
                obj->Release();
            }
            obj->Release();
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(obj->GetRef(), 1);
    EXPECT_EQ(g_destroyed.load(), before);
    EXPECT_EQ(obj->Release(), 0);
    EXPECT_EQ(g_destroyed.load(), before + 1);
}

TEST(SObjectTest, ConcurrentIdsAreUnique)
{
    const int kThreads = 4;
    const int kPerThread = 2000;
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&ids, i] {
            for (int n = 0; n < kPerThread; ++n)
                ids[i].push_back(SObject::NewObjectID());
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<int32_t> all;
    for (const std::vector<int32_t>& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

namespace {

// Objects of a given size, with a body that tells a fresh object from the remains of a freed one.
template <size_t BYTES>
class SObjBlockSized : public SObject {
public:
    SObjBlockSized() { std::memset(m_Body, 0, sizeof(m_Body)); }
    void Serialize(SArchive&) override {}
    unsigned char m_Body[BYTES];
};

template <size_t BYTES>
SObject* ObjBlockMakeNoThrow()
{
    return new (std::nothrow) SObjBlockSized<BYTES>;
}

template <size_t BYTES>
SObject* ObjBlockMake()
{
    return new SObjBlockSized<BYTES>;
}

template <size_t BYTES>
unsigned char* ObjBlockBody(SObject* object)
{
    return static_cast<SObjBlockSized<BYTES>*>(object)->m_Body;
}

struct ObjBlockCase {
    const char* what;
    SObject* (*makeNoThrow)();
    SObject* (*make)();
    unsigned char* (*body)(SObject*);
    size_t bodySize;
};

template <size_t BYTES>
ObjBlockCase ObjBlockSizes(const char* what)
{
    return ObjBlockCase{what, &ObjBlockMakeNoThrow<BYTES>, &ObjBlockMake<BYTES>, &ObjBlockBody<BYTES>, BYTES};
}

}  // namespace

// Freed objects' blocks serve the next objects of their size: each comes at the heap's alignment
// and starts as a new object (its own id, no name, one reference, its constructor's body), made
// with and without nothrow alike, at every size (the largest go to the heap every time).
TEST(SObjectTest, ObjectsInFreedBlocksStartFresh)
{
    const ObjBlockCase cases[] = {
        ObjBlockSizes<8>("small"),
        ObjBlockSizes<1500>("larger than the heap keeps ready per thread"),
        ObjBlockSizes<6000>("several kilobytes"),
        ObjBlockSizes<40000>("past the sizes kept"),
    };
    for (const ObjBlockCase& c : cases) {
        std::vector<SObject*> spent;
        int32_t lastId = 0;
        for (int i = 0; i < 4; ++i) {
            SObject* o = c.makeNoThrow();
            ASSERT_NE(o, nullptr) << c.what;
            o->SetName("spent");
            o->AddRef();
            std::memset(c.body(o), 0xA5, c.bodySize);
            lastId = std::max(lastId, o->GetID());
            spent.push_back(o);
        }
        for (SObject* o : spent) {
            o->Release();
            EXPECT_EQ(o->Release(), 0) << c.what;
        }
        for (int i = 0; i < 4; ++i) {
            SObject* o = i % 2 ? c.makeNoThrow() : c.make();
            ASSERT_NE(o, nullptr) << c.what;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % alignof(std::max_align_t), 0u) << c.what;
            EXPECT_GT(o->GetID(), lastId) << c.what;
            EXPECT_STREQ(o->GetName(), "") << c.what;
            EXPECT_EQ(o->GetRef(), 1) << c.what;
            const unsigned char* body = c.body(o);
            EXPECT_EQ(std::count(body, body + c.bodySize, 0), std::ptrdiff_t(c.bodySize)) << c.what;
            EXPECT_EQ(o->Release(), 0) << c.what;
        }
    }
}

// Objects made on one thread and freed on another, by several threads at once, as the loader
// thread and the engine thread do: every object keeps its own block while it lives.
TEST(SObjectTest, ObjectsMadeAndFreedAcrossThreadsKeepTheirOwnBlocks)
{
    const int kThreads = 4;
    const int kRounds = 500;
    std::vector<std::vector<SObject*>> made(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> overwritten{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, &overwritten, t] {
            for (int r = 0; r < kRounds; ++r) {
                SObject* o = ObjBlockMakeNoThrow<1500>();
                if (!o) continue;
                std::memset(ObjBlockBody<1500>(o), t + 1, 1500);
                made[t].push_back(o);
                // Frees an earlier object while the other threads make and free theirs.
                if (r % 3 == 0 && made[t].size() > 1) {
                    SObject* old = made[t].front();
                    made[t].erase(made[t].begin());
                    const unsigned char* body = ObjBlockBody<1500>(old);
                    if (std::count(body, body + 1500, t + 1) != 1500) overwritten.fetch_add(1);
                    old->Release();
                }
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (SObject* o : made[t]) {
            const unsigned char* body = ObjBlockBody<1500>(o);
            if (std::count(body, body + 1500, t + 1) != 1500) overwritten.fetch_add(1);
            o->Release();
        }
    EXPECT_EQ(overwritten.load(), 0);
}

// A thread's freed blocks serve its own next objects; when the thread ends they serve the others,
// as does what it frees while it ends (a thread-local holder let go after the thread's blocks were
// handed on): every object made from them starts fresh.
TEST(SObjectTest, BlocksOfAnEndedThreadServeOtherThreadsFresh)
{
    std::atomic<int32_t> lastId{0};
    std::thread ending([&lastId] {
        struct Holder {
            SObject* object = nullptr;
            ~Holder()
            {
                if (object) object->Release();
            }
        };
        // Made before the thread frees anything: it is let go after the thread's blocks went.
        thread_local Holder held;
        held.object = ObjBlockMakeNoThrow<1500>();
        if (!held.object) return;
        std::memset(ObjBlockBody<1500>(held.object), 0xA5, 1500);
        int32_t last = held.object->GetID();
        for (int round = 0; round < 3; ++round) {
            std::vector<SObject*> made;
            for (int i = 0; i < 8; ++i) {
                SObject* o = ObjBlockMakeNoThrow<1500>();
                if (!o) continue;
                o->SetName("spent");
                std::memset(ObjBlockBody<1500>(o), 0xA5, 1500);
                last = std::max(last, o->GetID());
                made.push_back(o);
            }
            for (SObject* o : made) o->Release();
        }
        lastId.store(last);
    });
    ending.join();
    ASSERT_GT(lastId.load(), 0);
    std::vector<SObject*> fresh;
    for (int i = 0; i < 12; ++i) {
        SObject* o = i % 2 ? ObjBlockMakeNoThrow<1500>() : ObjBlockMake<1500>();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % alignof(std::max_align_t), 0u);
        EXPECT_GT(o->GetID(), lastId.load());
        EXPECT_STREQ(o->GetName(), "");
        EXPECT_EQ(o->GetRef(), 1);
        const unsigned char* body = ObjBlockBody<1500>(o);
        EXPECT_EQ(std::count(body, body + 1500, 0), std::ptrdiff_t(1500));
        fresh.push_back(o);
    }
    for (SObject* o : fresh) EXPECT_EQ(o->Release(), 0);
}

TEST_F(SCRuntimeTest, RegistryHoldsTheEngineClassesWithTheirDescriptorParents)
{
    // The engine's 124 classes plus those this test program's set-ups have registered so far, all
    // named STest...
    int testClasses = 0;
    for (const SCRuntime* p = SCRuntime::GetFirstClass(); p != nullptr; p = p->m_pNextClass)
        testClasses += std::strncmp(p->m_pszClassName, "STest", 5) == 0;
    EXPECT_GE(testClasses, 1);
    EXPECT_EQ(SCRuntime::GetClassCount(), 124 + testClasses);
    struct Row {
        const char* name;
        const char* parent;
    } rows[] = {
        {"SObject", nullptr},
        {"SGraphicObject", "SObject"},
        {"SStaticMesh", "SGraphicObject"},
        {"STerrain", "SVolume"},
        {"SShadowProject", "SProject"},
        {"SMeshAnimTrigger", "SGraphicObject"},
        {"SSkillRepresentFrame", "SMeshAnimTrigger"},
        {"SFluidEnvironmentMaterial", "SMaterial"},
        {"SMeshEdgeMateiral", "SExchangeFilter"},
        {"SNoiseParticelMaterial", "SParticleMaterial"},
        {"SEffectTrigger", "STrigger"},
        {"SShadowProjectorMaterial", "SRenderTargetTexture"},
        {"STestExtraNode", "SSceneNode"},
    };
    for (const Row& r : rows) {
        const SCRuntime* desc = SCRuntime::FromName(r.name);
        ASSERT_NE(desc, nullptr) << r.name;
        EXPECT_STREQ(desc->m_pszClassName, r.name);
        if (r.parent == nullptr)
            EXPECT_EQ(desc->m_pBaseClass, nullptr);
        else
            EXPECT_STREQ(desc->m_pBaseClass->m_pszClassName, r.parent) << r.name;
    }
    EXPECT_EQ(ZNV_RUNTIME_CLASS(SEffect).m_nReserved, 1);
    EXPECT_EQ(ZNV_RUNTIME_CLASS(SSceneNode).m_nReserved, 0);
}

TEST_F(SCRuntimeTest, TenClassesAreAbstract)
{
    const char* abstractNames[] = {"SObject", "SGraphicObject", "SMaterial", "SFilter", "SBitmapMaterial",
                                   "SUserMaterial", "STexCoordFilter", "SColorArgument", "STrigger",
                                   "SMeshAnimTrigger"};
    int abstractCount = 0;
    for (const SCRuntime* p = SCRuntime::GetFirstClass(); p != nullptr; p = p->m_pNextClass)
        abstractCount += p->m_nAbstract != 0;
    EXPECT_EQ(abstractCount, 10);
    for (const char* name : abstractNames) {
        const SCRuntime* desc = SCRuntime::FromName(name);
        ASSERT_NE(desc, nullptr) << name;
        EXPECT_EQ(desc->m_nAbstract, 1) << name;
        EXPECT_EQ(SCRuntime::CreateObjectByName(name), nullptr) << name;
        EXPECT_EQ(SCRuntime::CreateObject(desc), nullptr) << name;
    }
}

TEST_F(SCRuntimeTest, CreationByName)
{
    SObject* mesh = SCRuntime::CreateObjectByName("SStaticMesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetClass()->m_pszClassName, "SStaticMesh");
    EXPECT_EQ(mesh->GetRef(), 1);
    EXPECT_EQ(ZNV_RUNTIME_CLASS(SStaticMesh).m_nObjectSize, sizeof(STestMeshBody));
    EXPECT_TRUE(mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SGraphicObject)));
    EXPECT_TRUE(mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SObject)));
    EXPECT_FALSE(mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode)));
    EXPECT_EQ(mesh->Release(), 0);

    SObject* extra = SCRuntime::CreateObjectByName("STestExtraNode");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetClass(), STestExtraNode::StaticClass());
    EXPECT_TRUE(extra->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode)));
    extra->Release();

    // Listed, but no library has attached its body: the same answer as an unknown class.
    EXPECT_NE(SCRuntime::FromName("SSkeletalMesh"), nullptr);
    EXPECT_EQ(SCRuntime::CreateObjectByName("SSkeletalMesh"), nullptr);
    EXPECT_EQ(SCRuntime::CreateObjectByName("SNoSuchClass"), nullptr);
    EXPECT_EQ(SCRuntime::CreateObjectByName("sstaticmesh"), nullptr);
    EXPECT_EQ(SCRuntime::CreateObjectByName(""), nullptr);
    EXPECT_EQ(SCRuntime::CreateObjectByName(nullptr), nullptr);
    EXPECT_EQ(SCRuntime::CreateObject(nullptr), nullptr);
}

// Classes that a creation by name takes turns among, more of them than a thread keeps at hand:
// each body answers the descriptor it was made by.
template <int I>
class STestTurnNode : public SObject {
public:
    const SCRuntime* GetClass() const override;
    void Serialize(SArchive&) override {}
};
template <int I>
SObject* CreateTestTurnNode()
{
    return new (std::nothrow) STestTurnNode<I>;
}
SCRuntime s_turnNodes[] = {
    {"STestTurnNode0", sizeof(STestTurnNode<0>), &CreateTestTurnNode<0>, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestTurnNode1", sizeof(STestTurnNode<1>), &CreateTestTurnNode<1>, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestTurnNode2", sizeof(STestTurnNode<2>), &CreateTestTurnNode<2>, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestTurnNode3", sizeof(STestTurnNode<3>), &CreateTestTurnNode<3>, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestTurnNode4", sizeof(STestTurnNode<4>), &CreateTestTurnNode<4>, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestTurnNode", sizeof(STestTurnNode<5>), &CreateTestTurnNode<5>, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
};
template <int I>
const SCRuntime* STestTurnNode<I>::GetClass() const
{
    return &s_turnNodes[I];
}

// Runs of one class, turns among two and among all six (names that share their start, one the
// start of the others), unknown names between them: each creation is of the class it names.
TEST_F(SCRuntimeTest, CreationsByNameTakingTurnsAmongClassesMakeEachItsOwn)
{
    for (SCRuntime& turn : s_turnNodes) EXPECT_TRUE(SRegisterClass(turn));
    const std::vector<int> orders[] = {
        {0, 0, 0, 0, 1, 1, 1},
        {2, 3, 2, 3, 2, 3},
        {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0},
        {5, 0, 5, 4, 5, 1, 5},
    };
    for (const std::vector<int>& order : orders)
        for (int i : order) {
            SObject* made = SCRuntime::CreateObjectByName(s_turnNodes[i].m_pszClassName);
            ASSERT_NE(made, nullptr) << i;
            EXPECT_EQ(made->GetClass(), &s_turnNodes[i]) << i;
            made->Release();
            EXPECT_EQ(SCRuntime::CreateObjectByName("STestTurnNode9"), nullptr);
            EXPECT_EQ(SCRuntime::CreateObjectByName("STestTurnNod"), nullptr);
        }
}

TEST_F(SCRuntimeTest, NotCreatableWordRefusesCreation)
{
    SCRuntime desc = ZNV_RUNTIME_CLASS(SStaticMesh);
    EXPECT_TRUE(desc.IsCreatable());
    desc.m_nNotCreatable = 1;
    EXPECT_EQ(SCRuntime::CreateObject(&desc), nullptr);
}

TEST_F(SCRuntimeTest, NameIndexAnswersAsTheListWalk)
{
    // Fills the index if nothing has yet.
    SObject* obj = SCRuntime::CreateObjectByName("SStaticMesh");
    ASSERT_NE(obj, nullptr);
    obj->Release();
    for (int i = 0; i < PROBE_COUNT; ++i) {
        if (i != 5) {
            EXPECT_EQ(SCRuntime::FromName(kProbeNames[i]), s_probeBefore.found[i]) << kProbeNames[i];
        }
    }
    EXPECT_NE(s_probeBefore.found[0], nullptr);
    EXPECT_EQ(s_probeBefore.found[6], nullptr);
    // No static initialiser registers a class: the test's own is there only after its set-up.
    EXPECT_EQ(s_probeBefore.found[5], nullptr);
    EXPECT_EQ(SCRuntime::FromName(kProbeNames[5]), STestExtraNode::StaticClass());
    EXPECT_EQ(SCRuntime::FromName(nullptr), nullptr);
}

TEST_F(SCRuntimeTest, KindTestsFollowDescriptorLinks)
{
    const SCRuntime* trigger = &ZNV_RUNTIME_CLASS(SMeshAnimTrigger);
    EXPECT_TRUE(SCRuntime::IsDerivedFrom(trigger, &ZNV_RUNTIME_CLASS(SGraphicObject)));
    EXPECT_FALSE(SCRuntime::IsDerivedFrom(trigger, &ZNV_RUNTIME_CLASS(STrigger)));
    EXPECT_TRUE(SCRuntime::IsDerivedFrom(&ZNV_RUNTIME_CLASS(SSkillRepresentFrame), trigger));
    EXPECT_TRUE(SCRuntime::IsDerivedFrom(&ZNV_RUNTIME_CLASS(SShadowProjectorMaterial),
                                         &ZNV_RUNTIME_CLASS(SBitmapMaterial)));
    EXPECT_TRUE(SCRuntime::IsDerivedFrom(&ZNV_RUNTIME_CLASS(SEffectTrigger), &ZNV_RUNTIME_CLASS(STrigger)));
    EXPECT_FALSE(SCRuntime::IsDerivedFrom(nullptr, &ZNV_RUNTIME_CLASS(SObject)));
    EXPECT_FALSE(SCRuntime::IsDerivedFrom(&ZNV_RUNTIME_CLASS(SObject), &ZNV_RUNTIME_CLASS(SGraphicObject)));

    // A class outside the registry answers its nearest registered ancestor.
    STestPlain* plain = new STestPlain;
    EXPECT_EQ(plain->GetClass(), &ZNV_RUNTIME_CLASS(SObject));
    EXPECT_TRUE(plain->IsKindOf(&ZNV_RUNTIME_CLASS(SObject)));
    EXPECT_FALSE(plain->IsKindOf(&ZNV_RUNTIME_CLASS(SGraphicObject)));
    plain->Release();
}

TEST_F(SCRuntimeTest, ConcurrentFirstCreationsByName)
{
    const int kThreads = 6;
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&created] {
            for (int n = 0; n < 100; ++n) {
                SObject* obj = SCRuntime::CreateObjectByName(n % 2 ? "SStaticMesh" : "STestExtraNode");
                if (obj != nullptr) {
                    created.fetch_add(1);
                    obj->Release();
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(created.load(), kThreads * 100);
}

// Classes registered late, each by one test only, so that they are new to the index it built.
class STestLateNode : public SObject {
public:
    const SCRuntime* GetClass() const override;
    void Serialize(SArchive&) override {}
};
SObject* CreateTestLateNode() { return new (std::nothrow) STestLateNode; }
SCRuntime s_lateNode = {"STestLateNode", sizeof(STestLateNode), &CreateTestLateNode,
                        &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0};
const SCRuntime* STestLateNode::GetClass() const { return &s_lateNode; }

TEST_F(SCRuntimeTest, ClassRegisteredAfterLookupsIsFoundAndRegisteringAgainIsHarmless)
{
    SObject* first = SCRuntime::CreateObjectByName("SStaticMesh");  // the index exists from here
    ASSERT_NE(first, nullptr);
    first->Release();
    const bool wasRegistered = SCRuntime::FromName("STestLateNode") != nullptr;
    const int before = SCRuntime::GetClassCount();

    EXPECT_TRUE(SRegisterClass(s_lateNode));
    EXPECT_TRUE(SRegisterClass(s_lateNode));
    EXPECT_EQ(SCRuntime::GetClassCount(), before + (wasRegistered ? 0 : 1));
    EXPECT_EQ(SCRuntime::FromName("STestLateNode"), &s_lateNode);
    SObject* late = SCRuntime::CreateObjectByName("STestLateNode");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode)));
    late->Release();

    // A second descriptor under a taken name is refused and changes nothing.
    SCRuntime impostor = {"SStaticMesh", 8, &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SObject), nullptr, 0, 0, 0};
    const int count = SCRuntime::GetClassCount();
    EXPECT_FALSE(SRegisterClass(impostor));
    EXPECT_EQ(SCRuntime::GetClassCount(), count);
    EXPECT_EQ(SCRuntime::FromName("SStaticMesh"), &ZNV_RUNTIME_CLASS(SStaticMesh));
}

// Two names of one length whose second and last letters match, so that a thread's kept lookups
// may hold them in one place, and a third that is only a prefix of them.
SCRuntime s_slotNodes[] = {
    {"STestSlotAh", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestSlotBh", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    // Three of one length that differ only in a letter the found-class key does not read: more
    // names to one set than it has ways.
    {"STestWayANode", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestWayBNode", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestWayCNode", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
};

TEST_F(SCRuntimeTest, LookupsByNameTakenInTurnEachFindTheirOwnClass)
{
    SObject* first = SCRuntime::CreateObjectByName("SStaticMesh");  // the index exists from here
    ASSERT_NE(first, nullptr);
    first->Release();
    for (SCRuntime& node : s_slotNodes) ASSERT_TRUE(SRegisterClass(node));
    struct Case {
        const char* name;
        const SCRuntime* found;
    };
    const Case cases[] = {
        {"STestSlotAh", &s_slotNodes[0]},
        {"STestSlotBh", &s_slotNodes[1]},
        {"STestSlotCh", nullptr},  // the same shape, not registered
        {"STestSlot", nullptr},    // a prefix of both
        {"SStaticMesh", &ZNV_RUNTIME_CLASS(SStaticMesh)},
        {"SStaticMeshInstance", &ZNV_RUNTIME_CLASS(SStaticMeshInstance)},
        {"SStaticMes", nullptr},
        {"STestWayANode", &s_slotNodes[2]},
        {"STestWayBNode", &s_slotNodes[3]},
        {"STestWayANode", &s_slotNodes[2]},
        {"STestWayCNode", &s_slotNodes[4]},
        {"STestWayDNode", nullptr},
        {"STestWayBNode", &s_slotNodes[3]},
        {"STestWayCNode", &s_slotNodes[4]},
    };
    for (int pass = 0; pass < 3; ++pass)
        for (const Case& c : cases) {
            EXPECT_EQ(SCRuntime::FromName(c.name), c.found) << c.name << " pass " << pass;
            SObject* made = SCRuntime::CreateObjectByName(c.name);
            if (c.found == nullptr || !c.found->IsCreatable()) {
                EXPECT_EQ(made, nullptr) << c.name;
                continue;
            }
            ASSERT_NE(made, nullptr) << c.name;
            const bool late = c.found >= s_slotNodes && c.found < s_slotNodes + sizeof(s_slotNodes) / sizeof(s_slotNodes[0]);
            EXPECT_EQ(made->GetClass(), late ? &s_lateNode : c.found) << c.name;
            made->Release();
        }
}

SCRuntime s_raceNodes[] = {
    {"STestRaceNode0", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestRaceNode1", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestRaceNode2", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
    {"STestRaceNode3", sizeof(STestLateNode), &CreateTestLateNode, &ZNV_RUNTIME_CLASS(SSceneNode), nullptr, 0, 0, 0},
};

TEST_F(SCRuntimeTest, LookupsWhileRegisteringSeeWholeIndexes)
{
    SObject* first = SCRuntime::CreateObjectByName("SStaticMesh");
    ASSERT_NE(first, nullptr);
    first->Release();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            do {
                SObject* mesh = SCRuntime::CreateObjectByName("SStaticMesh");
                if (mesh == nullptr)
                    wrong.fetch_add(1);
                else
                    mesh->Release();
                for (const SCRuntime& race : s_raceNodes) {
                    const SCRuntime* found = SCRuntime::FromName(race.m_pszClassName);
                    if (found != nullptr && found != &race)
                        wrong.fetch_add(1);
                }
                SCRuntime::GetClassCount();
            } while (!done.load());
        });
    }
    for (SCRuntime& race : s_raceNodes) {
        EXPECT_TRUE(SRegisterClass(race));
        std::this_thread::yield();
    }
    done.store(true);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const SCRuntime& race : s_raceNodes)
        EXPECT_EQ(SCRuntime::FromName(race.m_pszClassName), &race);
}

}  // namespace
