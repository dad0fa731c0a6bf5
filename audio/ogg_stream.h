// SOggStream: the music streaming thread with its decode slots, and the Ogg Vorbis decode over
// the file layer that sound resources use too.
#pragma once

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "file/sfile.h"
#include "system/thread.h"

// Opens an Ogg Vorbis stream over an open file (read, seek and tell go to the file; closing the
// stream leaves the file open). False when the bytes are no Ogg Vorbis stream; a stream the
// decoder cannot be trusted with is refused with one line naming it.
bool SOggOpen(SFile* file, OggVorbis_File* stream, const char* name);

// Loop and end state that a streamed decode carries from one request to the next.
struct SOggDecodeState {
    int32_t loop = 0;
    int32_t loopGapMs = 0;
    int32_t waiting = 0;
    uint32_t gapStart = 0;
    int32_t finished = 0;
};

// Reads length bytes of 16-bit signed little-endian interleaved PCM into dest. Without a state,
// bytes after the end of the stream are silence. With one, the end of the stream starts the loop
// gap, rewinds to the start or marks the stream finished; the rest of the block is silence.
void SOggDecode(OggVorbis_File* stream, uint32_t length, uint8_t* dest, SOggDecodeState* state);

// One decode slot. Request fields are written by the engine thread only while done is set, and
// the destination is read by it only after done is set again; the streaming thread sets done last.
struct SOggStreamSlot {
    // Held by the streaming thread while it fills, and by Open and Close.
    std::mutex lock;
    SFile file;
    OggVorbis_File stream;
    bool streamOpen = false;
    int32_t channels = 0;
    std::string path;
    uint8_t* destination = nullptr;
    uint32_t length = 0;
    std::atomic<int32_t> done{1};
    std::atomic<int32_t> finished{0};
    std::atomic<int32_t> active{0};
    std::atomic<int32_t> needsOpen{0};
    int32_t opened = 0;
    SOggDecodeState state;
    // Sample frame where the first fill resumes.
    int64_t startFrame = 0;
};

class SOggStream {
public:
    enum { DEFAULT_SLOTS = 16 };

    // The process-wide instance, made on first use.
    static SOggStream& Instance();

    // Makes the slot table and, with runThread, starts the streaming thread. True when running,
    // also when already started. Without the thread, ProcessSlots does its work on the caller's
    // thread (tests, single-threaded use).
    bool Init(uint32_t slotCount, bool runThread = true);
    // Asks the thread to stop, joins it and frees every slot.
    void Shutdown();
    bool IsStarted() const { return m_bStarted; }
    bool HasThread() const { return m_pThread != nullptr; }

    // Engine thread. Opens a slot for the file at path; deferred (immediate false) the thread
    // opens it before its first fill and resumes at startFrame. Slot index, or -1 when no slot is
    // free or an immediate open fails.
    int32_t Open(const char* path, uint8_t* destination, uint32_t length, bool loop, bool immediate,
                 int32_t loopGapMs, int64_t startFrame);
    // Engine thread. Accepted only for an active slot whose last request is done.
    bool Request(int32_t slot, uint8_t* destination, uint32_t length);
    // The slot is active and its last request is done.
    bool IsReady(int32_t slot) const;
    bool IsFinished(int32_t slot) const;
    // Engine thread. Releases the slot; a fill in progress ends first.
    void Close(int32_t slot);

    // One pass over the slots: opens deferred streams and fills pending requests.
    void ProcessSlots();
    // Waits (bounded) until the slot's last request is done or the slot has finished; false on
    // time-out.
    bool WaitReady(int32_t slot, uint32_t timeoutMs);

    uint32_t GetSlotCount() const { return m_nSlots; }

private:
    SOggStream() = default;
    ~SOggStream();
    void ThreadLoop();
    void Fill(SOggStreamSlot& slot);
    bool OpenSlotStream(SOggStreamSlot& slot);
    static void ReleaseSlot(SOggStreamSlot& slot);
    SOggStreamSlot* GetSlot(int32_t slot) const;

    uint32_t m_nSlots = 0;
    bool m_bStarted = false;
    std::unique_ptr<SOggStreamSlot[]> m_pSlots;
    std::unique_ptr<SThreadHelper<SOggStream>> m_pThread;
    // Signalled after every completed request (WaitReady).
    SEvent m_Filled;
};
