// Simulates a full disk: while the object lives, writes that would make any file of the process
// larger than the limit fail with EFBIG (RLIMIT_FSIZE, with SIGXFSZ ignored).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace znvtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_OldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit lim = m_Old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        signal(SIGXFSZ, m_OldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Old{};
    sighandler_t m_OldHandler = SIG_DFL;
};

}  // namespace znvtest
