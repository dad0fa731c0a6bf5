// Worker threads, the recursive mutex, the event object, bounded waits and sleeping.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Where the thread kit writes its one line per wait or join that ran out of time. Null (the
// default) writes to SDebugPrint. Set before threads start (tests capture the lines).
using SThreadLogSink = void (*)(const char* line);
void SSetThreadLogSink(SThreadLogSink sink);

// A recursive mutex (the same thread may lock it again; each Lock needs its Unlock).
// Usable after Init; Lock and Unlock fail before Init or after UnInit. Any thread.
class SMutex {
public:
    SMutex() = default;
    ~SMutex();
    SMutex(const SMutex&) = delete;
    SMutex& operator=(const SMutex&) = delete;

    bool Init();
    // Returns the platform result (0 on success).
    int UnInit();
    bool Lock();
    bool Unlock();

private:
    pthread_mutex_t m_Mutex{};
    bool m_Created = false;

    friend class SEvent;
};

// An event: a recursive mutex, a condition variable on the monotonic clock and a signalled
// state. Signal sets the state and wakes a waiter; Wait takes the state (auto-reset), so a
// signal given before anyone waits is not lost. Usable after Init. Any thread.
class SEvent {
public:
    SEvent() = default;
    ~SEvent();
    SEvent(const SEvent&) = delete;
    SEvent& operator=(const SEvent&) = delete;

    // Stores the two settings (kept only) and creates the mutex and the condition variable.
    bool Init(int32_t setting1, int32_t setting2);
    bool IsCreated() const { return m_Created != 0; }

    // Sets the state and wakes one waiter. False before Init.
    bool Signal();
    // The same, waking the waiter after the mutex is let go, so that it does not wake only to
    // wait for the mutex. Only for an event no waiter destroys on waking: the wake comes after
    // the waiter may have seen the state.
    bool SignalUnlocked();
    // Waits until the state is set or timeoutMs passed, then clears the state. True when it was
    // set; false on time-out or before Init. A time-out of 0 only takes a state already set.
    bool Wait(uint32_t timeoutMs);
    // Wait that writes one line naming what when the time runs out.
    bool WaitLogged(uint32_t timeoutMs, const char* what);
    // Clears the state without waiting.
    void Reset();

private:
    int32_t m_Setting1 = 0;
    int32_t m_Setting2 = 0;
    SMutex m_Mutex;
    pthread_cond_t m_Cond{};
    int32_t m_Created = 0;
    bool m_Signalled = false;
};

// How long an owner waits for a thread before it writes the line that names it; the
// destructor then goes on waiting, because the body still uses the object.
constexpr uint32_t kSThreadJoinLogMs = 2000;

// A worker thread. Threads stop cooperatively: the owner asks for a stop (RequestStop, or its
// own flag and wake-up), then joins; nothing here cancels a thread, since cancellation
// unwinding through C++ frames is unsafe. A body waits for work with WaitForWork (or an SEvent)
// instead of sleeping in a loop, so that an idle thread does not wake.
// Start, Join, JoinFor and the destructor are for the owning thread; RequestStop, Wake and the
// flags may be used from any thread.
class SThread {
public:
    // detached: the thread is created detached and can never be joined.
    // option: stored only.
    explicit SThread(int32_t detached = 0, int32_t option = 0);
    // Requests a stop, then waits for the body to end (WaitForEnd).
    virtual ~SThread();

    SThread(const SThread&) = delete;
    SThread& operator=(const SThread&) = delete;

    // The thread body; runs on the new thread. The base version returns 1 at once.
    virtual int ThreadProc();

    // Creates the thread (stackSize 0 = platform default). False when the stack size,
    // the detached state or the creation fails; a thread object is started once.
    [[nodiscard]] bool Start(uint32_t stackSize = 0);
    // Waits for the thread to end. False for a detached thread, a thread never started,
    // one already joined, or a join from the thread itself.
    bool Join();
    // Join with a time limit: false when the body has not ended within timeoutMs (one line
    // naming what is written; the thread still runs and may be joined later) or when Join
    // would be false.
    bool JoinFor(uint32_t timeoutMs, const char* what);
    // Never forces a thread to end, so it never reports a cancellation: always false.
    // Use RequestStop and Join instead.
    bool Stop();

