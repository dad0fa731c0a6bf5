// SFileAsynLoader: reads resource files on its own thread; the engine thread parses them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/graphic/thread_param_data.h"
#include "system/thread.h"

// The map camera tracks the loader thread reads at its start: map-name CRC to track-name CRC to
// the track. Written by the loader thread before the state becomes 1, read by the engine thread
// only after it sees 1.
struct SMapCurveTable {
    enum { NOT_LOADED = 0, LOADED = 1, POST_LOADED = 2 };
    typedef std::map<uint32_t, SGraphicObject*> STrackMap;

    std::map<uint32_t, STrackMap> maps;
    std::atomic<int32_t> state{NOT_LOADED};

    // Engine thread: PostLoad on every track once, when the loader has filled the table.
    void PostLoadAll();
    // Releases every track.
    void Clear();
};

class SFileAsynLoader : public SThreadHelper<SFileAsynLoader>, public IResourceLoader {
public:
    enum {
        RING_SIZE = 0x80000,
        RING_RECORD_MAX = 1024,
        PATH_SIZE = 256,
        // Completions run per call while the budget counter is zero or less.
        THROTTLED_COMPLETIONS = 5,
    };

    SFileAsynLoader();
    ~SFileAsynLoader();

    // curves: where the loader thread puts the map camera tracks at its start; null = none.
    void SetMapCurveTable(SMapCurveTable* curves) { m_pCurves = curves; }
    // The facade's completion budget counter; the loader's own (1) until set.
    void SetBudgetCounter(int32_t* counter) { m_pBudget = counter ? counter : &m_nOwnBudget; }

    // Makes both rings (also done by Start); false when either cannot be made.
    bool CreateRings();
    bool Start();
    // Engine thread.
    void Stop();
    bool IsStarted() const { return m_nStarted != 0; }

    // Engine thread: queues the file load of object from path.
    int Overlapped(SGraphicObject* object, const char* path) override;
    // Engine thread: runs finished loads within the completion budget.
    void ProcessCompleted() override;
    // Engine thread: as ProcessCompleted, with at most throttledLimit completions while the budget
    // counter is zero or less (ProcessCompleted's limit is THROTTLED_COMPLETIONS); how many ran
    // so. An engine frame that runs completions twice shares one limit between both.
    int RunCompletions(int throttledLimit);
    // Engine thread: the requests queued from here until ReleaseWakes (or the next
    // ProcessCompleted, which a synchronous load runs) wake the loader thread once, at the
    // release: a frame's update asks for many files one by one (every effect that starts asks for
    // its own), and a wake each would hand each file over on its own.
    void HoldWakes() { m_nHoldWake.store(1); }
    void ReleaseWakes() { EndWakeHold(); }

    // Loader thread (tests may call these on their own thread instead of starting it): one pass
    // over the queued requests, as many as their completions can be parked for, then the re-send
    // of parked completions.
    void ProcessRequests();
    // Reads the track list into curves.
    void LoadMapCurves(SMapCurveTable& curves);

    SThreadParamData& GetRequestRing() { return m_Requests; }
    SThreadParamData& GetCompletionRing() { return m_Completions; }

    // Any thread: loads queued and not yet completed on the engine thread, with the path of the
    // oldest in *oldest.
    size_t PendingLoads(std::string* oldest = nullptr) const;
    // Any thread: counts every load queued and every completion run, so a caller can tell that
    // nothing started or ended between two looks.
    uint32_t Activity() const { return m_nActivity.load(std::memory_order_acquire); }

    // Tests: called on the loader thread with each path before its file is read (a slow or stuck
    // disk). Null for none.
    typedef void (*SReadHook)(const char* path);
    static void SetReadHook(SReadHook hook);
    // Tests: the longest sleep of an idle loader thread (1000 ms; 0 restores it). Every request,
    // re-sent request and stop wakes it before; a longer one shows a wake that did not come.
    static void SetIdleWaitMs(uint32_t ms);

private:
    struct SLoadFileRecord;
    // Read buffers given back once their parse ended, for the next reads: a map's load reads a few
    // dozen files, and a buffer made for each (and freed on the engine thread into the loader
    // thread's heap) cost the loader more than some of the reads. Any thread.
    char* TakeBuffer(uint32_t size, uint32_t* room);
    void GiveBackBuffer(char* buffer, uint32_t room);
    void DropSpareBuffers();
    void PostCompletion(SLoadFileRecord& rec);
    void FreeCompletion(const SLoadFileRecord& rec);

    void ThreadLoop();
    static void ExecFileLoad(void* consumer, const void* record);
    static void ExecLoadFileDone(void* consumer, const void* record);
    void DrainCompletions();
    // Loader thread: true while a further completion can be parked, after sending parked ones in.
    bool CompletionRoom();
    // Engine thread: a queued load ended (run, or dropped at the stop).
    void LoadEnded(uint32_t key);
    // Engine thread: requests went into the ring, or the completion ring emptied while the loader
    // thread holds completions back; it looks at them now.
    void WakeForRequests();
    // Engine thread: ends a completion's hold on wakes, and wakes the loader thread for what it
    // asked.
    void EndWakeHold();

    SThreadParamData m_Completions;
    SThreadParamData m_Requests;
    std::atomic<int32_t> m_nRunning{1};
    int32_t m_nStarted = 0;
    SMapCurveTable* m_pCurves = nullptr;
    int32_t m_nOwnBudget = 1;
    int32_t* m_pBudget = &m_nOwnBudget;
    // Resource key and path of each queued load, oldest first from m_nPendingHead; read by other
    // threads' questions. Loads end mostly in the order they were asked for: an ended load is
    // marked, and the head moves past the ended ones. The records' room is kept from load to load,
    // so a request costs no allocation of its own.
    struct SPendingLoad {
        uint32_t nKey;
        uint32_t bEnded;
        char szPath[PATH_SIZE];
    };
    // Engine thread, under m_PendingMutex: drops the ended records at the head.
    void DropEndedPending();
    mutable std::mutex m_PendingMutex;
    std::vector<SPendingLoad> m_Pending;
    size_t m_nPendingHead = 0;
    size_t m_nPendingCount = 0;
    std::atomic<uint32_t> m_nActivity{0};
    // 1 from a request's wake until the loader thread next looks at its requests.
    std::atomic<int32_t> m_nWakePending{0};
    // Set while a completion runs on the engine thread: the requests it makes (a map asks for all
    // its meshes and effects at once) wake the loader thread once, when it ends.
    std::atomic<int32_t> m_nHoldWake{0};
    std::atomic<int32_t> m_nWakeOwed{0};
    // The kept read buffers: a few, none larger than a map's file of the sample's scales.
    enum { SPARE_BUFFERS = 16, SPARE_BUFFER_BYTES_MAX = 4 << 20, SPARE_BYTES_MAX = 8 << 20 };
    struct SSpareBuffer {
        char* pData;
        uint32_t nRoom;
    };
    std::mutex m_SpareMutex;
    std::vector<SSpareBuffer> m_Spare;
    size_t m_nSpareBytes = 0;
};
