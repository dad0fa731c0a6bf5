// The voice clip writer: header pages, the encoding thread and page output.
#include "voice/encapsulator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "voice/speex_codec.h"

namespace voiceclip {

// Turns PCM from a recording thread into a Speex clip file on a second thread.
// PrepareForEncapsulating writes the header pages and starts that thread; InputPCMData cuts the
// input into chunks and queues them under m_PcmLock; Operation encodes them and appends finished
// Ogg pages to the file. StopEncapsulating ends the input, and WaitFinished or a join waits for
// the rest. The stream state and counters have no lock: they belong to the caller until the thread
// starts and to the thread until it is joined.
const char kVendor[] = "Encoded with:test by pelno ";
const char kVersion[] = "speex-1.2beta3";

namespace {
// Writes the lowest byte first, so 8000 (0x1F40) becomes 40 1F 00 00. The vector must already
// reach at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
}  // namespace

std::vector<uint8_t> HeaderPacket()
{
    std::vector<uint8_t> h(kHeaderBytes, 0);
    memcpy(h.data(), "Speex   ", 8);
    memcpy(h.data() + 8, kVersion, strlen(kVersion));
    // The thirteen fields follow 8 bytes of signature and 20 bytes of zero-padded version: 28 + 13
    // * 4 = 80, exactly kHeaderBytes. The version text must therefore fit in 20 bytes.
    const int32_t fields[] = {1, 80, kRate, 0, 4, 1, -1, kFrameSamples, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) Put32(h, 28 + 4 * i, fields[i]);
    return h;
}

std::vector<uint8_t> CommentPacket(const char* vendor)
{
    uint32_t len = static_cast<uint32_t>(strlen(vendor));
    // Four bytes of length, the vendor text, and four zero bytes that give the number of user
    // comments as 0.
    std::vector<uint8_t> c(len + 8, 0);
    Put32(c, 0, static_cast<int32_t>(len));
    memcpy(c.data() + 4, vendor, len);
    return c;
}

}  // namespace voiceclip

namespace {
// Longest wait of an idle encoder; new PCM or the end of input wakes it at once.
constexpr uint32_t kIdleWaitMs = 200;
}  // namespace

Encapsulator::Encapsulator(const std::string& fileName) : m_strFileName(fileName)
{
    (void)m_Work.Init(0, 0);
    // OutputPage appends, so an old file at this path would otherwise stay in front of the new
    // clip.
    unlink(m_strFileName.c_str());
}

Encapsulator::~Encapsulator()
{
    // The thread uses m_Stream and must be joined before the state is cleared.
    StopEncapsulating(true);
    JoinOperation();
    if (m_bStreamOpen) ogg_stream_clear(&m_Stream);
}

// Operation looks at the stop request only when the queue is empty, so chunks already queued are
// still encoded before the join returns. Must not run on the encoding thread, which would wait for
// itself.
void Encapsulator::JoinOperation()
{
    if (!m_pThread) return;
    m_pThread->RequestStop();
    m_Work.Signal();
    if (!m_pThread->JoinFor(kSThreadJoinLogMs, "voice encoding thread")) m_pThread->Join();
    m_pThread.reset();
}

void Encapsulator::ResetWithFileName(const std::string& fileName)
{
    StopEncapsulating(true);
    JoinOperation();
    // The thread reads the file name without a lock, so the name changes only after the join.
    m_strFileName = fileName;
    unlink(m_strFileName.c_str());
    std::lock_guard<std::mutex> hold(m_PcmLock);
    m_TempData.clear();
    m_PcmDatas.clear();
}

// Does not delete the file: a further clip needs ResetWithFileName first, or its pages are
// appended to the previous one.
bool Encapsulator::PrepareForEncapsulating()
{
    JoinOperation();
    // Both flags must be set before the thread starts; with the values left by an earlier stop,
    // Operation would leave its loop as soon as the queue is empty.
    m_bMoreData.store(true, std::memory_order_release);
    m_bCanceled.store(false, std::memory_order_release);
    m_nSerial = static_cast<uint32_t>(rand() % 8888);
    if (m_bStreamOpen) ogg_stream_clear(&m_Stream);
    ogg_stream_init(&m_Stream, static_cast<int>(m_nSerial));
    m_bStreamOpen = true;
    WriteHeaderWithComment(voiceclip::kVendor);
    m_pThread.reset(new (std::nothrow) SThreadHelper<Encapsulator>(this, &Encapsulator::Operation));
    if (!m_pThread) return false;
    m_pThread->SetName("voice encoding");
    if (!m_pThread->Start(0)) {
        m_pThread.reset();
        return false;
    }
    return true;
}

void Encapsulator::InputPCMData(const void* data, uint32_t size)
{
    if (!m_bMoreData.load(std::memory_order_acquire) || !data) return;
    {
        std::lock_guard<std::mutex> hold(m_PcmLock);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_TempData.insert(m_TempData.end(), bytes, bytes + size);
        size_t used = 0;
        // Whole chunks move to the queue and the rest waits for the next call: 500 bytes give one
        // chunk of 320 and leave 180, and 500 more make 680, so two chunks and 40 left. A
        // remainder still here when the input ends is not encoded.
        while (m_TempData.size() - used >= voiceclip::kChunkBytes) {
            m_PcmDatas.emplace_back(m_TempData.begin() + used, m_TempData.begin() + used + voiceclip::kChunkBytes);
            used += voiceclip::kChunkBytes;
        }
        m_TempData.erase(m_TempData.begin(), m_TempData.begin() + used);
    }
    m_Work.Signal();
}

