// The loader thread, its request and completion records, and the map camera-track list.
#include "engine/graphic/file_loader.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/graphic.h"
#include "file/sfile.h"

namespace {

struct SOverlappedRecord {  // "Overlapped"
    SCommandHeader h;
    char szPath[SFileAsynLoader::PATH_SIZE];
    uint32_t nKey;
    SGraphicObject* pSelfLoading;  // holds a reference while the request travels
};

}  // namespace

struct SFileAsynLoader::SLoadFileRecord {  // "LoadFile"
    SCommandHeader h;
    char* pData;
    uint32_t nKey;
    uint32_t nSize;
    int32_t nOk;
    uint32_t nRoom;  // the bytes pData holds, nSize or more
    SGraphicObject* pSelfLoading;
};

// ---- Read buffers --------------------------------------------------------------------------------

char* SFileAsynLoader::TakeBuffer(uint32_t size, uint32_t* room)
{
    const uint32_t want = size == 0 ? 1 : size;
    {
        std::lock_guard<std::mutex> lock(m_SpareMutex);
        size_t best = m_Spare.size();
        for (size_t i = 0; i < m_Spare.size(); ++i)
            if (m_Spare[i].nRoom >= want && (best == m_Spare.size() || m_Spare[i].nRoom < m_Spare[best].nRoom))
                best = i;
        if (best != m_Spare.size()) {
            char* buffer = m_Spare[best].pData;
            *room = m_Spare[best].nRoom;
            m_nSpareBytes -= m_Spare[best].nRoom;
            m_Spare[best] = m_Spare.back();
            m_Spare.pop_back();
            return buffer;
        }
    }
    *room = want;
    return new (std::nothrow) char[want];
}

void SFileAsynLoader::GiveBackBuffer(char* buffer, uint32_t room)
{
    if (buffer == nullptr)
        return;
    if (room <= SPARE_BUFFER_BYTES_MAX) {
        std::lock_guard<std::mutex> lock(m_SpareMutex);
        if (m_Spare.size() < SPARE_BUFFERS && m_nSpareBytes + room <= SPARE_BYTES_MAX) {
            m_Spare.push_back(SSpareBuffer{buffer, room});
            m_nSpareBytes += room;
            return;
        }
    }
    delete[] buffer;
}

void SFileAsynLoader::DropSpareBuffers()
{
    std::lock_guard<std::mutex> lock(m_SpareMutex);
    for (const SSpareBuffer& spare : m_Spare)
        delete[] spare.pData;
    m_Spare.clear();
    m_nSpareBytes = 0;
}

void SFileAsynLoader::PostCompletion(SLoadFileRecord& rec)
{
    if (!m_Completions.Write(&rec, static_cast<int>(sizeof(rec)), 0, "LoadFile"))
        FreeCompletion(rec);
}

void SFileAsynLoader::FreeCompletion(const SLoadFileRecord& rec)
{
    GiveBackBuffer(rec.pData, rec.nRoom);
    if (rec.pSelfLoading)
        rec.pSelfLoading->Release();
}

// ---- Map camera tracks ---------------------------------------------------------------------------

void SMapCurveTable::PostLoadAll()
{
    if (state.load(std::memory_order_acquire) != LOADED)
        return;
    for (auto& map : maps)
        for (auto& track : map.second)
            track.second->PostLoad();
    state.store(POST_LOADED, std::memory_order_release);
}

void SMapCurveTable::Clear()
{
    for (auto& map : maps)
        for (auto& track : map.second)
            track.second->Release();
    maps.clear();
}

// ---- Loader --------------------------------------------------------------------------------------

namespace {
// Longest sleep of an idle loader. A queued or re-sent request wakes it at once, and so does the
// stop: the bound is a safety net, not a poll.
constexpr uint32_t kIdleWaitMs = 60000;
std::atomic<uint32_t> s_nIdleWaitMs{kIdleWaitMs};
std::atomic<SFileAsynLoader::SReadHook> s_pfnReadHook{nullptr};
}  // namespace