    // Asks the body to end and wakes WaitForWork. Any thread.
    void RequestStop();
    bool IsStopRequested() const { return m_StopRequest.load(std::memory_order_acquire); }
    // Wakes one WaitForWork of the body (work arrived). Any thread.
    void Wake();
    // For the body: waits until Wake, a stop request or timeoutMs passed. True when a stop
    // was requested.
    bool WaitForWork(uint32_t timeoutMs);

    // The name the time-out lines use ("thread" when unset). Before Start.
    void SetName(const char* name) { m_Name = name ? name : ""; }
    const std::string& GetName() const { return m_Name; }

    // True from Start until the body has returned.
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire) != 0; }
    bool IsStarted() const { return m_Started != 0; }
    bool IsDetached() const { return m_Detached != 0; }
    int32_t GetOption() const { return m_Option; }

    // The SThread whose body runs on the calling thread, or null.
    static SThread* Current();

protected:
    // Requests a stop, then joins a joinable thread that was started and not yet joined; for a
    // detached thread, waits until its body has returned. Writes one line when this takes
    // longer than kSThreadJoinLogMs and goes on waiting. A class that derives from SThread and
    // whose ThreadProc uses its own members calls this first in its destructor: the base
    // destructor runs after those members are gone.
    void WaitForEnd();

private:
    static void* Entry(void* self);
    // Waits for the end signal of the body; false after timeoutMs.
    bool WaitEnded(uint32_t timeoutMs);

    pthread_t m_Thread{};
    bool m_HasHandle = false;
    bool m_Ended = false;
    std::atomic<int32_t> m_Running{0};
    int32_t m_Started = 0;
    int32_t m_Detached = 0;
    int32_t m_Option = 0;
    std::atomic<bool> m_StopRequest{false};
    std::string m_Name;
    SEvent m_WakeEvent;
    // Signalled by the body's thread as its last touch of the object.
    SEvent m_EndEvent;
};

// Gives the calling thread another name until the end of the scope: threads that a library
// starts meanwhile inherit it, so they are not taken for the caller's own work in /proc.
class SScopedThreadName {
public:
    explicit SScopedThreadName(const char* name);
    ~SScopedThreadName();
    SScopedThreadName(const SScopedThreadName&) = delete;
    SScopedThreadName& operator=(const SScopedThreadName&) = delete;

private:
    char m_Old[16] = {};
    bool m_Changed = false;
};

// A thread whose body is a member function of an owner object, optionally followed by a
// second member function called with a stored 32-bit argument.
// Thread rule: SetOwner may be called from any thread; clearing the owner while the body
// runs skips the second function.
template <class T>
class SThreadHelper : public SThread {
public:
    template <class R>
    SThreadHelper(T* owner, R (T::*body)(), int32_t detached = 0, int32_t option = 0)
        : SThread(detached, option), m_Owner(owner) {
        if (body) m_Body = [body](T* o) { (o->*body)(); };
    }

    template <class R, class R2, class A>
    SThreadHelper(T* owner, R (T::*body)(), R2 (T::*after)(A), int32_t afterArg, int32_t detached = 0,
                  int32_t option = 0)
        : SThread(detached, option), m_Owner(owner), m_AfterArg(afterArg) {
        if (body) m_Body = [body](T* o) { (o->*body)(); };
        if (after) m_After = [after](T* o, int32_t a) { (o->*after)(static_cast<A>(a)); };
    }

    ~SThreadHelper() override { WaitForEnd(); }

    int ThreadProc() override {
        T* owner = m_Owner.load(std::memory_order_acquire);
        if (!owner) return 1;
        if (m_Body) m_Body(owner);
        owner = m_Owner.load(std::memory_order_acquire);
        if (owner && m_After) m_After(owner, m_AfterArg);
        return 1;
    }

    void SetOwner(T* owner) { m_Owner.store(owner, std::memory_order_release); }
    T* GetOwner() const { return m_Owner.load(std::memory_order_acquire); }

private:
    std::atomic<T*> m_Owner;
    std::function<void(T*)> m_Body;
    std::function<void(T*, int32_t)> m_After;
    int32_t m_AfterArg = 0;
};

// Sleeps 1 ms: the pause of waits that have nothing to wait on.
void SSleep();
void SSleepMs(uint32_t ms);
// A pause of up to ms that a worker's stop request (or Wake) cuts short: on a thread of the kit
// it is WaitForWork, elsewhere SSleepMs. True when the calling worker was asked to stop.
bool SPauseMs(uint32_t ms);
