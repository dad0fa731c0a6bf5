// Configuration registry: registration, LoadAll, readers and writers, string pool, lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/logic_cfg.h"
#include "client/core/tab_config.h"
#include "system/time.h"
#include "tests/client/core/cfg_test_util.h"

using cfgtest::CfgFixture;
using cfgtest::TabText;

namespace {

// A configuration whose load result and side effects the test chooses.
struct Probe {
    // Copies constructed and not yet destroyed. The tests read from it whether the registry
    // released what it should.
    int alive = 0;
    int loads = 0;
    bool loadResult = true;
    uint32_t advanceMs = 0;  // test clock step per load
    bool sawScratch = false;
    // Kept only for comparing addresses; the copy behind it may already be destroyed when a test
    // looks.
    ILogicCfg* lastEarlier = nullptr;
};

// Counts its own references, starting at one for whoever called CreateCfg. The private destructor
// leaves Release as the only way to end a copy, which keeps the alive count exact.
class ProbeCfg final : public ILogicCfg {
public:
    explicit ProbeCfg(Probe& p) : m_P(p) { ++m_P.alive; }
    int AddRef() override { return ++m_Ref; }
    int Release() override
    {
        // The count is taken into a local because m_Ref no longer exists after delete this.
        const int n = --m_Ref;
        if (n == 0)
            delete this;
        return n;
    }
    int GetRef() const override { return m_Ref; }
    void Preload() override
    {
        size_t size = 0;
        if (SGetCfgScratchBuffer(&size) && size == SLogicCfgMgr::kScratchSize)
            m_P.sawScratch = true;
    }
    bool Load(ILogicCfg* earlier) override
    {
        ++m_P.loads;
        m_P.lastEarlier = earlier;
        // Moving the clock inside Load makes this load look slow to the registry without any real
        // waiting.
        if (m_P.advanceMs)
            SAdvanceTestMilliSecondes(m_P.advanceMs);
        return m_P.loadResult;
    }
    size_t GetMemUsed() override { return 100; }

private:
    ~ProbeCfg() override { --m_P.alive; }
    Probe& m_P;
    int m_Ref = 1;
};

// Each CreateCfg gives a new copy tied to the same probe, so counts add up over reloads. The
// optional counter shows whether the registry deleted the creator itself.
class ProbeCreator : public ILogicCfgCreator {
public:
    explicit ProbeCreator(Probe& p, int* destroyed = nullptr) : m_P(p), m_Destroyed(destroyed) {}
    ~ProbeCreator() override
    {
        if (m_Destroyed)
            ++*m_Destroyed;
    }
    ILogicCfg* CreateCfg() override { return new ProbeCfg(m_P); }

private:
    Probe& m_P;
    int* m_Destroyed;
};

// Probes outlive the registry, which releases the copies in TearDown.
class LogicCfgMgrTest : public CfgFixture {
protected:
    Probe p;
    Probe q;
};

TEST_F(LogicCfgMgrTest, RegisterRefusesNullAndDuplicateNames)
{
    ProbeCreator first(p), second(p);
    EXPECT_FALSE(m_Mgr->RegisterCfg(nullptr, &first, 0));
    EXPECT_TRUE(m_Mgr->RegisterCfg("a", &first, 1));
    EXPECT_FALSE(m_Mgr->RegisterCfg("a", &second, 0));
    // The refused second registration changed neither the creator nor the flag of the first.
    EXPECT_EQ(m_Mgr->GetCreator("a"), &first);
    EXPECT_EQ(Item("a")->m_Flag, 1);
    EXPECT_EQ(m_Mgr->GetCreator("never"), nullptr);
    EXPECT_EQ(m_Mgr->GetWriter("never"), nullptr);
    EXPECT_EQ(m_Mgr->GetReader("never"), nullptr);
    EXPECT_EQ(m_Mgr->GetReader(nullptr), nullptr);
}

TEST_F(LogicCfgMgrTest, EmptyRegistryLoadsTrue)
{
    EXPECT_TRUE(m_Mgr->LoadAll());
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(m_Mgr->GetMemUsed(), 0u);
}

// LoadAll follows the order of registration and stops at the first failure. What loaded before it
// stays installed; Four has a good file, so its missing copy shows that it was not tried.
TEST_F(LogicCfgMgrTest, ThirdTableMissingStopsLoadAll)
{
    const std::string text = TabText({{"id"}, {"0"}, {"7"}});
    STabConfigCreator c1(Write("one.txt", text).c_str(), {STabInt("id")});
    STabConfigCreator c2(Write("two.txt", text).c_str(), {STabInt("id")});
    STabConfigCreator c3((m_Dir / "missing.txt").c_str(), {STabInt("id")});
    STabConfigCreator c4(Write("four.txt", text).c_str(), {STabInt("id")});
    ASSERT_TRUE(m_Mgr->RegisterCfg("One", &c1, 0));
    ASSERT_TRUE(m_Mgr->RegisterCfg("Two", &c2, 0));
    ASSERT_TRUE(m_Mgr->RegisterCfg("Three", &c3, 0));
    ASSERT_TRUE(m_Mgr->RegisterCfg("Four", &c4, 0));

    EXPECT_FALSE(m_Mgr->LoadAll());
    EXPECT_NE(Current("One"), nullptr);
    EXPECT_NE(Current("Two"), nullptr);
    EXPECT_EQ(Current("Three"), nullptr);
    EXPECT_EQ(Current("Four"), nullptr);
    EXPECT_EQ(Log(), "Three Cfg Load Failed\n");

    auto* one = dynamic_cast<STabConfigHelper*>(Current("One"));
    ASSERT_NE(one, nullptr);
    // Row 0 is the third line of the text: the header and the line holding 0 are not data rows.
    EXPECT_EQ(one->GetInt(0, 0), 7);
}

TEST_F(LogicCfgMgrTest, ReaderSeesNewCopyOnlyAfterRefresh)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ILogicCfgReader* reader = m_Mgr->GetReader("a");
    ASSERT_NE(reader, nullptr);
    // A reader may be taken before anything is loaded. It holds null, counts as a reader and
    // reports no change until a writer commits.
    EXPECT_EQ(reader->GetCfg(), nullptr);
    EXPECT_FALSE(reader->IsChanged());
    EXPECT_EQ(Item("a")->m_ReaderCount.load(), 1);