void SFileAsynLoader::SetReadHook(SReadHook hook) { s_pfnReadHook.store(hook, std::memory_order_release); }

void SFileAsynLoader::SetIdleWaitMs(uint32_t ms)
{
    s_nIdleWaitMs.store(ms ? ms : kIdleWaitMs, std::memory_order_release);
}

void SFileAsynLoader::WakeForRequests()
{
    if (m_nHoldWake.load()) {
        m_nWakeOwed.store(1);
        // The hold may have ended (and looked for an owed wake) before this one was owed.
        if (m_nHoldWake.load() || m_nWakeOwed.exchange(0) == 0)
            return;
    }
    // A load asks for the files of several others at once: one wake serves them all.
    if (m_nWakePending.exchange(1, std::memory_order_acq_rel) == 0)
        Wake();
}

size_t SFileAsynLoader::PendingLoads(std::string* oldest) const
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    if (oldest) *oldest = m_nPendingCount == 0 ? std::string() : std::string(m_Pending[m_nPendingHead].szPath);
    return m_nPendingCount;
}

void SFileAsynLoader::DropEndedPending()
{
    while (m_nPendingHead < m_Pending.size() && m_Pending[m_nPendingHead].bEnded) ++m_nPendingHead;
    if (m_nPendingHead == m_Pending.size()) {
        m_Pending.clear();
        m_nPendingHead = 0;
    } else if (m_nPendingHead >= 64 && m_nPendingHead * 2 >= m_Pending.size()) {
        // A loader that never runs dry still gives back the room of the loads that ended.
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + std::ptrdiff_t(m_nPendingHead));
        m_nPendingHead = 0;
    }
}

void SFileAsynLoader::LoadEnded(uint32_t key)
{
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        for (size_t i = m_nPendingHead; i < m_Pending.size(); ++i)
            if (!m_Pending[i].bEnded && m_Pending[i].nKey == key) {
                m_Pending[i].bEnded = 1;
                --m_nPendingCount;
                break;
            }
        DropEndedPending();
    }
    m_nActivity.fetch_add(1, std::memory_order_acq_rel);
}

SFileAsynLoader::SFileAsynLoader() : SThreadHelper<SFileAsynLoader>(this, &SFileAsynLoader::ThreadLoop)
{
    SetName("resource loader");
    m_Spare.reserve(SPARE_BUFFERS);
}

SFileAsynLoader::~SFileAsynLoader()
{
    Stop();
    WaitForEnd();
    DrainCompletions();
    DropSpareBuffers();
}

bool SFileAsynLoader::CreateRings()
{
    return m_Requests.Create(RING_SIZE, RING_RECORD_MAX) && m_Completions.Create(RING_SIZE, RING_RECORD_MAX);
}

bool SFileAsynLoader::Start()
{
    if (m_nStarted)
        return true;
    if (!CreateRings())
        return false;
    m_nRunning.store(1, std::memory_order_release);
    if (!SThread::Start(0))
        return false;
    m_nStarted = 1;
    return true;
}

void SFileAsynLoader::Stop()
{
    if (!m_nStarted)
        return;
    m_nStarted = 0;
    m_nRunning.store(0, std::memory_order_release);
    RequestStop();
    ProcessCompleted();
    if (!JoinFor(kSThreadJoinLogMs, "resource loader thread"))
        Join();
    DrainCompletions();
}

void SFileAsynLoader::DrainCompletions()
{
    // Requests the thread never reached give back the reference of a self-loading object.
    uint32_t requestSize = 0;
    while (const void* record = m_Requests.Read(&requestSize)) {
        if (requestSize < sizeof(SOverlappedRecord)) continue;
        SOverlappedRecord req = SLoadRecord<SOverlappedRecord>(record);
        if (req.pSelfLoading) req.pSelfLoading->Release();
        LoadEnded(req.nKey);
    }
    // Buffers of completions nobody will run any more, parked ones too: the loader thread that
    // parked them has ended, so this one may send them in.
    uint32_t size = 0;
    for (;;) {
        while (const void* record = m_Completions.Read(&size)) {
            if (size < sizeof(SLoadFileRecord)) continue;
            const SLoadFileRecord rec = SLoadRecord<SLoadFileRecord>(record);
            FreeCompletion(rec);
            LoadEnded(rec.nKey);
        }
        const uint32_t parked = m_Completions.GetParkedCount();
        if (parked == 0) break;
        m_Completions.ResendCache();
        if (m_Completions.GetParkedCount() == parked) break;
    }
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    m_Pending.clear();
    m_nPendingHead = 0;
    m_nPendingCount = 0;
}