void Encapsulator::StopEncapsulating(bool cancel)
{
    m_bMoreData.store(false, std::memory_order_release);
    // Cancelling is final for this clip: a later call with false does not undo it, while a call
    // with true can still cancel after a normal stop.
    if (!m_bCanceled.load(std::memory_order_acquire)) m_bCanceled.store(cancel, std::memory_order_release);
    m_Work.Signal();
}

// After a time-out the thread is kept, so the call can be repeated; true also covers the case of
// no thread.
bool Encapsulator::WaitFinished(uint32_t timeoutMs)
{
    if (!m_pThread) return true;
    if (!m_pThread->JoinFor(timeoutMs, "voice encoding thread")) return false;
    m_pThread.reset();
    return true;
}

size_t Encapsulator::GetTempBytes()
{
    std::lock_guard<std::mutex> hold(m_PcmLock);
    return m_TempData.size();
}

void Encapsulator::OutputPage(const ogg_page& page)
{
    FILE* f = fopen(m_strFileName.c_str(), "ab");
    if (!f) return;
    fwrite(page.header, 1, static_cast<size_t>(page.header_len), f);
    fwrite(page.body, 1, static_cast<size_t>(page.body_len), f);
    fclose(f);
}

void Encapsulator::SubmitPacket(const std::vector<uint8_t>& bytes, bool bos)
{
    ogg_packet op;
    memset(&op, 0, sizeof(op));
    // libogg copies the bytes in ogg_stream_packetin and does not write to them, which permits the
    // const_cast and the temporary vectors passed in.
    op.packet = const_cast<unsigned char*>(bytes.data());
    op.bytes = static_cast<long>(bytes.size());
    op.b_o_s = bos ? 1 : 0;
    op.e_o_s = 0;
    op.granulepos = m_nGranulepos;
    op.packetno = m_nPacketCount;
    ogg_stream_packetin(&m_Stream, &op);
}

void Encapsulator::WriteHeaderWithComment(const char* vendor)
{
    m_nPacketCount = 0;
    m_nGranulepos = 0;
    ogg_page page;
    // Flushing after each header packet gives each its own page. The reader depends on this: it
    // looks for an 80-byte page body and then skips exactly one page.
    SubmitPacket(voiceclip::HeaderPacket(), true);
    ++m_nPacketCount;
    while (ogg_stream_flush(&m_Stream, &page)) OutputPage(page);
    SubmitPacket(voiceclip::CommentPacket(vendor), false);
    ++m_nPacketCount;
    while (ogg_stream_flush(&m_Stream, &page)) OutputPage(page);
}

void Encapsulator::Operation()
{
    SpeexCodec codec;
    codec.Open(voiceclip::kQuality);
    SThread* self = m_pThread.get();
    for (;;) {
        std::vector<uint8_t> chunk;
        {
            std::lock_guard<std::mutex> hold(m_PcmLock);
            if (!m_PcmDatas.empty()) {
                // Takes the chunk out under the lock and encodes it outside, so the recording
                // thread is not held up by the encoder.
                chunk.swap(m_PcmDatas.front());
                m_PcmDatas.pop_front();
            }
        }
        // Queued chunks are always kChunkBytes long, so an empty one means the queue was empty.
        // Cancel, end of input and stop are tested only here, after the queue has been drained.
        if (chunk.empty()) {
            if (m_bCanceled.load(std::memory_order_acquire) || !m_bMoreData.load(std::memory_order_acquire)) break;
            if (self->IsStopRequested()) break;
            m_Work.Wait(kIdleWaitMs);
            continue;
        }
        int16_t frame[voiceclip::kFrameSamples];
        // Joins two bytes, low byte first, into one sample: 34 12 becomes 0x1234, and FF FF
        // becomes -1.
        for (int i = 0; i < voiceclip::kFrameSamples; ++i)
            frame[i] = static_cast<int16_t>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
        std::vector<uint8_t> packet = codec.Encode(frame, voiceclip::kFrameSamples);
        // Advanced before the packet is submitted, so the position includes the packet's own
        // samples: 160 for the first audio packet, 320 for the second.
        m_nGranulepos += voiceclip::kFrameSamples;
        SubmitPacket(packet, false);
        ++m_nPacketCount;
        ogg_page page;
        while (ogg_stream_pageout(&m_Stream, &page)) OutputPage(page);
    }
    codec.Close();
    // A cancelled clip keeps the pages already written, but what libogg still holds is dropped and
    // the delegate is not called.
    if (m_bCanceled.load(std::memory_order_acquire)) return;
    ogg_page page;
    while (ogg_stream_flush(&m_Stream, &page)) OutputPage(page);
    // Runs on the encoding thread, so the delegate must not destroy, reset or restart this object
    // from within the call, as each of these joins the thread.
    if (m_pDelegate) m_pDelegate->EncapsulatingOver();
}
