// The music streaming thread, its decode slots and the vorbisfile callbacks over SFile.
#include "audio/ogg_stream.h"

#include <cstring>

#include "audio/vorbis_setup.h"
#include "engine/core/graphic_log.h"
#include "system/time.h"

namespace {

// Longest sleep of an idle streaming thread. Work comes only with a request (an open is decoded
// at its first request) or the stop, and each wakes it at once: the bound is a safety net, not a poll.
constexpr uint32_t kIdleWaitMs = 60000;

// Follows the contract of fread: the result counts whole items, not bytes, and may be short.
// Example: size 1 and count 4096 with 1000 bytes left returns 1000. Larger wishes are cut to what
// a signed 32-bit length can hold.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source)
{
    uint64_t want = static_cast<uint64_t>(size) * count;
    if (want == 0) return 0;
    if (want > 0x7FFFFFFFu) want = 0x7FFFFFFFu;
    uint32_t got = 0;
    if (!static_cast<SFile*>(source)->Read(ptr, static_cast<uint32_t>(want), &got)) return 0;
    return size ? got / size : 0;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    // Only 0 to 2 are valid origins; anything above is taken as an offset from the start of the
    // file.
    if (whence >= 3) whence = 0;
    // Files above 2 GB are no sounds: the low word is the offset.
    uint32_t pos = static_cast<SFile*>(source)->Seek(static_cast<int32_t>(offset), nullptr, whence);
    return pos == SFile::kInvalid ? -1 : 0;
}

// The file is closed by its owner, never by vorbisfile.
int CloseCallback(void*) { return 0; }

long TellCallback(void* source) { return static_cast<long>(static_cast<SFile*>(source)->Tell()); }

}  // namespace

// The setup check comes first, so a refused file never reaches vorbisfile. On success the stream
// reads through file, which must stay open until ov_clear; on failure closing it is left to the
// caller.
bool SOggOpen(SFile* file, OggVorbis_File* stream, const char* name)
{
    if (!SOggSetupsUsable(file)) {
        SGraphicLogLine() << "Warning: Ogg Vorbis " << (name ? name : "") << " has a setup the decoder cannot handle; refused";
        return false;
    }
    ov_callbacks callbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
    return ov_open_callbacks(file, stream, nullptr, 0, callbacks) == 0;
}

// Fills dest completely in every case, with zeros after the end of the data. state may be null, in
// which case the end is not reported.
void SOggDecode(OggVorbis_File* stream, uint32_t length, uint8_t* dest, SOggDecodeState* state)
{
    uint32_t got = 0;
    int bitstream = 0;
    while (got < length) {
        // One call may return less than asked for, hence the loop. The arguments 0, 2, 1 ask for
        // little-endian, 16-bit, signed samples.
        long n = ov_read(stream, reinterpret_cast<char*>(dest + got), static_cast<int>(length - got), 0, 2, 1,
                         &bitstream);
        if (n > 0) {
            got += static_cast<uint32_t>(n);
            continue;
        }
        // The end of the stream (or damage, which ends it too).
        memset(dest + got, 0, length - got);
        if (state) {
            if (state->loop && state->loopGapMs > 0) {
                state->waiting = 1;
                state->gapStart = SGetMilliSecondes();
            } else if (state->loop) {
                ov_pcm_seek(stream, 0);
            } else {
                state->finished = 1;
            }
        }
        return;
    }
}

// ---- SOggStream ----------------------------------------------------------------------------------

SOggStream& SOggStream::Instance()
{
    static SOggStream s_Stream;
    return s_Stream;
}

SOggStream::~SOggStream() { Shutdown(); }

// A second call returns true and ignores its arguments. Without a thread, decoding happens only
// inside WaitReady. Each failure undoes what was set up before it, so Init can be called again.
bool SOggStream::Init(uint32_t slotCount, bool runThread)
{
    if (m_bStarted) return true;
    if (slotCount == 0) return false;
    if (!m_Filled.IsCreated() && !m_Filled.Init(0, 0)) return false;
    m_pSlots.reset(new (std::nothrow) SOggStreamSlot[slotCount]);
    if (!m_pSlots) return false;
    m_nSlots = slotCount;
    if (runThread) {
        m_pThread.reset(new (std::nothrow) SThreadHelper<SOggStream>(this, &SOggStream::ThreadLoop));
        if (!m_pThread) {
            m_pSlots.reset();
            m_nSlots = 0;
            return false;
        }
        m_pThread->SetName("music streaming");
        // The slots must exist before the thread starts, since ProcessSlots reads them without any
        // check.
        if (!m_pThread->Start(0)) {
            m_pThread.reset();
            m_pSlots.reset();
            m_nSlots = 0;
            return false;
        }
    }
    m_bStarted = true;
    return true;
}