int SFileAsynLoader::Overlapped(SGraphicObject* object, const char* path)
{
    if (object == nullptr)
        return 0;
    SOverlappedRecord rec;
    memset(&rec, 0, sizeof(rec));
    rec.h.pfnExec = &SFileAsynLoader::ExecFileLoad;
    // The record is zeroed: the path's bytes alone go in, cut to the record's room.
    const size_t pathLength = path ? strnlen(path, sizeof(rec.szPath) - 1) : 0;
    if (pathLength)
        memcpy(rec.szPath, path, pathLength);
    if (!object->GetCacheKey(&rec.nKey))
        rec.nKey = SResourceCache::MakeKey(object->GetClass()->m_pszClassName, object->GetName());
    if (object->IsKindOf(&ZNV_RUNTIME_CLASS(SAudioFile))) {
        rec.pSelfLoading = object;
        object->AddRef();
    }
    {
        // Counted before the write: the loader thread may read the file before Write returns.
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Pending.emplace_back();
        SPendingLoad& pending = m_Pending.back();
        pending.nKey = rec.nKey;
        pending.bEnded = 0;
        std::memcpy(pending.szPath, rec.szPath, pathLength + 1);
        ++m_nPendingCount;
    }
    int result = m_Requests.Write(&rec, static_cast<int>(sizeof(rec)), 0, "Overlapped");
    if (result) {
        m_nActivity.fetch_add(1, std::memory_order_acq_rel);
        WakeForRequests();
    } else {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Pending.pop_back();
        --m_nPendingCount;
        DropEndedPending();
    }
    if (!result && rec.pSelfLoading)
        rec.pSelfLoading->Release();
    return result;
}

void SFileAsynLoader::ThreadLoop()
{
    if (m_pCurves)
        LoadMapCurves(*m_pCurves);
    // Sleeps until a request is queued (Overlapped wakes it) or a stop is asked.
    while (m_nRunning.load(std::memory_order_acquire)) {
        // Requests queued from here on wake the thread again; those queued before are read now.
        m_nWakePending.exchange(0, std::memory_order_acq_rel);
        ProcessRequests();
        WaitForWork(s_nIdleWaitMs.load(std::memory_order_acquire));
    }
}

void SFileAsynLoader::ProcessRequests()
{
    uint32_t size = 0;
    bool reset = false;
    const void* record = nullptr;
    if (CompletionRoom()) {
        record = m_Requests.ReadOrReset(&size, &reset);
        if (record == nullptr && reset)
            SGraphicLogLine() << "TaskQueue Full ReInit! ";
    }
    while (record) {
        if (size >= sizeof(SOverlappedRecord))
            SExecuteRecord(this, record);
        record = CompletionRoom() ? m_Requests.Read(&size) : nullptr;
    }
    m_Completions.ResendCache();
}

bool SFileAsynLoader::CompletionRoom()
{
    // Every request ends in one completion, and one that finds the parking full would be dropped
    // with its object's load pending for good: the rest of the requests wait in their ring. The
    // engine thread wakes this one when it emptied the completion ring with these still parked.
    if (m_Completions.GetParkedCount() < SThreadParamData::MAX_PARKED)
        return true;
    m_Completions.ResendCache();
    return m_Completions.GetParkedCount() < SThreadParamData::MAX_PARKED;
}

