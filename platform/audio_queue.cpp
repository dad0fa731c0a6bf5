// The microphone and output queue stand-ins: PCM sources, clock or hand pacing, the recording sink.
#include "platform/audio_queue.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>

#include "system/thread.h"
#include "system/time.h"

namespace plat {

namespace {

// Shared by the microphone functions and each MicQueue. The mutex also guards every queue's
// m_bRunning, and pumped is cleared by that queue's Stop, so it does not outlive the queue.
struct MicState {
    std::mutex mutex;
    std::shared_ptr<const std::vector<int16_t>> samples = std::make_shared<std::vector<int16_t>>();
    MicrophonePacing pacing = MicrophonePacing::Clock;
    int failStarts = 0;
    class MicQueue* pumped = nullptr;  // the running hand-paced queue
};
MicState& Mic()
{
    // Allocated once and not deleted, so a queue stopped while static objects are being destroyed
    // still finds a live mutex.
    static MicState* state = new MicState;
    return *state;
}

struct OutState {
    std::mutex mutex;
    AudioOutputFactory factory;
    std::vector<int16_t> record;
    int failStarts = 0;
};
OutState& Out()
{
    static OutState* state = new OutState;
    return *state;
}

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more shifted by
// 24 would not fit a signed int. Bytes 80 3E 00 00 give 0x3E80, which is 16000.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A microphone fed from the preset samples. Buffers circulate: Enqueue lines an index up,
// DeliverOne fills it and passes it to the callback, and the index comes round again only when it
// is enqueued anew. The callback runs on the queue's own thread under clock pacing, or on the
// caller of PumpMicrophone under manual pacing.
class MicQueue final : public AudioInputQueue {
public:
    explicit MicQueue(Callback cb) : m_Callback(std::move(cb)) {}
    ~MicQueue() override { Stop(); }

    int AllocateBuffer(uint32_t bytes) override
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        // Rounds down to whole 16-bit samples: 641 bytes become 640. The index returned below is
        // the handle used by Enqueue and the callback.
        m_Buffers.emplace_back(bytes & ~1u, 0);
        return static_cast<int>(m_Buffers.size()) - 1;
    }

    bool Enqueue(int buffer) override
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        if (buffer < 0 || buffer >= static_cast<int>(m_Buffers.size())) return false;
        m_Queued.push_back(buffer);
        return true;
    }

    bool Start() override
    {
        MicState& mic = Mic();
        std::lock_guard<std::mutex> hold(mic.mutex);
        // Checked before the planned failures, so a repeated Start neither restarts the source nor
        // uses one up.
        if (m_bRunning) return true;
        if (mic.failStarts > 0) {
            --mic.failStarts;
            return false;
        }
        // Holds its own reference to the samples and rewinds. Samples set later replace the shared
        // pointer only, so a running queue plays its old ones to the end and the next Start picks
        // up the new ones.
        m_Source = mic.samples;
        m_nAt = 0;
        // Paced from the start, not from whenever the thread first runs (late on a busy machine).
        m_nStartMs = SGetMilliSecondes();
        m_bRunning = true;
        if (mic.pacing == MicrophonePacing::Manual) {
            // There is one pumped slot: the manual queue started last is the one PumpMicrophone
            // serves. No thread is created here.
            mic.pumped = this;
            return true;
        }
        m_pThread.reset(new SThreadHelper<MicQueue>(this, &MicQueue::Run));
        m_pThread->SetName("microphone queue");
        if (!m_pThread->Start(0)) {
            m_pThread.reset();
            m_bRunning = false;
            return false;
        }
        return true;
    }

    void Stop() override
    {
        {
            // PumpMicrophone holds this mutex while it delivers, so taking it waits for a running
            // pump to finish. The block ends before the join, which keeps other microphone calls
            // from waiting on this thread's exit.
            MicState& mic = Mic();
            std::lock_guard<std::mutex> hold(mic.mutex);
            if (mic.pumped == this) mic.pumped = nullptr;
            m_bRunning = false;
        }
        if (m_pThread) {
            m_pThread->RequestStop();
            m_pThread->Join();
            m_pThread.reset();
        }
    }