    ILogicCfgWriter* writer = m_Mgr->GetWriter("a");
    ASSERT_NE(writer, nullptr);
    ILogicCfg* made = writer->Create();
    ASSERT_NE(made, nullptr);
    // Create only builds the copy; Commit loads it, passing the current copy as the earlier one
    // (null here), and installs it.
    ASSERT_TRUE(writer->Commit());
    EXPECT_EQ(p.lastEarlier, nullptr);
    EXPECT_TRUE(reader->IsChanged());
    // Installing does not touch what readers hold. They keep their pointer until they call Refresh
    // themselves, so a copy cannot change under them in the middle of use.
    EXPECT_EQ(reader->GetCfg(), nullptr);
    EXPECT_FALSE(writer->AllReadersSwitched());
    reader->Refresh();
    EXPECT_FALSE(reader->IsChanged());
    EXPECT_EQ(reader->GetCfg(), made);
    EXPECT_TRUE(writer->AllReadersSwitched());
    writer->Release();

    reader->Release();
    EXPECT_EQ(Item("a")->m_ReaderCount.load(), 0);
}

// LoadAll also returns false, with the same log line, when the new copy loaded well but the old
// one could not be released because a reader still holds it. A false result therefore does not
// mean that the old data is still current.
TEST_F(LogicCfgMgrTest, LiveReaderMakesLoadAllFailAndKeepsTheOldCopy)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    ILogicCfgReader* reader = m_Mgr->GetReader("a");
    ILogicCfg* first = reader->GetCfg();
    ASSERT_NE(first, nullptr);

    EXPECT_FALSE(m_Mgr->LoadAll());
    EXPECT_EQ(Log(), "a Cfg Load Failed\n");
    // The new copy is installed; the reader's copy stays alive.
    EXPECT_NE(Current("a"), first);
    EXPECT_EQ(p.alive, 2);
    EXPECT_EQ(reader->GetCfg(), first);
    reader->Release();
    // Nobody releases a copy that readers held back; the test does.
    first->Release();
}

