// Tests of threads, the recursive mutex, the event object, atomics and the index stack.
#include "system/atomic.h"
#include "system/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the thread wrapper, mutex, event, atomic operations and index stack, partly under
// contention. Worker and Sleeper supply the bodies that SThreadHelper runs, and their fields let a
// test see what a body did. The KitLog fixture collects the kit's log lines in g_KitLines, so a
// test can demand silence or exactly one line. A body that ignores stop requests has to be
// released, by clearing its flag or signalling its event, before its helper goes out of scope,
// because the destructor waits for it.
struct Worker {
    std::atomic<bool> loop{true};
    std::atomic<int> bodyRuns{0};
    std::atomic<int> afterArg{0};
    void Body() {
        bodyRuns++;
        while (loop.load()) SSleep();
    }
    int QuickBody() {
        bodyRuns++;
        return 7;
    }
    void After(int32_t arg) { afterArg = arg; }
};

TEST(Thread, JoinRunsBodyThenSecondFunction) {
    Worker w;
    SThreadHelper<Worker> t(&w, &Worker::QuickBody, &Worker::After, 42);
    EXPECT_FALSE(t.Join());  // never started
    ASSERT_TRUE(t.Start(0));
    EXPECT_TRUE(t.IsStarted());
    EXPECT_TRUE(t.Join());
    EXPECT_FALSE(t.IsStarted());
    // The first Join cleared the started flag, so this one is refused; joining the same pthread
    // twice is undefined.
    EXPECT_FALSE(t.Join());  // already joined
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(w.bodyRuns.load(), 1);
    EXPECT_EQ(w.afterArg.load(), 42);
}

