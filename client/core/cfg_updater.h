// Reloads named configurations on a worker thread while the game runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"
#include "system/thread.h"

class ILogicCfgUpdater : public IZenvor {
public:
    // Starts a worker over the names; false while a worker runs, for a name given twice, or when
    // the thread does not start. Empty names are skipped.
    virtual bool Start(const std::vector<std::string>& names) = 0;
    // 1 pending, 2 installed, 3 failed, 4 done; 0 for a name without a task.
    virtual int32_t GetTaskState(const char* name) = 0;
    virtual bool IsAllInstalled() = 0;
    // Lets the worker end once every task is done.
    virtual void Apply() = 0;
    virtual bool IsRunning() = 0;
    // Ends the worker, putting back the earlier copies of installed tasks where no reader switched.
    virtual void Cancel() = 0;
    // Back to idle (no tasks, no thread); nothing while the worker runs.
    virtual void Reset() = 0;

protected:
    ~ILogicCfgUpdater() = default;
};

struct SLogicCfgUpdateTask {
    enum : int32_t { kNone = 0, kPending = 1, kInstalled = 2, kFailed = 3, kDone = 4 };
    SSmtPtr<ILogicCfgWriter> m_Writer;
    std::atomic<int32_t> m_State{kPending};
};

class SLogicCfgUpdater final : public ILogicCfgUpdater {
public:
    // The registry is not owned and must outlive the updater. With withPakList set the worker
    // opens the pack list "./paklist.txt" for its run when the process-wide pak manager is not
    // initialised yet, and closes it again afterwards.
    SLogicCfgUpdater(ILogicCfgMgr* mgr, int32_t withPakList);

    int AddRef() override;
    // The last one cancels and joins a running worker, then resets.
    int Release() override;
    int GetRef() const override;

    bool Start(const std::vector<std::string>& names) override;
    int32_t GetTaskState(const char* name) override;
    bool IsAllInstalled() override;
    void Apply() override;
    bool IsRunning() override;
    void Cancel() override;
    void Reset() override;
    // Passes the worker finished since it started; lets a test wait for the worker to look at
    // its flags again instead of sleeping. Any thread.
    uint32_t GetPassCount() const { return m_Passes.load(std::memory_order_acquire); }

private:
    ~SLogicCfgUpdater();
    void WorkerMain();
    // One pass over all tasks; true when every task was done before it.
    bool Step();

    std::unique_ptr<SThreadHelper<SLogicCfgUpdater>> m_Thread;
    std::map<std::string, std::unique_ptr<SLogicCfgUpdateTask>> m_Tasks;
    std::atomic<int32_t> m_Cancel{0};
    std::atomic<int32_t> m_Apply{0};
    std::atomic<int32_t> m_Running{0};
    std::atomic<uint32_t> m_Passes{0};
    int32_t m_WithPakList = 0;
    ILogicCfgMgr* m_Mgr = nullptr;
    std::atomic<int32_t> m_Ref{1};
};
