// Configuration updater: task states, apply and cancel paths, worker lifetime.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/core/cfg_updater.h"
#include "client/core/tab_config.h"
#include "file/pak_manager.h"
#include "system/thread.h"
#include "tests/client/core/cfg_test_util.h"

using cfgtest::CfgFixture;
using cfgtest::TabText;

namespace {

// Polls until the condition holds; generous bound, no timing assertion.
bool WaitFor(const std::function<bool()>& cond)
{
    // A condition that already holds returns before the first sleep. A condition that never holds
    // costs 10000 sleeps and then one last check.
    for (int i = 0; i < 10000; ++i) {
        if (cond())
            return true;
        SSleepMs(1);
    }
    return cond();
}

// Table U is loaded with the value 1, then its file is rewritten with 2 before the updater exists.
// A test can therefore tell from the value which copy it reads: 1 is the old one, 2 the updated
// one.
class CfgUpdaterTest : public CfgFixture {
protected:
    void SetUp() override
    {
        CfgFixture::SetUp();
        // The name row and a second heading row come first, so the third line is data row 0, the
        // one Value() reads.
        m_Path = Write("u.txt", TabText({{"v"}, {"1"}, {"1"}}));
        m_Creator.reset(new STabConfigCreator(m_Path.c_str(), {STabInt("v")}));
        ASSERT_TRUE(m_Mgr->RegisterCfg("U", m_Creator.get(), 0));
        ASSERT_TRUE(m_Mgr->LoadAll());
        Write("u.txt", TabText({{"v"}, {"1"}, {"2"}}));
        m_Updater = m_Mgr->NewUpdater(0);
        ASSERT_NE(m_Updater, nullptr);
    }
    void TearDown() override
    {
        // The updater goes before the base class releases the registry that created it. A test
        // that gives up its own reference must set m_Updater to null, or it would be released
        // twice.
        if (m_Updater)
            m_Updater->Release();
        CfgFixture::TearDown();
    }

    // Waits until the worker finished two more passes: one may have begun before the caller's
    // last change, the next one saw it.
    bool TwoMorePasses()
    {
        auto* updater = dynamic_cast<SLogicCfgUpdater*>(m_Updater);
        if (!updater)
            return false;
        const uint32_t from = updater->GetPassCount();
        return WaitFor([&] { return updater->GetPassCount() >= from + 2; });
    }

    // Reads the registry's current copy, not a reader's, so it changes at installation, before any
    // Refresh. U must have a loaded copy.
    int32_t Value() { return dynamic_cast<STabConfigHelper*>(Current("U"))->GetInt(0, 0); }