// Threads a library starts inside the scope carry its name; the caller's own name comes back.
TEST(Thread, ScopedNameIsInheritedAndRestored) {
    // Linux thread names hold at most 15 characters and a terminator.
    char before[16] = {};
    ASSERT_EQ(0, pthread_getname_np(pthread_self(), before, sizeof before));
    std::string inherited;
    {
        SScopedThreadName scoped("audio");
        // On Linux a new thread takes the name of the thread that creates it. The join inside the
        // scope also makes inherited readable without a lock.
        std::thread([&inherited] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            inherited = name;
        }).join();
    }
    EXPECT_EQ("audio", inherited);
    char after[16] = {};
    ASSERT_EQ(0, pthread_getname_np(pthread_self(), after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST(Thread, NullOwnerRunsNothing) {
    // The thread still starts and joins normally with a null owner; only the method call is left
    // out.
    SThreadHelper<Worker> t(nullptr, &Worker::QuickBody);
    ASSERT_TRUE(t.Start(0));
    EXPECT_TRUE(t.Join());
    SThread base;
    EXPECT_EQ(base.ThreadProc(), 1);
}

TEST(Thread, StopNeverCancelsAndDestructorJoinsAfterFlagCleared) {
    Worker w;
    {
        SThreadHelper<Worker> t(&w, &Worker::Body);
        ASSERT_TRUE(t.Start(256 * 1024));
        while (w.bodyRuns.load() == 0) SSleep();
        // The loop above has seen the body begin, so Stop meets a thread that is really running.
        EXPECT_FALSE(t.Stop());
        EXPECT_TRUE(t.IsRunning());
        // Must come before the closing brace, where the destructor would otherwise wait for ever.
        w.loop = false;
    }
    EXPECT_EQ(w.bodyRuns.load(), 1);
}

TEST(Thread, DetachedThreadCannotBeJoined) {
    // Declared outside the block because the body uses it until the helper's destructor has
    // finished.
    Worker w;
    {
        SThreadHelper<Worker> t(&w, &Worker::Body, 1);
        ASSERT_TRUE(t.Start(0));
        EXPECT_TRUE(t.IsDetached());
        EXPECT_FALSE(t.Join());
        w.loop = false;
        // The destructor waits for the detached body to return before the object goes away.
    }
    EXPECT_EQ(w.bodyRuns.load(), 1);
}

TEST(Thread, FailedStartLeavesStartedFlagClear) {
    Worker w;
    SThreadHelper<Worker> t(&w, &Worker::QuickBody);
    EXPECT_FALSE(t.Start(1));  // below the smallest stack the platform accepts
    // A flag left set would let a later join act on a thread that does not exist.
    EXPECT_FALSE(t.IsStarted());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(w.bodyRuns.load(), 0);
}

TEST(Mutex, RecursiveAndExclusive) {
    SMutex m;
    EXPECT_FALSE(m.Lock());  // before Init
    ASSERT_TRUE(m.Init());
    ASSERT_TRUE(m.Lock());
    // A plain mutex would deadlock on this second lock by the same thread. Each lock needs its own
    // unlock, or the threads below would never get in.
    ASSERT_TRUE(m.Lock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());

    int counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 20000; ++k) {
                m.Lock();
                // A plain int, so 4 * 20000 = 80000 comes out reliably only if the mutex keeps the
                // increments apart.
                ++counter;
                m.Unlock();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(m.UnInit(), 0);
    EXPECT_FALSE(m.Lock());
}

TEST(Event, InitCreates) {
    SEvent e;
    EXPECT_FALSE(e.IsCreated());
    EXPECT_FALSE(e.Signal());
    EXPECT_FALSE(e.Wait(0));
    EXPECT_TRUE(e.Init(0, 1));
    EXPECT_TRUE(e.IsCreated());
}

// Lines the thread kit wrote through its sink during one test.
std::vector<std::string> g_KitLines;
// Copies the text, so the line need not outlive the call.
void CaptureKitLine(const char* line) { g_KitLines.emplace_back(line); }

struct KitLog : ::testing::Test {
    void SetUp() override {
        // The list is global and would otherwise still hold the lines of an earlier test.
        g_KitLines.clear();
        SSetThreadLogSink(&CaptureKitLine);
    }
    void TearDown() override { SSetThreadLogSink(nullptr); }
};

TEST_F(KitLog, EventIsAutoResetAndKeepsAnEarlySignal) {
    SEvent e;
    ASSERT_TRUE(e.Init(0, 0));
    EXPECT_FALSE(e.Wait(0));
    EXPECT_TRUE(e.Signal());
    EXPECT_TRUE(e.Signal());  // two signals before a wait are one
    EXPECT_TRUE(e.Wait(0));
    // The first successful wait used up the signal, and the second Signal had left nothing extra
    // behind.
    EXPECT_FALSE(e.Wait(0));
    // Reset has to drop this signal before any wait sees it.
    e.Signal();
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
    EXPECT_TRUE(g_KitLines.empty());  // a plain Wait never logs
}

TEST_F(KitLog, EventWakesAWaiterOnAnotherThread) {
    SEvent ping, pong;
    ASSERT_TRUE(ping.Init(0, 0));
    ASSERT_TRUE(pong.Init(0, 0));
    std::thread other([&] {
        // Each side waits for the other before signalling again, so two signals never merge into
        // one and no round is lost.
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(ping.Wait(60000));
            pong.Signal();
        }
    });
    for (int i = 0; i < 100; ++i) {
        ping.Signal();
        ASSERT_TRUE(pong.Wait(60000));
    }
    other.join();
}

TEST_F(KitLog, TimedOutWaitLogsOneLineNamingWhatItWaitedFor) {
    SEvent e;
    ASSERT_TRUE(e.Init(0, 0));
    EXPECT_FALSE(e.WaitLogged(1, "render engine up"));
    ASSERT_EQ(g_KitLines.size(), 1u);
    EXPECT_NE(g_KitLines[0].find("render engine up"), std::string::npos) << g_KitLines[0];
    e.Signal();
    // A wait that succeeds adds no line, so the count stays at the one from the timeout.
    EXPECT_TRUE(e.WaitLogged(1, "render engine up"));
    EXPECT_EQ(g_KitLines.size(), 1u);
}

struct Sleeper {
    SEvent go;
    std::atomic<int> wakes{0};
    // Written by the body and read by the tests only after the thread has ended, so it need not be
    // atomic.
    SThread* seen = nullptr;
    Sleeper() { go.Init(0, 0); }
    // Waits for work until a stop is asked; counts the wake-ups that were not stops.
    void Idle() {
        // Stored before the loop, so it is set even when the stop request arrives before the first
        // wait. WaitForWork returns true for a stop; a wake or a timeout gives false and is
        // counted.
        seen = SThread::Current();
        while (!seen->WaitForWork(60000)) wakes++;
    }
    // Listens to its own event only, so RequestStop cannot end it.
    void Blocked() { go.Wait(60000); }
};

TEST_F(KitLog, DestructorAsksTheBodyToStopBeforeItJoins) {
    Sleeper s;
    {
        SThreadHelper<Sleeper> t(&s, &Sleeper::Idle);
        t.SetName("idle worker");
        ASSERT_TRUE(t.Start());
        // Owned and waiting for ever: only the destructor's stop request can end it.
    }
    EXPECT_NE(s.seen, nullptr);
    // The test's own thread was not started by the kit, so it has no current object.
    EXPECT_EQ(SThread::Current(), nullptr);
    EXPECT_TRUE(g_KitLines.empty());
}

TEST_F(KitLog, WakeBeforeTheWaitIsNotLost) {
    Sleeper s;
    SThreadHelper<Sleeper> t(&s, &Sleeper::Idle);
    t.Wake();  // before the body even runs
    ASSERT_TRUE(t.Start());
    while (s.wakes.load() == 0) SSleep();
    // Asked only after the wake was counted; an earlier stop could end the body with wakes still
    // at 0.
    t.RequestStop();
    EXPECT_TRUE(t.IsStopRequested());
    EXPECT_TRUE(t.JoinFor(60000, "idle worker"));
    EXPECT_EQ(s.wakes.load(), 1);
}

TEST_F(KitLog, JoinForRunsOutLogsAndCanBeJoinedLater) {
    Sleeper s;
    SThreadHelper<Sleeper> t(&s, &Sleeper::Blocked);
    // Fails without a log line, which is why the count below is 1 and not 2.
    EXPECT_FALSE(t.JoinFor(1, "never started"));
    ASSERT_TRUE(t.Start());
    // The body ignores stop requests and waits for its own event.
    t.RequestStop();
    EXPECT_FALSE(t.JoinFor(1, "blocked worker"));
    ASSERT_EQ(g_KitLines.size(), 1u);
    EXPECT_NE(g_KitLines[0].find("blocked worker"), std::string::npos) << g_KitLines[0];
    // A join that ran out leaves the thread joinable, so it can be tried again.
    EXPECT_TRUE(t.IsStarted());
    // Frees the body; without it the destructor would wait on a thread that is still blocked.
    s.go.Signal();
    EXPECT_TRUE(t.JoinFor(60000, "blocked worker"));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.JoinFor(1, "blocked worker"));  // joined already
    EXPECT_EQ(g_KitLines.size(), 1u);
}