void SOggStream::Shutdown()
{
    if (!m_bStarted) return;
    // The thread is joined before the slots are released, because it may be decoding into one of
    // them. If the timed join runs out, the second one waits without a limit.
    if (m_pThread) {
        m_pThread->RequestStop();
        if (!m_pThread->JoinFor(kSThreadJoinLogMs, "music streaming thread")) m_pThread->Join();
        m_pThread.reset();
    }
    for (uint32_t i = 0; i < m_nSlots; ++i) ReleaseSlot(m_pSlots[i]);
    m_pSlots.reset();
    m_nSlots = 0;
    m_bStarted = false;
}

SOggStreamSlot* SOggStream::GetSlot(int32_t slot) const
{
    if (!m_bStarted || slot < 0 || static_cast<uint32_t>(slot) >= m_nSlots) return nullptr;
    return &m_pSlots[slot];
}

// The caller holds the slot's lock, or the thread is already gone. The stream is cleared before
// its file closes, as it reads through it. active is cleared last, so whoever sees the slot free
// also sees it reset.
void SOggStream::ReleaseSlot(SOggStreamSlot& slot)
{
    if (slot.streamOpen) ov_clear(&slot.stream);
    slot.streamOpen = false;
    if (slot.file.IsOpen()) (void)slot.file.Close();
    slot.path.clear();
    slot.channels = 0;
    slot.destination = nullptr;
    slot.length = 0;
    slot.opened = 0;
    slot.state = SOggDecodeState();
    slot.startFrame = 0;
    slot.needsOpen.store(0, std::memory_order_relaxed);
    slot.finished.store(0, std::memory_order_relaxed);
    slot.done.store(1, std::memory_order_relaxed);
    slot.active.store(0, std::memory_order_release);
}

// Leaves the slot either fully open or with both stream and file closed, so a failure needs no
// cleanup of these by the caller.
bool SOggStream::OpenSlotStream(SOggStreamSlot& slot)
{
    // The file stays open while the slot lives, so every fill resumes exactly where the last one
    // stopped (no reopening and seeking by time, which drifts).
    if (!slot.file.Open(slot.path.c_str(), nullptr, 2, 1)) return false;
    if (!SOggOpen(&slot.file, &slot.stream, slot.path.c_str())) {
        (void)slot.file.Close();
        return false;
    }
    slot.streamOpen = true;
    vorbis_info* info = ov_info(&slot.stream, -1);
    slot.channels = info ? info->channels : 0;
    // Skips the frames that were already decoded elsewhere; without the seek the start of the
    // music would be heard twice.
    if (slot.startFrame > 0 && ov_pcm_seek(&slot.stream, slot.startFrame) != 0) {
        ov_clear(&slot.stream);
        slot.streamOpen = false;
        (void)slot.file.Close();
        return false;
    }
    return true;
}

