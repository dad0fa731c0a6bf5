// Worker threads, the recursive mutex, the event object and sleeping.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>

// A worker thread. Threads stop cooperatively: the owner clears the flag its body polls
// (every worker loop polls a flag and pauses with SSleep), then calls Join. Nothing here
// cancels a thread: cancellation unwinding through C++ frames is unsafe.
// Start, Join and Stop are for the owning thread; IsRunning may be read from any thread.
class SThread {
public:
    // detached: the thread is created detached and can never be joined.
    // option: stored only.
    explicit SThread(int32_t detached = 0, int32_t option = 0);
    // Waits for the end of the body (WaitForEnd). The owner must have told the body to end,
    // or this waits for ever.
    virtual ~SThread();

    SThread(const SThread&) = delete;
    SThread& operator=(const SThread&) = delete;

    // The thread body; runs on the new thread. The base version returns 1 at once.
    virtual int ThreadProc();

    // Creates the thread (stackSize 0 = platform default). False when the stack size,
    // the detached state or the creation fails; a thread object is started once.
    bool Start(uint32_t stackSize = 0);
    // Waits for the thread to end. False for a detached thread, a thread never started,
    // one already joined, or a join from the thread itself.
    bool Join();
    // Never forces a thread to end, so it never reports a cancellation: always false.
    // Clear the body's loop flag and Join instead.
    bool Stop();

    // True from Start until the body has returned.
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire) != 0; }
    bool IsStarted() const { return m_Started != 0; }
    bool IsDetached() const { return m_Detached != 0; }
    int32_t GetOption() const { return m_Option; }

protected:
    // Joins a joinable thread that was started and not yet joined; for a detached thread,
    // waits until its body has returned. A class that derives from SThread and whose
    // ThreadProc uses its own members calls this first in its destructor: the base destructor
    // runs after those members are gone.
    void WaitForEnd();

private:
    static void* Entry(void* self);

    pthread_t m_Thread{};
    bool m_HasHandle = false;
    std::atomic<int32_t> m_Running{0};
    int32_t m_Started = 0;
    int32_t m_Detached = 0;
    int32_t m_Option = 0;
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
};

// An event object: a recursive mutex and a condition variable. Only created and destroyed.
class SEvent {
public:
    SEvent() = default;
    ~SEvent();
    SEvent(const SEvent&) = delete;
    SEvent& operator=(const SEvent&) = delete;

    // Stores the two settings and creates the mutex and the condition variable.
    bool Init(int32_t setting1, int32_t setting2);
    bool IsCreated() const { return m_Created != 0; }

private:
    int32_t m_Setting1 = 0;
    int32_t m_Setting2 = 0;
    SMutex m_Mutex;
    pthread_cond_t m_Cond{};
    int32_t m_Created = 0;
};

// Sleeps 1 ms: the polling pause of every worker loop and of the frame loop.
void SSleep();
void SSleepMs(uint32_t ms);
