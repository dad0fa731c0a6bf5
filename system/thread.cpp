// Worker threads, the recursive mutex, the event object and sleeping on POSIX threads.
#include "system/thread.h"

#include <errno.h>
#include <time.h>

SThread::SThread(int32_t detached, int32_t option) : m_Detached(detached ? 1 : 0), m_Option(option) {}

SThread::~SThread() {
    WaitForEnd();
    m_HasHandle = false;
}

void SThread::WaitForEnd() {
    if (!m_HasHandle) return;
    if (m_Detached) {
        // A detached body still uses this object: wait until it has returned.
        while (IsRunning()) SSleep();
    } else if (m_Started) {
        Join();
    }
}

int SThread::ThreadProc() { return 1; }

void* SThread::Entry(void* self) {
    SThread* thread = static_cast<SThread*>(self);
    thread->m_Running.store(1, std::memory_order_release);
    thread->ThreadProc();
    // Last touch of the object: a detached thread's owner may free it once this is 0.
    thread->m_Running.store(0, std::memory_order_release);
    return nullptr;
}

bool SThread::Start(uint32_t stackSize) {
    if (m_HasHandle) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = true;
    if (stackSize != 0 && pthread_attr_setstacksize(&attr, stackSize) != 0) ok = false;
    if (ok && m_Detached && pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0) ok = false;
    if (ok) {
        // Running before the thread exists, so that the destructor of a detached thread that
        // has not reached its entry yet still waits for it.
        m_Running.store(1, std::memory_order_release);
        if (pthread_create(&m_Thread, &attr, &SThread::Entry, this) != 0) {
            m_Running.store(0, std::memory_order_release);
            ok = false;
        }
    }
    pthread_attr_destroy(&attr);
    if (!ok) return false;
    m_HasHandle = true;
    m_Started = 1;
    return true;
}

bool SThread::Join() {
    if (!m_HasHandle || !m_Started || m_Detached) return false;
    if (pthread_join(m_Thread, nullptr) != 0) return false;
    m_Started = 0;
    return true;
}

bool SThread::Stop() { return false; }

SMutex::~SMutex() {
    if (m_Created) UnInit();
}

bool SMutex::Init() {
    if (m_Created) return true;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(&m_Mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    m_Created = ok;
    return ok;
}

int SMutex::UnInit() {
    if (!m_Created) return EINVAL;
    int rc = pthread_mutex_destroy(&m_Mutex);
    if (rc == 0) m_Created = false;
    return rc;
}

bool SMutex::Lock() { return m_Created && pthread_mutex_lock(&m_Mutex) == 0; }

bool SMutex::Unlock() { return m_Created && pthread_mutex_unlock(&m_Mutex) == 0; }

SEvent::~SEvent() {
    if (m_Created) {
        m_Mutex.UnInit();
        pthread_cond_destroy(&m_Cond);
        m_Created = 0;
    }
}

bool SEvent::Init(int32_t setting1, int32_t setting2) {
    if (m_Created) return true;
    m_Setting1 = setting1;
    m_Setting2 = setting2;
    if (!m_Mutex.Init()) return false;
    if (pthread_cond_init(&m_Cond, nullptr) != 0) {
        m_Mutex.UnInit();
        return false;
    }
    m_Created = 1;
    return true;
}

void SSleep() { SSleepMs(1); }

void SSleepMs(uint32_t ms) {
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