void SFileAsynLoader::ExecFileLoad(void* consumer, const void* data)
{
    SFileAsynLoader* self = static_cast<SFileAsynLoader*>(consumer);
    SOverlappedRecord req = SLoadRecord<SOverlappedRecord>(data);
    req.szPath[sizeof(req.szPath) - 1] = '\0';
    SLoadFileRecord done;
    memset(&done, 0, sizeof(done));
    done.h.pfnExec = &SFileAsynLoader::ExecLoadFileDone;
    done.nKey = req.nKey;

    if (req.pSelfLoading) {
        done.nOk = req.pSelfLoading->FileOverlapped(req.szPath, nullptr, 0, 0, nullptr) ? 1 : 0;
        done.pSelfLoading = req.pSelfLoading;
        self->PostCompletion(done);
        return;
    }

    if (SReadHook hook = s_pfnReadHook.load(std::memory_order_acquire)) hook(req.szPath);
    SFile file;
    if (!file.Open(req.szPath)) {
        SGraphicLogLine() << "Warning Load File " << req.szPath << " FAILED!!";
        self->PostCompletion(done);
        return;
    }
    uint32_t size = file.GetSize();
    if (size == SFile::kInvalid)
        size = 0;
    uint32_t room = 0;
    char* buffer = self->TakeBuffer(size, &room);
    done.nSize = size;
    if (buffer == nullptr) {
        SGraphicLogLine() << "Warning Alloc Buffer Failed Size: " << size << " FileName: " << req.szPath;
        self->PostCompletion(done);
        return;
    }
    uint32_t got = 0;
    while (got < size) {
        uint32_t n = 0;
        if (!file.Read(buffer + got, size - got, &n) || n == 0)
            break;
        got += n;
    }
    file.Close();
    done.pData = buffer;
    done.nRoom = room;
    done.nOk = 1;
    // A file that shrank while being read is handed on with the bytes that arrived.
    done.nSize = got;
    self->PostCompletion(done);
}

void SFileAsynLoader::ExecLoadFileDone(void* consumer, const void* data)
{
    SFileAsynLoader* self = static_cast<SFileAsynLoader*>(consumer);
    SLoadFileRecord rec = SLoadRecord<SLoadFileRecord>(data);
    if (rec.pSelfLoading) {
        rec.pSelfLoading->FileOverlapAsynComplete(nullptr, static_cast<uint32_t>(rec.nOk));
    } else {
        SResourceCache* cache = SGetResourceCache();
        SGraphicObject* object = cache ? cache->Find(rec.nKey) : nullptr;
        // Open maps live in the facade's map slots, not in the cache.
        if (!object)
            if (SGraphic* graphic = SGraphic::Instance())
                if (SMapSlot* slot = graphic->FindMapSlotByKey(rec.nKey)) object = slot->pMap;
        if (object && object->IsLoadPending()) {
            self->m_nHoldWake.store(1);
            bool success = rec.nOk == 1 && rec.pData != nullptr && rec.nSize != 0 &&
                           SReadResource(object, rec.pData, rec.nSize);
            object->FileOverlapAsynComplete(nullptr, success ? 1u : 0u);
            self->EndWakeHold();
        }
    }
    self->FreeCompletion(rec);
    // After the parse: what it queued in turn counts before this load stops counting.
    self->LoadEnded(rec.nKey);
}

void SFileAsynLoader::EndWakeHold()
{
    m_nHoldWake.store(0);
    if (m_nWakeOwed.exchange(0) != 0)
        WakeForRequests();
}

void SFileAsynLoader::ProcessCompleted() { RunCompletions(THROTTLED_COMPLETIONS); }