TEST_F(KitLog, DetachedBodyIsAwaitedThroughItsEndSignal) {
    Sleeper s;
    {
        SThreadHelper<Sleeper> t(&s, &Sleeper::Idle, 1);
        ASSERT_TRUE(t.Start());
        // A detached thread is refused at once and logs nothing; the destructor then does the
        // waiting.
        EXPECT_FALSE(t.JoinFor(1, "detached"));
    }
    EXPECT_NE(s.seen, nullptr);
    EXPECT_TRUE(g_KitLines.empty());
}

TEST(Atomic, ResultsAndConcurrentAdds) {
    volatile int32_t v = 5;
    EXPECT_EQ(SAtomicInc(&v), 6);
    EXPECT_EQ(SAtomicDec(&v), 5);
    // SAtomicAdd returns the value before the addition, here 5 with 15 left behind, while
    // SAtomicInc and SAtomicDec return the value after it.
    EXPECT_EQ(SAtomicAdd(&v, 10), 5);
    EXPECT_EQ(v, 15);
    // The new value comes before the expected one: 15 is not 14, so 99 is not stored.
    EXPECT_FALSE(SAtomicCAS(&v, 99, 14));
    EXPECT_EQ(v, 15);
    EXPECT_TRUE(SAtomicCAS(&v, 99, 15));
    EXPECT_EQ(v, 99);
    v = INT32_MAX;
    // Overflow wraps round from the largest value to the smallest.
    EXPECT_EQ(SAtomicAdd(&v, 1), INT32_MAX);
    EXPECT_EQ(v, INT32_MIN);

    volatile int32_t sum = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 50000; ++k) {
                // Each round adds 3 in the end, as the increment and decrement cancel out. The
                // total of 600000 is missed if a single update gets lost.
                SAtomicAdd(&sum, 3);
                SAtomicInc(&sum);
                SAtomicDec(&sum);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(sum, 4 * 50000 * 3);
}