// Takes the first inactive slot and returns its index, or -1 when none is free. active is not
// looked at again under the lock, so two threads must not call Open at once.
int32_t SOggStream::Open(const char* path, uint8_t* destination, uint32_t length, bool loop, bool immediate,
                         int32_t loopGapMs, int64_t startFrame)
{
    if (!m_bStarted || !path) return -1;
    for (uint32_t i = 0; i < m_nSlots; ++i) {
        SOggStreamSlot& slot = m_pSlots[i];
        if (slot.active.load(std::memory_order_acquire)) continue;
        std::lock_guard<std::mutex> hold(slot.lock);
        ReleaseSlot(slot);
        slot.path = path;
        slot.destination = destination;
        slot.length = length;
        slot.state.loop = loop ? 1 : 0;
        slot.state.loopGapMs = loopGapMs;
        slot.startFrame = startFrame;
        // An immediate open decodes the first block on the calling thread, so destination must be
        // valid. Otherwise only the wish is recorded, and ProcessSlots opens the file at the first
        // request; a bad file then shows up later, as a finished slot.
        if (immediate) {
            if (!OpenSlotStream(slot)) {
                ReleaseSlot(slot);
                return -1;
            }
            Fill(slot);
            slot.needsOpen.store(0, std::memory_order_relaxed);
            slot.opened = 0;
        } else {
            slot.needsOpen.store(1, std::memory_order_relaxed);
            slot.opened = 0;
        }
        // done means that no request is outstanding, not that data was decoded. It has to be 1
        // here or the first Request would be refused.
        slot.done.store(1, std::memory_order_relaxed);
        slot.active.store(1, std::memory_order_release);
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Refused while an earlier request is being filled, because the destination belongs to the decoder
// until done is set again. The memory must stay valid until then.
bool SOggStream::Request(int32_t index, uint8_t* destination, uint32_t length)
{
    SOggStreamSlot* slot = GetSlot(index);
    if (!slot || !slot->active.load(std::memory_order_acquire) || !slot->done.load(std::memory_order_acquire))
        return false;
    slot->destination = destination;
    slot->length = length;
    // The release store comes after destination and length, so a thread that sees done at 0 also
    // sees both.
    slot->done.store(0, std::memory_order_release);
    if (m_pThread) m_pThread->Wake();
    return true;
}

bool SOggStream::IsReady(int32_t index) const
{
    SOggStreamSlot* slot = GetSlot(index);
    // A slot that went inactive (its stream could not be opened) has nothing ready.
    return slot && slot->active.load(std::memory_order_acquire) && slot->done.load(std::memory_order_acquire) != 0;
}

bool SOggStream::IsFinished(int32_t index) const
{
    SOggStreamSlot* slot = GetSlot(index);
    // An unknown slot counts as finished, so WaitReady and the refill do not wait for it forever.
    if (!slot) return true;
    return slot->finished.load(std::memory_order_acquire) != 0 || !slot->active.load(std::memory_order_acquire);
}

void SOggStream::Close(int32_t index)
{
    SOggStreamSlot* slot = GetSlot(index);
    if (!slot) return;
    // The lock waits for a block that is being decoded, so once Close returns nothing more is
    // written to the destination.
    std::lock_guard<std::mutex> hold(slot->lock);
    ReleaseSlot(*slot);
}

// True means that waiting is over, which includes a stream that finished or could not be opened;
// false means the time ran out.
bool SOggStream::WaitReady(int32_t index, uint32_t timeoutMs)
{
    uint32_t start = SGetMicroSecondes() / 1000;
    while (!IsReady(index) && !IsFinished(index)) {
        uint32_t waited = static_cast<uint32_t>(SGetMicroSecondes() / 1000) - start;
        if (waited >= timeoutMs) return false;
        if (!m_pThread) ProcessSlots();
        else m_Filled.Wait(timeoutMs - waited);
    }
    return true;
}

void SOggStream::Fill(SOggStreamSlot& slot)
{
    if (!slot.destination || !slot.streamOpen) return;
    SOggDecodeState& st = slot.state;
    if (st.waiting) {
        // During a loop gap whole blocks of silence are handed out. Example: with gapStart 10000
        // and a gap of 500 ms, requests up to 10500 get silence, and the first one after that
        // rewinds and decodes.
        if (SGetMilliSecondes() - st.gapStart <= static_cast<uint32_t>(st.loopGapMs)) {
            memset(slot.destination, 0, slot.length);
            return;
        }
        st.waiting = 0;
        st.gapStart = 0;
        ov_pcm_seek(&slot.stream, 0);
    }
    SOggDecode(&slot.stream, slot.length, slot.destination, &st);
    // Published before ProcessSlots sets done, so whoever sees the last block ready can also see
    // that it is the last.
    if (st.finished) slot.finished.store(1, std::memory_order_release);
}

void SOggStream::ProcessSlots()
{
    for (uint32_t i = 0; i < m_nSlots; ++i) {
        SOggStreamSlot& slot = m_pSlots[i];
        if (!slot.active.load(std::memory_order_acquire)) continue;
        // A request made after the end is never answered, and the slot stays finished but not
        // ready. SAudioSystem::Update relies on exactly this pair to recognise the end of the
        // music.
        if (slot.done.load(std::memory_order_acquire) || slot.finished.load(std::memory_order_acquire)) continue;
        std::lock_guard<std::mutex> hold(slot.lock);
        // Closed while this pass waited for the lock.
        if (!slot.active.load(std::memory_order_acquire)) continue;
        if (slot.needsOpen.load(std::memory_order_relaxed)) {
            if (!OpenSlotStream(slot)) {
                // The audio system sees an inactive slot as finished.
                ReleaseSlot(slot);
                m_Filled.Signal();
                continue;
            }
            slot.needsOpen.store(0, std::memory_order_relaxed);
            slot.opened = 1;
        }
        Fill(slot);
        // Set only after the block is complete; the release store makes the decoded bytes visible
        // to the thread that reads done.
        slot.done.store(1, std::memory_order_release);
        m_Filled.Signal();
    }
}

void SOggStream::ThreadLoop()
{
    SThread* self = m_pThread.get();
    while (!self->IsStopRequested()) {
        // Each wake scans all slots, so one wake can serve several requests.
        ProcessSlots();
        self->WaitForWork(kIdleWaitMs);
    }
}
