// The pak downloader shell: kept so the pak manager's start and stop paths stay in place.
#include "file/pak_downloader.h"

SPakDownloader::~SPakDownloader() { StopAndJoin(-1); }

int SPakDownloader::Start(const char* folder, const char* arg, int timeout) { return 1; }

int SPakDownloader::ThreadProc() { return 1; }

void SPakDownloader::StopAndJoin(int timeout)
{
    m_Stop.store(1, std::memory_order_release);
    if (IsStarted())
        Join();
    m_State = 0;
}
