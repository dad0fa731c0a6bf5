// The configuration updater's tasks and worker loop.
#include "client/core/cfg_updater.h"

#include <new>

#include "file/pak_manager.h"

namespace {

// The longest the worker waits with every task done before it looks at the flags again.
constexpr uint32_t kAllDoneWaitMs = 1000;

}  // namespace

SLogicCfgUpdater::SLogicCfgUpdater(ILogicCfgMgr* mgr, int32_t withPakList)
    : m_WithPakList(withPakList), m_Mgr(mgr)
{
}

SLogicCfgUpdater::~SLogicCfgUpdater()
{
    // The worker runs on this object and walks its tasks, so it has to end before any member is
    // destroyed. The timed join comes first; if it runs out, the second one waits without limit.
    if (m_Thread) {
        Cancel();
        if (!m_Thread->JoinFor(kSThreadJoinLogMs, "configuration updater"))
            m_Thread->Join();
    }
    Reset();
}

int SLogicCfgUpdater::AddRef() { return m_Ref.fetch_add(1, std::memory_order_relaxed) + 1; }

int SLogicCfgUpdater::Release()
{
    // The count is kept in a local because the object no longer exists after the delete.
    // Acquire-release ordering lets the last holder see what the others wrote before they let go.
    const int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

int SLogicCfgUpdater::GetRef() const { return m_Ref.load(std::memory_order_relaxed); }

bool SLogicCfgUpdater::IsRunning() { return m_Thread && m_Thread->IsRunning(); }

void SLogicCfgUpdater::Reset()
{
    // The worker walks m_Tasks without a lock, so nothing may be cleared while it runs.
    if (IsRunning())
        return;
    m_Cancel.store(0, std::memory_order_release);
    m_Tasks.clear();
    m_Thread.reset();
    m_Apply.store(0, std::memory_order_release);
}

// Builds one task per non-empty name, then starts the worker. A repeated name makes emplace fail
// and refuses the whole start: "a", "", "b" gives two tasks, while "a", "a" gives false and leaves
// none. The Reset at the start also clears both flags, so an Apply or Cancel made earlier has no
// effect on the new run.
bool SLogicCfgUpdater::Start(const std::vector<std::string>& names)
{
    if (IsRunning())
        return false;
    Reset();
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        auto task = std::unique_ptr<SLogicCfgUpdateTask>(new (std::nothrow) SLogicCfgUpdateTask);
        if (!task || !m_Tasks.emplace(name, std::move(task)).second) {
            Reset();
            return false;
        }
    }
    // The thread comes last because the map must be complete before the worker sees it; from then
    // on only the atomic states change hands.
    m_Thread.reset(new (std::nothrow) SThreadHelper<SLogicCfgUpdater>(this, &SLogicCfgUpdater::WorkerMain));
    if (!m_Thread)
        return false;
    if (!m_Thread->Start()) {
        m_Thread.reset();
        return false;
    }
    return true;
}

int32_t SLogicCfgUpdater::GetTaskState(const char* name)
{
    if (!name)
        return SLogicCfgUpdateTask::kNone;
    auto it = m_Tasks.find(name);
    // The acquire load pairs with the release stores in Step, so a caller that sees a state also
    // sees the work done before it was set.
    return it == m_Tasks.end() ? SLogicCfgUpdateTask::kNone : it->second->m_State.load(std::memory_order_acquire);
}

bool SLogicCfgUpdater::IsAllInstalled()
{
    for (auto& kv : m_Tasks)
        if (kv.second->m_State.load(std::memory_order_acquire) != SLogicCfgUpdateTask::kInstalled)
            return false;
    return true;
}

void SLogicCfgUpdater::Apply()
{
    // The flag is stored before the wake, so the woken worker finds it set. It only asks the
    // worker to leave once Step reports every task done.
    m_Apply.store(1, std::memory_order_release);
    if (m_Thread)
        m_Thread->Wake();
}