int SFileAsynLoader::RunCompletions(int throttledLimit)
{
    // A completion that waits for a load it asked for (a synchronous load) runs completions
    // itself: what it asked for must be read now.
    EndWakeHold();
    int ran = 0;
    int ranThrottled = 0;
    int32_t& budget = *m_pBudget;
    bool emptied = false;
    for (;;) {
        if (budget <= 0 && ran >= throttledLimit)
            break;
        uint32_t size = 0;
        bool reset = false;
        const void* record = m_Completions.ReadOrReset(&size, &reset);
        if (record == nullptr) {
            if (ran == 0 && reset)
                SGraphicLogLine() << "TaskQueue Full ReInit! ";
            emptied = true;
            break;
        }
        bool throttled = budget <= 0;
        if (size >= sizeof(SLoadFileRecord))
            SExecuteRecord(this, record);
        ++ran;
        if (throttled) ++ranThrottled;
        if (throttled && ran < throttledLimit)
            ++budget;
    }
    // Completions the loader thread parked on a full ring go in only when it next looks, and an
    // idle one looks only when woken: the ring it filled is empty now.
    if (emptied && m_Completions.GetWrittenCount() != m_Completions.GetReadCount())
        WakeForRequests();
    // Requests parked on a full ring go in as it empties, and are read at once, not at the
    // idle loader's next look.
    const uint32_t parked = m_Requests.GetParkedCount();
    if (parked == 0)
        return ranThrottled;
    m_Requests.ResendCache();
    if (m_Requests.GetParkedCount() < parked)
        WakeForRequests();
    return ranThrottled;
}

// ---- Map camera tracks ---------------------------------------------------------------------------

void SFileAsynLoader::LoadMapCurves(SMapCurveTable& curves)
{
    SFile list;
    if (!list.Open("settings/graphic/mapcurve.txt"))
        return;
    uint32_t size = list.GetSize();
    if (size == 0 || size == SFile::kInvalid)
        return;
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    uint32_t got = 0;
    while (got < size) {
        uint32_t n = 0;
        if (!list.Read(text.data() + got, size - got, &n) || n == 0)
            break;
        got += n;
    }
    list.Close();

    const char* p = text.data();
    const char* end = text.data() + got;
    while (p < end) {
        while (p < end && (*p == '\n' || *p == '\r'))
            ++p;
        const char* start = p;
        while (p < end && *p != '\n' && *p != '\r' && *p != '\0')
            ++p;
        if (p == start) {
            if (p < end && *p == '\0')
                break;
            continue;
        }
        std::string line(start, static_cast<size_t>(p - start) > 255 ? 255 : static_cast<size_t>(p - start));
        uint32_t mapKey = SToCrc32(line.data(), static_cast<int>(line.size()));
        if (curves.maps.count(mapKey)) {
            SGraphicLogLine() << "Warning Map: " << line.c_str() << " Is Already Loaded!";
            continue;
        }
        SMapCurveTable::STrackMap& tracks = curves.maps[mapKey];
        char path[512];
        snprintf(path, sizeof(path), "map/track/%s.Matinee", line.c_str());
        SGFileArchive archive(false, 0);
        if (!archive.Open(path)) {
            SGraphicLogLine() << "LoadMapMatinee: " << path << " Load Failed!";
            continue;
        }
        SArClearFailure();
        uint32_t magic = 0;
        uint32_t version = 0;
        SArRead(archive, magic);
        SArRead(archive, version);
        for (int block = 0; block < 2; ++block) {
            uint32_t length = 0;
            if (SArRead(archive, length) && length <= SArLeft(archive))
                archive.Skip(length);
            else
                SArFail("Truncated");
        }
        if (magic != SRESOURCE_MAGIC || SArFailed()) {
            // A foreign or broken file ends the whole list.
            SArClearFailure();
            return;
        }
        archive.SetVersion(static_cast<int>(version));
        uint32_t count = 0;
        SArRead(archive, count);
        for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
            SGraphicObject* object = nullptr;
            SReadEmbeddedObject(archive, &object);
            if (object == nullptr)
                continue;
            uint32_t trackKey = SToCrc32(object->GetName(), static_cast<int>(strlen(object->GetName())));
            if (object->IsKindOf(&ZNV_RUNTIME_CLASS(SCameraAction)) && !tracks.count(trackKey))
                tracks[trackKey] = object;
            else
                object->Release();
        }
        if (SArFailed()) {
            SGraphicLogLine() << "LoadMapMatinee: " << path << " Load Failed!";
            SArClearFailure();
        }
    }
    curves.state.store(SMapCurveTable::LOADED, std::memory_order_release);
}