TEST_F(LogicCfgMgrTest, ReloadReleasesTheEarlierCopy)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    ILogicCfg* first = Current("a");
    ASSERT_TRUE(m_Mgr->LoadAll());
    // An address comparison only: first has been destroyed by this reload, as the count of one
    // below shows.
    EXPECT_EQ(p.lastEarlier, first);
    EXPECT_EQ(p.alive, 1);
    // One copy at the 100 bytes ProbeCfg reports; the released one no longer counts.
    EXPECT_EQ(m_Mgr->GetMemUsed(), 100u);
}

TEST_F(LogicCfgMgrTest, FailedCommitKeepsTheCurrentCopy)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    ILogicCfg* first = Current("a");
    p.loadResult = false;
    ILogicCfgWriter* writer = m_Mgr->GetWriter("a");
    writer->Create();
    EXPECT_FALSE(writer->Commit());
    EXPECT_FALSE(writer->Commit());  // nothing left to commit
    writer->Release();
    EXPECT_EQ(Current("a"), first);
    // The copy that failed to load is gone, and the one from LoadAll is the survivor.
    EXPECT_EQ(p.alive, 1);
}

TEST_F(LogicCfgMgrTest, RollbackPutsTheEarlierCopyBackUnlessAReaderSwitched)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    ILogicCfg* first = Current("a");
    ILogicCfgReader* reader = m_Mgr->GetReader("a");

    ILogicCfgWriter* w1 = m_Mgr->GetWriter("a");
    ILogicCfg* second = w1->Create();
    ASSERT_TRUE(w1->Commit());
    // The reader still holds the first copy and has not refreshed, so going back is possible. The
    // second copy is destroyed by it, which brings the count back to one.
    EXPECT_TRUE(w1->Rollback());
    EXPECT_EQ(Current("a"), first);
    EXPECT_EQ(p.alive, 1);
    w1->Release();

    ILogicCfgWriter* w2 = m_Mgr->GetWriter("a");
    second = w2->Create();
    ASSERT_TRUE(w2->Commit());
    reader->Refresh();
    // Once a reader has moved to the new copy, rolling back would take it away from under that
    // reader. The call changes nothing, and the new copy stays current.
    EXPECT_FALSE(w2->Rollback());
    EXPECT_EQ(Current("a"), second);
    EXPECT_EQ(reader->GetCfg(), second);
    // The only reader has left the first copy, so it can now be destroyed.
    EXPECT_TRUE(w2->ReleaseOld());
    EXPECT_EQ(p.alive, 1);
    w2->Release();
    reader->Release();
}

TEST_F(LogicCfgMgrTest, ReleaseOldWaitsForEveryReader)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    ILogicCfgReader* r1 = m_Mgr->GetReader("a");
    ILogicCfgReader* r2 = m_Mgr->GetReader("a");
    ILogicCfgWriter* w = m_Mgr->GetWriter("a");
    w->Create();
    ASSERT_TRUE(w->Commit());
    r1->Refresh();
    // True here does not mean that the old copy was freed: r2 still holds it and two copies are
    // alive. The call can be repeated, and it frees the copy once the last reader has refreshed.
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(p.alive, 2);
    r2->Refresh();
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(p.alive, 1);
    w->Release();
    r1->Release();
    r2->Release();
}

TEST_F(LogicCfgMgrTest, UnregisterReleasesTheCopyAndDropsTheName)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    m_Mgr->UnregisterCfg("a");
    // Unregistering a name that is already gone does nothing.
    m_Mgr->UnregisterCfg("a");
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(m_Mgr->GetCreator("a"), nullptr);
    // The registry is empty again, so this succeeds without calling Load; the load count stays at
    // 1.
    EXPECT_TRUE(m_Mgr->LoadAll());
    EXPECT_EQ(p.loads, 1);
    EXPECT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
}