void SLogicCfgUpdater::Cancel()
{
    m_Cancel.store(1, std::memory_order_release);
    if (m_Thread)
        m_Thread->Wake();
}

// One pass over the tasks, each moving at most one state because its state is read once. The
// result reflects the states found on entry: a single pending task is installed in pass 1, done in
// pass 2 at the earliest, and only pass 3 returns true. Without tasks it is true at once.
bool SLogicCfgUpdater::Step()
{
    bool allDone = true;
    for (auto& kv : m_Tasks) {
        SLogicCfgUpdateTask& task = *kv.second;
        const int32_t state = task.m_State.load(std::memory_order_acquire);
        // A failed task counts as not done, so after a failure it is Cancel that ends the worker,
        // not Apply.
        if (state != SLogicCfgUpdateTask::kDone)
            allDone = false;
        if (state == SLogicCfgUpdateTask::kPending) {
            ILogicCfgWriter* writer = m_Mgr ? m_Mgr->GetWriter(kv.first.c_str()) : nullptr;
            if (!writer) {
                task.m_State.store(SLogicCfgUpdateTask::kFailed, std::memory_order_release);
                continue;
            }
            // The task keeps the writer beyond this pass, since later passes ask it about the
            // readers and a cancel may roll it back.
            task.m_Writer = SSmtPtr<ILogicCfgWriter>::Adopt(writer);
            writer->Create();
            if (writer->Commit()) {
                task.m_State.store(SLogicCfgUpdateTask::kInstalled, std::memory_order_release);
            } else {
                SLogCfgLoadFailed(kv.first.c_str());
                task.m_State.store(SLogicCfgUpdateTask::kFailed, std::memory_order_release);
            }
        } else if (state == SLogicCfgUpdateTask::kInstalled) {
            // The old data may go only when no reader is still on it, hence the test before
            // ReleaseOld.
            if (task.m_Writer && task.m_Writer->AllReadersSwitched()) {
                task.m_Writer->ReleaseOld();
                task.m_State.store(SLogicCfgUpdateTask::kDone, std::memory_order_release);
            }
        }
    }
    return allDone;
}

void SLogicCfgUpdater::WorkerMain()
{
    m_Running.store(1, std::memory_order_release);
    // The application normally keeps the pak manager initialised; the worker only opens the
    // pack list itself when nobody did, since re-reading it would pull the archives away from
    // the threads that read files.
    SPakfileMgr* paks = nullptr;
    if (m_WithPakList) {
        SPakfileMgr* mgr = SGetPakfileMgr();
        if (!mgr) {
            m_Running.store(0, std::memory_order_release);
            return;
        }
        if (!mgr->IsInitialised()) {
            if (!mgr->Init("./paklist.txt")) {
                m_Running.store(0, std::memory_order_release);
                return;
            }
            // Set only when this thread did the initialising, so the Uninit at the end never
            // closes a pack list that someone else opened.
            paks = mgr;
        }
    }
    for (;;) {
        const bool allDone = Step();
        if (allDone && m_Apply.load(std::memory_order_acquire))
            break;
        if (m_Cancel.load(std::memory_order_acquire)) {
            // Only installed tasks are rolled back: a pending or failed one has nothing committed,
            // and a done one has already released its old data.
            for (auto& kv : m_Tasks)
                if (kv.second->m_State.load(std::memory_order_acquire) == SLogicCfgUpdateTask::kInstalled &&
                    kv.second->m_Writer)
                    kv.second->m_Writer->Rollback();
            break;
        }
        m_Passes.fetch_add(1, std::memory_order_acq_rel);
        // Readers switch without telling anyone: while a task waits for them the pass repeats
        // after 1 ms. With every task done only Apply or Cancel (which wake the thread) matter.
        SPauseMs(allDone ? kAllDoneWaitMs : 1);
    }
    if (paks)
        paks->Uninit();
    m_Running.store(0, std::memory_order_release);
}