    float PeakPower() const override { return m_fPeak.load(std::memory_order_acquire); }

    // Fills the first queued buffer from the source and hands it over; false when none is queued.
    bool DeliverOne()
    {
        int index;
        std::vector<uint8_t>* buffer;
        {
            std::lock_guard<std::mutex> hold(m_Mutex);
            if (m_Queued.empty()) return false;
            index = m_Queued.front();
            m_Queued.pop_front();
            // The pointer is used after the lock is released, so buffers must all be allocated
            // before deliveries begin: growing m_Buffers could move the element. The lock is
            // dropped so that the callback can call Enqueue.
            buffer = &m_Buffers[static_cast<size_t>(index)];
        }
        const size_t count = buffer->size() / 2;
        int peak = 0;
        for (size_t i = 0; i < count; ++i) {
            // Past the end of the source the rest is silence: 100 samples left for a 160-sample
            // buffer give 100 samples and 60 zeros. The bytes are written low first, whatever the
            // machine's own order.
            int16_t v = m_nAt < m_Source->size() ? (*m_Source)[m_nAt++] : 0;
            (*buffer)[2 * i] = static_cast<uint8_t>(v & 0xff);
            (*buffer)[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
            // Taken as int because the magnitude of -32768 does not fit in int16_t.
            peak = std::max(peak, v < 0 ? -static_cast<int>(v) : static_cast<int>(v));
        }
        // Decibels relative to full scale: a peak of 32768 gives 0, 16384 about -6, and 1 about
        // -90. Silence has no logarithm, so it is reported as -160, the same value as before the
        // first delivery.
        m_fPeak.store(peak > 0 ? static_cast<float>(20.0 * std::log10(peak / 32768.0)) : -160.0f,
                      std::memory_order_release);
        m_Callback(index, buffer->data(), static_cast<uint32_t>(buffer->size()));
        return true;
    }

private:
    // Delivers a buffer once the time its samples last has passed, as a real recording would. Due
    // times add up from the start instead of from the last delivery, so a late wake-up does not
    // shift later ones; after a spell with nothing queued, the overdue buffers follow one another
    // at once until the clock is caught up.
    void Run()
    {
        const uint32_t start = m_nStartMs;
        uint64_t deliveredMs = 0;
        while (!m_pThread->IsStopRequested()) {
            uint32_t bytes = 0;
            {
                std::lock_guard<std::mutex> hold(m_Mutex);
                // Only this thread takes indexes off a clock-paced queue, so the front measured
                // here is still the one DeliverOne pops.
                if (!m_Queued.empty()) bytes = static_cast<uint32_t>(m_Buffers[static_cast<size_t>(m_Queued.front())].size());
            }
            // Two bytes per sample: at a rate of 8000, for example, 320 bytes last 320 * 1000 /
            // 16000 = 20 ms.
            const uint64_t due = deliveredMs + bytes * 1000ull / (2 * kVoiceSampleRate);
            // The difference is cut to 32 bits so that it stays right when the millisecond clock
            // wraps between Start and now.
            if (bytes > 0 && static_cast<uint32_t>(SGetMilliSecondes() - start) >= due && DeliverOne()) {
                deliveredMs = due;
                continue;
            }
            m_pThread->WaitForWork(1);
        }
    }

    Callback m_Callback;
    std::mutex m_Mutex;  // guards the buffers list and the queued indexes
    std::vector<std::vector<uint8_t>> m_Buffers;
    std::deque<int> m_Queued;
    // Read by the delivering thread only while running.
    std::shared_ptr<const std::vector<int16_t>> m_Source;
    size_t m_nAt = 0;
    uint32_t m_nStartMs = 0;  // the clock at Start; set before the thread starts
    bool m_bRunning = false;
    std::atomic<float> m_fPeak{-160.0f};
    std::unique_ptr<SThreadHelper<MicQueue>> m_pThread;
};

// The output used when no factory supplies one. Its thread appends each block to the shared record
// and returns the buffer index straight away, with no pacing to playing time.
class RecordingOutput final : public AudioOutputQueue {
public:
    explicit RecordingOutput(Callback cb) : m_Callback(std::move(cb)) {}
    ~RecordingOutput() override { Stop(); }