TEST(IndexStack, FilledStackPopsFromTheTop) {
    SMtIndexStack s;
    EXPECT_EQ(s.Pop(), -1);
    EXPECT_FALSE(s.Create(-1, true));
    // Filled with 0, 1 and 2, so the highest index comes off first.
    ASSERT_TRUE(s.Create(3, true));
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_EQ(s.Pop(), 2);
    EXPECT_EQ(s.Pop(), 1);
    EXPECT_EQ(s.Pop(), 0);
    EXPECT_EQ(s.Pop(), -1);
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(IndexStack, PushOutsideCapacityChangesNothing) {
    SMtIndexStack s;
    ASSERT_TRUE(s.Create(3, false));
    EXPECT_EQ(s.Pop(), -1);
    // Valid indices run from 0 to capacity - 1, so 3 is just too large.
    EXPECT_FALSE(s.Push(3));
    EXPECT_FALSE(s.Push(-1));
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_TRUE(s.Push(1));
    EXPECT_FALSE(s.Push(3));
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_EQ(s.Pop(), 1);
    EXPECT_EQ(s.Pop(), -1);
}

TEST(IndexStack, InlineAndAllocatedTables) {
    // Zero is a valid capacity: Create succeeds and the first Pop already gives -1.
    for (int32_t capacity : {0, 1, 20, 21, 1000}) {
        SMtIndexStack s;
        ASSERT_TRUE(s.Create(capacity, true));
        EXPECT_EQ(s.GetCapacity(), capacity);
        for (int32_t i = capacity - 1; i >= 0; --i) ASSERT_EQ(s.Pop(), i) << capacity;
        EXPECT_EQ(s.Pop(), -1);
        // Re-creating replaces the old table.
        ASSERT_TRUE(s.Create(capacity + 5, true));
        // The new top shows that the table was refilled: after 20 slots come 25, with 24 on top.
        EXPECT_EQ(s.Pop(), capacity + 4);
        s.Clear();
        EXPECT_EQ(s.GetCapacity(), 0);
        EXPECT_EQ(s.Pop(), -1);
    }
}

TEST(IndexStack, EightThreadsNeverHoldTheSameIndexTwice) {
    // Eight threads holding three each want 24 indices, more than the 16 there are, so the stack
    // can run empty under load.
    constexpr int kSlots = 16;
    constexpr int kThreads = 8;
    constexpr int kRounds = 40000;
    SMtIndexStack s;
    ASSERT_TRUE(s.Create(kSlots, true));
    std::atomic<int> held[kSlots];
    for (auto& h : held) h = 0;
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            int mine[3];
            for (int r = 0; r < kRounds; ++r) {
                // Hold up to three indices at once so that heads recycle while others pop.
                int n = 0;
                for (int k = 0; k < 3; ++k) {
                    int idx = s.Pop();
                    if (idx < 0) break;
                    // exchange returns the old flag, so a non-zero result means another thread
                    // holds this index. The range test comes first to keep a bad index out of the
                    // array.
                    if (idx >= kSlots || held[idx].exchange(1) != 0) faults++;
                    mine[n++] = idx;
                }
                while (n > 0) {
                    int idx = mine[--n];
                    // The flag is cleared before the push. Afterwards another thread may pop the
                    // index at once and would find it still marked, which would count as a false
                    // fault.
                    if (idx >= 0 && idx < kSlots) held[idx].store(0);
                    if (!s.Push(idx)) faults++;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(s.GetCount(), kSlots);
    std::set<int> seen;
    // The count alone could hide an index stored twice with another one missing, so the stack is
    // drained into a set that refuses duplicates.
    for (int idx; (idx = s.Pop()) >= 0;) EXPECT_TRUE(seen.insert(idx).second) << idx;
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSlots));
}

}  // namespace
