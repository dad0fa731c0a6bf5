// The pak manager's background downloader of packs named by the list's auto-download settings.
// In this client it is an empty shell: Start does nothing and the thread body returns at once.
#pragma once

#include <atomic>
#include <list>
#include <string>

#include "system/thread.h"

class SPakDownloader : public SThread {
public:
    struct SPakDownloadTask {
        std::string m_Name;
    };
    struct SPakCombineTask {
        std::string m_Source;
        std::string m_Target;
    };

    SPakDownloader() = default;
    ~SPakDownloader() override;

    using SThread::Start;
    // No effect; returns 1.
    int Start(const char* folder, const char* arg, int timeout);
    // Returns 1 at once.
    int ThreadProc() override;
    // Sets the stop flag, joins a started thread and clears the state word.
    void StopAndJoin(int timeout);

    bool IsStopRequested() const { return m_Stop.load(std::memory_order_acquire) != 0; }

private:
    std::string m_Folder;
    std::string m_Arg;
    std::atomic<uint32_t> m_Stop{0};
    uint32_t m_State = 0;
    std::list<SPakDownloadTask> m_DownloadTasks;
    std::list<SPakCombineTask> m_CombineTasks;
};