    bool Start() override
    {
        {
            OutState& out = Out();
            std::lock_guard<std::mutex> hold(out.mutex);
            // Counted down before the check for a running thread, so a Start on a running queue
            // also uses up a planned failure.
            if (out.failStarts > 0) {
                --out.failStarts;
                return false;
            }
        }
        if (m_pThread) return true;
        m_pThread.reset(new SThreadHelper<RecordingOutput>(this, &RecordingOutput::Run));
        m_pThread->SetName("voice output queue");
        m_bStopped.store(false, std::memory_order_release);
        if (!m_pThread->Start(0)) {
            m_pThread.reset();
            return false;
        }
        return true;
    }

    bool Enqueue(int buffer, const uint8_t* data, uint32_t bytes) override
    {
        if (m_bStopped.load(std::memory_order_acquire)) return false;
        {
            std::lock_guard<std::mutex> hold(m_Mutex);
            // The bytes are copied, so the caller's memory is free again on return; the callback
            // reports the index later, once the block is recorded.
            m_Pending.emplace_back(buffer, std::vector<uint8_t>(data, data + bytes));
        }
        if (m_pThread) m_pThread->Wake();
        return true;
    }

    void Stop() override
    {
        // Set first, so new blocks are refused while the thread winds down. Blocks still pending
        // are kept and get recorded after a later Start.
        m_bStopped.store(true, std::memory_order_release);
        if (!m_pThread) return;
        m_pThread->RequestStop();
        m_pThread->Join();
        m_pThread.reset();
    }

private:
    void Run()
    {
        while (!m_pThread->IsStopRequested()) {
            std::pair<int, std::vector<uint8_t>> item;
            bool have = false;
            {
                std::lock_guard<std::mutex> hold(m_Mutex);
                if (!m_Pending.empty()) {
                    item = std::move(m_Pending.front());
                    m_Pending.pop_front();
                    have = true;
                }
            }
            if (!have) {
                m_pThread->WaitForWork(50);
                continue;
            }
            {
                OutState& out = Out();
                std::lock_guard<std::mutex> hold(out.mutex);
                // Joins low and high byte into samples: 34 12 becomes 0x1234. An odd last byte is
                // dropped, and the i + 1 form also copes with an empty block.
                for (size_t i = 0; i + 1 < item.second.size(); i += 2)
                    out.record.push_back(static_cast<int16_t>(item.second[i] | (item.second[i + 1] << 8)));
            }
            // Called with neither mutex held, so the callback may enqueue the next block directly.
            m_Callback(item.first);
        }
    }

    Callback m_Callback;
    std::atomic<bool> m_bStopped{true};
    std::mutex m_Mutex;  // guards m_Pending
    std::deque<std::pair<int, std::vector<uint8_t>>> m_Pending;
    std::unique_ptr<SThreadHelper<RecordingOutput>> m_pThread;
};

}  // namespace

void SetMicrophonePcm(std::vector<int16_t> samples)
{
    MicState& mic = Mic();
    std::lock_guard<std::mutex> hold(mic.mutex);
    mic.samples = std::make_shared<std::vector<int16_t>>(std::move(samples));
}

// Loads a mono 16-bit PCM file at kVoiceSampleRate by walking its RIFF chunks up to the first data
// chunk. On any failure it returns false and the samples set earlier stay in place. Reading stops
// at about 64 MiB, and a data chunk reaching past what was read is refused.
bool SetMicrophoneWav(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (64u << 20)) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0) return false;
    bool formatOk = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Le32(&bytes[at + 4]);
        const size_t body = at + 8;
        // Compared by subtraction, which cannot underflow because the loop condition keeps body
        // within the file; adding an untrusted size to body could overflow where size_t is 32
        // bits.
        if (size > bytes.size() - body) return false;
        if (memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (size < 16) return false;
            formatOk = Le16(&bytes[body]) == 1 && Le16(&bytes[body + 2]) == 1 && Le32(&bytes[body + 4]) == kVoiceSampleRate &&
                       Le16(&bytes[body + 14]) == 16;
        } else if (memcmp(&bytes[at], "data", 4) == 0) {
            // The format chunk has to come before the data, otherwise the samples could not be
            // checked.
            if (!formatOk) return false;
            std::vector<int16_t> samples(size / 2);
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(Le16(&bytes[body + 2 * i]));
            SetMicrophonePcm(std::move(samples));
            return true;
        }
        // Chunks are padded to even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return false;
}