    std::string m_Path;
    std::unique_ptr<STabConfigCreator> m_Creator;
    ILogicCfgUpdater* m_Updater = nullptr;
};

TEST_F(CfgUpdaterTest, EmptyListEndsAfterApply)
{
    ASSERT_TRUE(m_Updater->Start({}));
    // With no tasks, nothing is left to install, so the answer is true at once.
    EXPECT_TRUE(m_Updater->IsAllInstalled());
    m_Updater->Apply();
    EXPECT_TRUE(WaitFor([&] { return !m_Updater->IsRunning(); }));
}

TEST_F(CfgUpdaterTest, UnknownNameFailsAndRunsUntilCancel)
{
    ASSERT_TRUE(m_Updater->Start({"Nope", ""}));
    EXPECT_TRUE(WaitFor([&] { return m_Updater->GetTaskState("Nope") == SLogicCfgUpdateTask::kFailed; }));
    EXPECT_EQ(m_Updater->GetTaskState(""), SLogicCfgUpdateTask::kNone);
    EXPECT_EQ(m_Updater->GetTaskState(nullptr), SLogicCfgUpdateTask::kNone);
    m_Updater->Apply();
    // Without this wait, IsRunning could be true merely because the worker had not yet looked at
    // the Apply. Two passes later it means that a failed task keeps the worker running.
    ASSERT_TRUE(TwoMorePasses());
    EXPECT_TRUE(m_Updater->IsRunning());
    EXPECT_FALSE(m_Updater->IsAllInstalled());
    m_Updater->Cancel();
    EXPECT_TRUE(WaitFor([&] { return !m_Updater->IsRunning(); }));
    m_Updater->Reset();
    EXPECT_EQ(m_Updater->GetTaskState("Nope"), SLogicCfgUpdateTask::kNone);
}

TEST_F(CfgUpdaterTest, StartAndResetWhileRunning)
{
    ASSERT_TRUE(m_Updater->Start({"Nope"}));
    // A second Start is refused while the first list runs, and the kNone state of U below shows
    // that its names were not added.
    EXPECT_FALSE(m_Updater->Start({"U"}));
    // Reset has no effect on a running list: the task for "Nope" still reaches kFailed afterwards.
    m_Updater->Reset();
    EXPECT_EQ(m_Updater->GetTaskState("U"), SLogicCfgUpdateTask::kNone);
    EXPECT_TRUE(WaitFor([&] { return m_Updater->GetTaskState("Nope") == SLogicCfgUpdateTask::kFailed; }));
    EXPECT_TRUE(m_Updater->IsRunning());
    m_Updater->Cancel();
    EXPECT_TRUE(WaitFor([&] { return !m_Updater->IsRunning(); }));
    // A name given twice refuses the whole list, so not even the first U gets a task.
    EXPECT_FALSE(m_Updater->Start({"U", "U"}));
    EXPECT_FALSE(m_Updater->IsRunning());
    EXPECT_EQ(m_Updater->GetTaskState("U"), SLogicCfgUpdateTask::kNone);
}

TEST_F(CfgUpdaterTest, InstalledThenDoneAfterTheReaderSwitches)
{
    // Taken before Start, so this reader holds the old copy. That is what keeps the task at
    // kInstalled until Refresh.
    ILogicCfgReader* reader = m_Mgr->GetReader("U");
    ILogicCfg* old = reader->GetCfg();
    ASSERT_TRUE(m_Updater->Start({"U"}));
    ASSERT_TRUE(WaitFor([&] { return m_Updater->GetTaskState("U") == SLogicCfgUpdateTask::kInstalled; }));
    EXPECT_TRUE(m_Updater->IsAllInstalled());
    EXPECT_TRUE(reader->IsChanged());
    // The reader still reads the old copy, which stays alive.
    EXPECT_EQ(dynamic_cast<STabConfigHelper*>(reader->GetCfg())->GetInt(0, 0), 1);
    EXPECT_EQ(Value(), 2);
    ASSERT_TRUE(TwoMorePasses());
    EXPECT_EQ(m_Updater->GetTaskState("U"), SLogicCfgUpdateTask::kInstalled);

    reader->Refresh();
    EXPECT_NE(reader->GetCfg(), old);
    EXPECT_TRUE(WaitFor([&] { return m_Updater->GetTaskState("U") == SLogicCfgUpdateTask::kDone; }));
    // A task that is kDone no longer counts as installed, so this turns false after the switch.
    EXPECT_FALSE(m_Updater->IsAllInstalled());
    m_Updater->Apply();
    EXPECT_TRUE(WaitFor([&] { return !m_Updater->IsRunning(); }));
    EXPECT_EQ(dynamic_cast<STabConfigHelper*>(reader->GetCfg())->GetInt(0, 0), 2);
    reader->Release();
}

TEST_F(CfgUpdaterTest, CancelPutsTheOldCopyBack)
{
    ILogicCfgReader* reader = m_Mgr->GetReader("U");
    ILogicCfg* old = Current("U");
    ASSERT_TRUE(m_Updater->Start({"U"}));
    ASSERT_TRUE(WaitFor([&] { return m_Updater->GetTaskState("U") == SLogicCfgUpdateTask::kInstalled; }));
    EXPECT_NE(Current("U"), old);
    m_Updater->Cancel();
    ASSERT_TRUE(WaitFor([&] { return !m_Updater->IsRunning(); }));
    // The same pointer is back, not an equal copy loaded again, which is why the reader reports no
    // change.
    EXPECT_EQ(Current("U"), old);
    EXPECT_FALSE(reader->IsChanged());
    EXPECT_EQ(Value(), 1);
    reader->Release();
}

TEST_F(CfgUpdaterTest, FailedLoadIsAFailedTask)
{
    // The file now has a name row and nothing after it, which the load refuses. The copy with the
    // value 1 stays current.
    Write("u.txt", "v");
    ASSERT_TRUE(m_Updater->Start({"U"}));
    ASSERT_TRUE(WaitFor([&] { return m_Updater->GetTaskState("U") == SLogicCfgUpdateTask::kFailed; }));
    EXPECT_EQ(Value(), 1);
    EXPECT_EQ(Log(), "U Cfg Load Failed\n");
    m_Updater->Cancel();
    EXPECT_TRUE(WaitFor([&] { return !m_Updater->IsRunning(); }));
}

TEST_F(CfgUpdaterTest, ReleaseWhileRunningStopsTheWorker)
{
    ASSERT_TRUE(m_Updater->Start({"Nope", "U"}));
    // A new updater starts with one reference. AddRef and Release answer the count after the
    // change, so the Release that follows these two is the last one and meets a running worker.
    EXPECT_EQ(m_Updater->AddRef(), 2);
    EXPECT_EQ(m_Updater->Release(), 1);
    m_Updater->Release();
    m_Updater = nullptr;
}

TEST_F(CfgUpdaterTest, PakListWithoutPakManagerEndsAtOnce)
{
    ASSERT_EQ(SGetPakfileMgr(), nullptr);
    // The argument 1 asks for the updater that needs the pak manager. With none present its worker
    // ends without Apply or Cancel and leaves the task pending.
    ILogicCfgUpdater* u = m_Mgr->NewUpdater(1);
    ASSERT_TRUE(u->Start({"U"}));
    EXPECT_TRUE(WaitFor([&] { return !u->IsRunning(); }));
    EXPECT_EQ(u->GetTaskState("U"), SLogicCfgUpdateTask::kPending);
    EXPECT_EQ(Value(), 1);
    u->Release();
}

}  // namespace
