// Worker threads, the recursive mutex, the event object, bounded waits and sleeping on POSIX threads.
#include "system/thread.h"

#include <errno.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "system/sysinfo.h"

namespace {

// Runs worker threads and provides the locks, events and sleeps they rely on. Start creates the
// thread, Entry runs ThreadProc on it and signals the end event last, and the waiting and joining
// methods build on that signal. Stopping is cooperative: RequestStop sets a flag and signals the
// wake event, and the body has to notice the flag and return. Messages about slow waits go to the
// installed sink, or to SDebugPrint when there is none.
std::atomic<SThreadLogSink> g_LogSink{nullptr};
thread_local SThread* t_Current = nullptr;

__attribute__((format(printf, 1, 2))) void ThreadLog(const char* fmt, ...)
{
    char line[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    if (SThreadLogSink sink = g_LogSink.load(std::memory_order_acquire))
        sink(line);
    else
        SDebugPrint(line);
}

// The deadline is on the same clock that SEvent::Init selects for its condition; with different
// clocks the timed wait would compare unrelated times.
timespec MonotonicDeadline(uint32_t timeoutMs)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += timeoutMs / 1000;
    ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // One carry is enough, since both parts are below a second: 1500 ms added at 700000000 ns
    // gives 1200000000 ns, stored as one more second and 200000000 ns.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

}  // namespace

void SSetThreadLogSink(SThreadLogSink sink) { g_LogSink.store(sink, std::memory_order_release); }

// ---- SThread ----

SThread::SThread(int32_t detached, int32_t option) : m_Detached(detached ? 1 : 0), m_Option(option)
{
    m_WakeEvent.Init(0, 0);
    m_EndEvent.Init(0, 0);
}

SThread::~SThread()
{
    WaitForEnd();
    m_HasHandle = false;
}

SThread* SThread::Current() { return t_Current; }

bool SThread::WaitEnded(uint32_t timeoutMs)
{
    // Entry signals the end once and a successful wait consumes that signal, so the result is kept
    // in m_Ended. Without it, WaitForEnd after a timed-out Join attempt that had taken the signal
    // would wait for a second one that never comes.
    if (m_Ended) return true;
    if (!m_EndEvent.Wait(timeoutMs)) return false;
    m_Ended = true;
    return true;
}

void SThread::WaitForEnd()
{
    if (!m_HasHandle) return;
    if (!m_Detached && !m_Started) return;  // joined already
    // A thread calling this on itself would wait for a signal that only it can send.
    if (pthread_equal(m_Thread, pthread_self())) return;
    // Wakes a body sleeping in WaitForWork. A body that never checks for the stop request keeps
    // the caller here without limit.
    RequestStop();
    if (!WaitEnded(kSThreadJoinLogMs)) {
        ThreadLog("Waiting for thread %s to end: still running after %u ms", m_Name.empty() ? "thread" : m_Name.c_str(),
                  kSThreadJoinLogMs);
        // The body still uses this object: freeing it now would be worse than waiting.
        while (!WaitEnded(60000)) {
        }
    }
    // The end signal comes slightly before the thread is gone; joining waits out the remainder and
    // releases its resources. A detached thread has only the signal.
    if (!m_Detached) Join();
}

int SThread::ThreadProc() { return 1; }

void* SThread::Entry(void* self)
{
    SThread* thread = static_cast<SThread*>(self);
    t_Current = thread;
    if (!thread->m_Name.empty()) {
        // The kernel keeps 15 characters: enough to tell the threads apart in /proc and tools.
        char name[16] = {};
        thread->m_Name.copy(name, sizeof(name) - 1);
        pthread_setname_np(pthread_self(), name);
    }
    thread->m_Running.store(1, std::memory_order_release);
    thread->ThreadProc();
    t_Current = nullptr;
    // Cleared before the end signal, so whoever takes that signal already finds the thread marked
    // as not running.
    thread->m_Running.store(0, std::memory_order_release);
    // Last touch of the object: its owner may free it once the signal is taken.
    thread->m_EndEvent.Signal();
    return nullptr;
}

bool SThread::Start(uint32_t stackSize)
{
    // m_HasHandle stays set after a join, so an object runs at most one thread in its life. A
    // failed start leaves it clear and may be tried again.
    if (m_HasHandle) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = true;
    // A size of 0 keeps the platform's default stack; a size the platform rejects makes Start
    // fail.
    if (stackSize != 0 && pthread_attr_setstacksize(&attr, stackSize) != 0) ok = false;
    if (ok && m_Detached && pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0) ok = false;
    if (ok) {
        // Running before the thread exists, so that IsRunning holds from Start on.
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

bool SThread::Join()
{
    if (!m_HasHandle || !m_Started || m_Detached) return false;
    if (pthread_equal(m_Thread, pthread_self())) return false;
    if (pthread_join(m_Thread, nullptr) != 0) return false;
    // Recorded here too, because a plain Join does not take the end signal.
    m_Ended = true;
    m_Started = 0;
    return true;
}

bool SThread::JoinFor(uint32_t timeoutMs, const char* what)
{
    if (!m_HasHandle || !m_Started || m_Detached) return false;
    if (pthread_equal(m_Thread, pthread_self())) return false;
    // Waits without asking the thread to stop. After a time-out the thread is still joinable, so
    // the call can be repeated.
    if (!WaitEnded(timeoutMs)) {
        ThreadLog("Join of %s timed out after %u ms", what && *what ? what : "thread", timeoutMs);
        return false;
    }
    return Join();
}

bool SThread::Stop() { return false; }

void SThread::RequestStop()
{
    // The flag is stored before the signal, so a WaitForWork woken by it reads the request as set.
    m_StopRequest.store(true, std::memory_order_release);
    m_WakeEvent.Signal();
}

// Only the thread itself waits on its wake event, and it never destroys its own object.
void SThread::Wake() { m_WakeEvent.SignalUnlocked(); }

bool SThread::WaitForWork(uint32_t timeoutMs)
{
    // True means stop. A wake and a time-out both give false, so the caller has to look for work
    // itself. A wake sent before the wait is remembered and ends it at once.
    if (IsStopRequested()) return true;
    m_WakeEvent.Wait(timeoutMs);
    return IsStopRequested();
}

// ---- SScopedThreadName ----

SScopedThreadName::SScopedThreadName(const char* name)
{
    char wanted[16] = {};
    // Linux refuses names above 15 characters, so longer ones are cut; the zeroed array keeps the
    // terminator.
    std::strncpy(wanted, name ? name : "", sizeof(wanted) - 1);
    m_Changed = pthread_getname_np(pthread_self(), m_Old, sizeof(m_Old)) == 0 &&
                pthread_setname_np(pthread_self(), wanted) == 0;
}

SScopedThreadName::~SScopedThreadName()
{
    // Acts on the calling thread, so the object must be destroyed on the thread that created it.
    if (m_Changed) pthread_setname_np(pthread_self(), m_Old);
}

// ---- SMutex ----

SMutex::~SMutex()
{
    if (m_Created) UnInit();
}

bool SMutex::Init()
{
    if (m_Created) return true;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    // Recursive: the owner may lock again, and the mutex is free only after as many unlocks.
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(&m_Mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    m_Created = ok;
    return ok;
}

int SMutex::UnInit()
{
    if (!m_Created) return EINVAL;
    int rc = pthread_mutex_destroy(&m_Mutex);
    // If destroying fails, the mutex stays marked as created and UnInit can be called again.
    if (rc == 0) m_Created = false;
    return rc;
}

bool SMutex::Lock() { return m_Created && pthread_mutex_lock(&m_Mutex) == 0; }

bool SMutex::Unlock() { return m_Created && pthread_mutex_unlock(&m_Mutex) == 0; }

// ---- SEvent ----

SEvent::~SEvent()
{
    if (m_Created) {
        m_Mutex.UnInit();
        pthread_cond_destroy(&m_Cond);
        m_Created = 0;
    }
}

bool SEvent::Init(int32_t setting1, int32_t setting2)
{
    // A repeated Init succeeds without applying the new settings.
    if (m_Created) return true;
    m_Setting1 = setting1;
    m_Setting2 = setting2;
    if (!m_Mutex.Init()) return false;
    pthread_condattr_t attr;
    bool ok = pthread_condattr_init(&attr) == 0;
    // Time-outs must not stretch or shrink when the wall clock is set.
    if (ok && pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) != 0) ok = false;
    if (ok && pthread_cond_init(&m_Cond, &attr) != 0) ok = false;
    pthread_condattr_destroy(&attr);
    if (!ok) {
        m_Mutex.UnInit();
        return false;
    }
    m_Signalled = false;
    m_Created = 1;
    return true;
}

bool SEvent::Signal()
{
    if (!m_Created) return false;
    pthread_mutex_lock(&m_Mutex.m_Mutex);
    m_Signalled = true;
    // Signalled while the mutex is held: a waiter cannot return from Wait, and so cannot destroy
    // the event, until the condition has been used for the last time here.
    pthread_cond_signal(&m_Cond);
    pthread_mutex_unlock(&m_Mutex.m_Mutex);
    return true;
}

bool SEvent::SignalUnlocked()
{
    if (!m_Created) return false;
    pthread_mutex_lock(&m_Mutex.m_Mutex);
    m_Signalled = true;
    pthread_mutex_unlock(&m_Mutex.m_Mutex);
    // Signalling after the unlock spares the woken thread from blocking on the mutex, but the
    // condition is touched when a waiter may already have returned. The event must therefore
    // outlive this call.
    pthread_cond_signal(&m_Cond);
    return true;
}

bool SEvent::Wait(uint32_t timeoutMs)
{
    if (!m_Created) return false;
    const timespec deadline = MonotonicDeadline(timeoutMs);
    pthread_mutex_lock(&m_Mutex.m_Mutex);
    // Rechecks the flag because a condition wait can wake without a signal. The deadline is
    // absolute, so such wakes do not lengthen the wait.
    while (!m_Signalled) {
        const int rc = pthread_cond_timedwait(&m_Cond, &m_Mutex.m_Mutex, &deadline);
        if (rc == ETIMEDOUT) break;
    }
    const bool got = m_Signalled;
    // Taking the signal clears it: one Signal satisfies one Wait, and several signals before a
    // Wait count as one.
    m_Signalled = false;
    pthread_mutex_unlock(&m_Mutex.m_Mutex);
    return got;
}

bool SEvent::WaitLogged(uint32_t timeoutMs, const char* what)
{
    if (Wait(timeoutMs)) return true;
    if (m_Created) ThreadLog("Wait for %s timed out after %u ms", what && *what ? what : "event", timeoutMs);
    return false;
}

void SEvent::Reset()
{
    if (!m_Created) return;
    pthread_mutex_lock(&m_Mutex.m_Mutex);
    m_Signalled = false;
    pthread_mutex_unlock(&m_Mutex.m_Mutex);
}

// ---- sleeping ----

void SSleep() { SSleepMs(1); }

bool SPauseMs(uint32_t ms)
{
    // On a worker the pause ends early on a wake or stop request, and consumes that wake. Other
    // threads sleep the full time and get false.
    if (SThread* self = SThread::Current()) return self->WaitForWork(ms);
    SSleepMs(ms);
    return false;
}

void SSleepMs(uint32_t ms)
{
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // nanosleep stores the time left in ts, so an interrupted sleep resumes with the remainder
    // instead of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