void SetMicrophonePacing(MicrophonePacing pacing)
{
    MicState& mic = Mic();
    std::lock_guard<std::mutex> hold(mic.mutex);
    // Read in Start only, so a running queue keeps the pacing it began with.
    mic.pacing = pacing;
}

void FailMicrophoneStarts(int count)
{
    MicState& mic = Mic();
    std::lock_guard<std::mutex> hold(mic.mutex);
    mic.failStarts = count;
}

// Returns how many buffers were delivered, which is less than count when the queue runs out or no
// manual queue is running. The mutex is held across the callbacks, so a callback may call Enqueue
// but not Start, Stop or the microphone setters, which would lock it again.
int PumpMicrophone(int count)
{
    MicState& mic = Mic();
    std::lock_guard<std::mutex> hold(mic.mutex);
    int delivered = 0;
    while (delivered < count && mic.pumped && mic.pumped->DeliverOne()) ++delivered;
    return delivered;
}

std::unique_ptr<AudioInputQueue> NewAudioInputQueue(AudioInputQueue::Callback callback)
{
    return std::unique_ptr<AudioInputQueue>(new MicQueue(std::move(callback)));
}

void SetAudioOutputFactory(AudioOutputFactory factory)
{
    OutState& out = Out();
    std::lock_guard<std::mutex> hold(out.mutex);
    out.factory = std::move(factory);
}

std::unique_ptr<AudioOutputQueue> NewAudioOutputQueue(AudioOutputQueue::Callback callback)
{
    AudioOutputFactory factory;
    {
        OutState& out = Out();
        std::lock_guard<std::mutex> hold(out.mutex);
        // Copied so that the factory runs without the mutex and may itself call functions that
        // take it.
        factory = out.factory;
    }
    if (factory) {
        // The factory gets a copy of the callback, because the original is still needed for the
        // recording queue if it returns null.
        if (std::unique_ptr<AudioOutputQueue> q = factory(callback)) return q;
    }
    return std::unique_ptr<AudioOutputQueue>(new RecordingOutput(std::move(callback)));
}

namespace {
std::atomic<int> s_nOutputsPlaying{0};
std::atomic<uint32_t> s_nOutputStarts{0};
}  // namespace

// Each true must be matched by one false to keep the playing count right. The start count only
// goes up, so a caller comparing two readings notices an output that began and ended in between:
// true, false, true leaves 1 playing and 2 starts.
void NoteOutputPlaying(bool playing)
{
    if (playing) {
        s_nOutputsPlaying.fetch_add(1, std::memory_order_acq_rel);
        s_nOutputStarts.fetch_add(1, std::memory_order_acq_rel);
    } else {
        s_nOutputsPlaying.fetch_sub(1, std::memory_order_acq_rel);
    }
}

int OutputsPlaying() { return s_nOutputsPlaying.load(std::memory_order_acquire); }

uint32_t OutputStarts() { return s_nOutputStarts.load(std::memory_order_acquire); }

std::vector<int16_t> TakeRecordedOutput()
{
    OutState& out = Out();
    std::lock_guard<std::mutex> hold(out.mutex);
    std::vector<int16_t> taken;
    // Swapping empties the record in the same locked step, so each sample is returned once and
    // blocks recorded meanwhile wait for the next call.
    taken.swap(out.record);
    return taken;
}

void FailOutputStarts(int count)
{
    OutState& out = Out();
    std::lock_guard<std::mutex> hold(out.mutex);
    // Replaces any count still left, so 0 cancels planned failures. RecordingOutput::Start is what
    // uses them up.
    out.failStarts = count;
}

}  // namespace plat