TEST_F(LogicCfgMgrTest, UnloadAllReleasesEverything)
{
    int destroyed = 0;
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(m_Mgr->LoadAll());
    m_Mgr->AddAutoDelCfg(new ProbeCfg(p));
    // The registry deletes creators handed over this way. Those passed to RegisterCfg stay with
    // their owner, which is why the one above can live on the stack.
    m_Mgr->AddAutoDelCreator(new ProbeCreator(p, &destroyed));
    EXPECT_NE(SCfgStrPool::Add("text"), 0u);
    // The copy loaded for "a" and the one handed over for automatic release.
    EXPECT_EQ(p.alive, 2);
    m_Mgr->UnloadAll();
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(destroyed, 1);
    // The string pool is emptied along with the registry, so handles from before UnloadAll no
    // longer give their texts.
    EXPECT_EQ(SCfgStrPool::GetMemUsed(), 0u);
    EXPECT_EQ(m_Mgr->GetCreator("a"), nullptr);
    EXPECT_TRUE(m_Mgr->LoadAll());
}

TEST_F(LogicCfgMgrTest, ScratchBufferExistsOnlyDuringLoadAll)
{
    ProbeCreator creator(p);
    ASSERT_TRUE(m_Mgr->RegisterCfg("a", &creator, 0));
    EXPECT_EQ(SGetCfgScratchBuffer(nullptr), nullptr);
    ASSERT_TRUE(m_Mgr->LoadAll());
    EXPECT_TRUE(p.sawScratch);
    // Starting from 1 shows that the size is set to 0 when there is no buffer, not just left
    // alone.
    size_t size = 1;
    EXPECT_EQ(SGetCfgScratchBuffer(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

// The tick hook is a plain function pointer and cannot carry state, so it reports through globals,
// which the test resets before loading.
int g_Ticks = 0;
int32_t g_TickArg = 0;
int CountTick(int32_t arg)
{
    ++g_Ticks;
    g_TickArg = arg;
    return 1;
}

TEST_F(LogicCfgMgrTest, LoadingTickRunsWhenMoreThan500msPassed)
{
    Probe& slow = p;
    Probe& fast = q;
    slow.advanceMs = 501;
    fast.advanceMs = 500;
    ProbeCreator cs(slow), cf(fast);
    SCfgLoadHooks hooks;
    hooks.pLog = &m_Log;
    hooks.pfnTick = &CountTick;
    hooks.tickArg = 42;
    // A registry of its own, because the hooks are given at creation.
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr(hooks);
    ASSERT_TRUE(mgr->RegisterCfg("fast", &cf, 0));
    ASSERT_TRUE(mgr->RegisterCfg("slow", &cs, 0));
    // The clock runs 1000, then 1500 after fast: 500 ms have passed, which is not more than 500,
    // so no tick. After slow it reads 2001, 1001 ms from the start, and the tick runs once.
    SSetTestMilliSecondes(1000);
    g_Ticks = 0;
    g_TickArg = 0;
    EXPECT_TRUE(mgr->LoadAll());
    mgr->Release();
    SClearTestMilliSecondes();
    // 500 ms after the first does not tick; the slow one brings the total past 500.
    EXPECT_EQ(g_Ticks, 1);
    EXPECT_EQ(g_TickArg, 42);
}

TEST(LogicCfgMgrRefTest, LastReleaseDestroysAndUnloads)
{
    Probe p;
    ProbeCreator creator(p);
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_TRUE(mgr->RegisterCfg("a", &creator, 0));
    ASSERT_TRUE(mgr->LoadAll());
    EXPECT_EQ(mgr->AddRef(), 2);
    // The registry starts with one reference. Giving back the extra one leaves the loaded copy
    // alone; giving back the last one unloads it.
    EXPECT_EQ(mgr->Release(), 1);
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(mgr->Release(), 0);
    EXPECT_EQ(p.alive, 0);
}

// ---------------------------------------------------------------------------------------------
// String pool

TEST(CfgStrPoolTest, HandlesResolveAcrossBlocks)
{
    std::vector<std::pair<uint32_t, std::string>> kept;
    for (int i = 0; i < 3000; ++i) {
        // Lengths vary from text to text, so the ends of blocks fall at different places within
        // them.
        std::string s = "value-" + std::to_string(i) + std::string(static_cast<size_t>(i % 300), 'x');
        const uint32_t h = SCfgStrPool::Add(s.c_str(), s.size());
        ASSERT_NE(h, 0u);
        kept.emplace_back(h, s);
    }
    EXPECT_GT(SCfgStrPool::GetMemUsed(), static_cast<size_t>(SCfgStrPool::kBlockSize));
    // Looked up only after all texts were added, so a handle must stay valid while the pool grows
    // by further blocks.
    for (const auto& k : kept)
        ASSERT_EQ(SCfgStrPool::Get(k.first), k.second);
    SCfgStrPool::FreeAll();
    EXPECT_EQ(SCfgStrPool::GetMemUsed(), 0u);
    // A handle that outlived FreeAll resolves to an empty text, not to freed memory.
    EXPECT_STREQ(SCfgStrPool::Get(kept.back().first), "");
}

TEST(CfgStrPoolTest, EmptyAndOverlongTexts)
{
    // Handle 0 stands for the empty text. Null and empty input both give it without storing
    // anything, so callers need no separate check before Get.
    EXPECT_EQ(SCfgStrPool::Add(""), 0u);
    EXPECT_EQ(SCfgStrPool::Add(nullptr), 0u);
    EXPECT_STREQ(SCfgStrPool::Get(0), "");
    EXPECT_STREQ(SCfgStrPool::Get(0xFFFFFFFFu), "");
    const std::string full(SCfgStrPool::kMaxLen, 'a');
    EXPECT_EQ(SCfgStrPool::Get(SCfgStrPool::Add(full.c_str(), full.size())), full);
    // A text longer than kMaxLen is cut to that length and still gets a handle, while one of
    // exactly kMaxLen above is kept whole.
    const std::string longer(5000, 'b');
    EXPECT_EQ(std::string(SCfgStrPool::Get(SCfgStrPool::Add(longer.c_str(), longer.size()))),
              std::string(SCfgStrPool::kMaxLen, 'b'));
    SCfgStrPool::FreeAll();
}

// ---------------------------------------------------------------------------------------------
// Registration lists

Probe g_ListProbe;
ProbeCreator g_ListC1(g_ListProbe), g_ListC2(g_ListProbe), g_ListC3(g_ListProbe);
// Built in this order; registered by their order numbers.
SLogicCfgAutoReg g_RegLate(901, 3, "ListLate", &g_ListC3, 1);
SLogicCfgAutoReg g_RegFirst(901, 1, "ListFirst", &g_ListC1, 0);
SLogicCfgAutoReg g_RegSecond(901, 2, "ListSecond", &g_ListC2, 0);
SLogicCfgAutoReg g_RegOther(902, 1, "ListOther", &g_ListC1, 0);
// Uses the name ListFirst again, so that list 903 clashes once list 901 is registered in the same
// registry.
SLogicCfgAutoReg g_RegDup(903, 1, "ListFirst", &g_ListC2, 0);

TEST_F(LogicCfgMgrTest, RegistrationListsRegisterInOrder)
{
    const SCfgListCreators none;
    // The order numbers decide, not the order of construction: ListLate was built first but has
    // number 3.
    EXPECT_EQ(SGetCfgListNames(901, none), (std::vector<std::string>{"ListFirst", "ListSecond", "ListLate"}));
    ASSERT_TRUE(SRegisterCfgList(m_Mgr, 901, none));
    EXPECT_EQ(static_cast<SLogicCfgMgr*>(m_Mgr)->GetLoadOrder(),
              (std::vector<std::string>{"ListFirst", "ListSecond", "ListLate"}));
    EXPECT_EQ(m_Mgr->GetCreator("ListLate"), &g_ListC3);
    EXPECT_EQ(Item("ListLate")->m_Flag, 1);
    EXPECT_EQ(m_Mgr->GetCreator("ListOther"), nullptr);
    // A name registered twice fails the list.
    EXPECT_FALSE(SRegisterCfgList(m_Mgr, 903, none));
    EXPECT_TRUE(SRegisterCfgList(m_Mgr, 904, none));  // an empty list
    EXPECT_FALSE(SRegisterCfgList(nullptr, 901, none));
}

// Entries listed without a creator, as the core lists the logic modules' tables.
SLogicCfgAutoReg g_RegSupplied(905, 1, "ListSupplied", nullptr, 1);
SLogicCfgAutoReg g_RegOwn(905, 2, "ListOwn", &g_ListC1, 0);

int g_Registrars = 0;
bool CountRegistrar(ILogicCfgMgr* mgr)
{
    ++g_Registrars;
    // Passing the result on makes a refused name fail the whole list.
    return mgr->RegisterCfg("ListNumbered_1", &g_ListC3, 0);
}

// The table of creators supplies the listed entries' creators (replacing their own), adds its
// entries after the list's and runs the list's registrar last.
TEST_F(LogicCfgMgrTest, ATableOfCreatorsCompletesTheList)
{
    SCfgListCreators table;
    table.m_Creators["ListSupplied"] = &g_ListC2;
    table.m_Creators["ListOwn"] = &g_ListC3;
    table.m_Entries.push_back({905, "ListAdded", &g_ListC1, 1});
    // Belongs to list 906, so registering 905 must leave it out.
    table.m_Entries.push_back({906, "ListElsewhere", &g_ListC1, 1});
    table.m_Registrars[905] = &CountRegistrar;
    // ListNumbered_1 is absent here but present in the load order below, because it comes from the
    // registrar, which only runs during registration.
    EXPECT_EQ(SGetCfgListNames(905, table), (std::vector<std::string>{"ListSupplied", "ListOwn", "ListAdded"}));
    g_Registrars = 0;
    ASSERT_TRUE(SRegisterCfgList(m_Mgr, 905, table));
    EXPECT_EQ(g_Registrars, 1);
    EXPECT_EQ(static_cast<SLogicCfgMgr*>(m_Mgr)->GetLoadOrder(),
              (std::vector<std::string>{"ListSupplied", "ListOwn", "ListAdded", "ListNumbered_1"}));
    EXPECT_EQ(m_Mgr->GetCreator("ListSupplied"), &g_ListC2);
    EXPECT_EQ(Item("ListSupplied")->m_Flag, 1);
    EXPECT_EQ(m_Mgr->GetCreator("ListOwn"), &g_ListC3);
    EXPECT_EQ(m_Mgr->GetCreator("ListElsewhere"), nullptr);
    EXPECT_EQ(Log(), "");
}

// An entry nobody supplies a creator for fails the list at registration, naming it; a failing
// registrar fails the list too.
TEST_F(LogicCfgMgrTest, AListEntryWithoutACreatorFailsNamingIt)
{
    SCfgListCreators table;
    EXPECT_FALSE(SRegisterCfgList(m_Mgr, 905, table));
    EXPECT_EQ(Log(), "missing part: ListSupplied\n");
    // ListOwn has a creator of its own, but ListSupplied stands before it and ended the
    // registration.
    EXPECT_EQ(m_Mgr->GetCreator("ListOwn"), nullptr);

    SCfgListCreators added;
    added.m_Entries.push_back({907, "ListAddedEmpty", nullptr, 0});
    // Removes the first message so that the next comparison sees only its own.
    m_Log.Clear();
    EXPECT_FALSE(SRegisterCfgList(m_Mgr, 907, added));
    EXPECT_EQ(Log(), "missing part: ListAddedEmpty\n");

    SCfgListCreators failing;
    // List 904 has no entries and registers successfully on its own, so the failure can only come
    // from the registrar.
    failing.m_Registrars[904] = [](ILogicCfgMgr*) { return false; };
    EXPECT_FALSE(SRegisterCfgList(m_Mgr, 904, failing));
}

}  // namespace
