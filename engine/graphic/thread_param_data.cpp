// Locked record ring with overflow parking.
#include "engine/graphic/thread_param_data.h"

#include "engine/core/graphic_log.h"

// Carries records from a producer thread to a consumer thread through a ring guarded by m_Lock,
// with a producer-side list for those that do not fit. Write counts a record, then puts it in the
// ring, parks it or drops it; parked records return to the ring through ResendCache on later
// writes. Read and ReadOrReset take records out unless an open group holds them back. The offered
// and taken counts decide under the lock what is readable, while the atomic written and read
// counts can be queried without it.
SThreadParamData::SThreadParamData() : m_nBufferSize(0), m_nOverflow(0) {}

SThreadParamData::~SThreadParamData() = default;

bool SThreadParamData::Create(uint32_t size, uint32_t maxRecord)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_pFifo.reset();
    // The counts are brought level rather than zeroed, so what the old ring still held counts as
    // taken and an open group's mark stays on the same scale.
    m_nTaken = m_nOffered;
    m_nBufferSize = 0;
    m_nRead.store(m_nWritten.load(std::memory_order_acquire), std::memory_order_release);
    // Worked out in 64 bits so that a size near the 32-bit limit cannot wrap to a small ring:
    // 0xFFFFFFFF rounds to 2^32 and is refused below. A size of 5000 becomes 8192, which allows a
    // maxRecord of 4093 but not 4094, as 2 * 4094 + 4 is 8192.
    uint64_t rounded = (static_cast<uint64_t>(size) + 4095) & ~static_cast<uint64_t>(4095);
    bool ok = false;
    if (rounded > 0 && rounded <= UINT32_MAX && 2 * static_cast<uint64_t>(maxRecord) + 4 < rounded) {
        std::unique_ptr<SFifo> fifo(new SFifo);
        if (fifo->Create(static_cast<uint32_t>(rounded), maxRecord)) {
            m_pFifo = std::move(fifo);
            m_nBufferSize = static_cast<uint32_t>(rounded);
            ok = true;
        }
    }
    return ok;
}

// Takes the lock itself, and the mutex is not recursive, so it must not be called with m_Lock
// held. The record and its count go in under one lock, so the reader cannot find a record that is
// not yet counted. A missing ring and a null or empty record fail just as a full ring does.
bool SThreadParamData::Offer(const void* record, uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_pFifo || !record || size == 0 || !m_pFifo->Write(record, size)) return false;
    ++m_nOffered;
    return true;
}

void SThreadParamData::BeginGroup()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Only the outermost group sets the mark; a nested one joins the group already open.
    if (m_nGroupDepth++ == 0) m_nGroupMark = m_nOffered;
}

void SThreadParamData::EndGroup()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The mark is left as it is, since both places that read it check the depth first.
    if (m_nGroupDepth > 0) --m_nGroupDepth;
}

void SThreadParamData::LetGroupGo()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // No count reaches this mark, so Held() turns false and the rest of the open group is readable
    // as it is written. The next outermost BeginGroup sets a real mark again.
    m_nGroupMark = UINT64_MAX;
}

int SThreadParamData::Write(const void* record, int size, int blocking, const char* desc)
{
    // Counted before the record can be read: a reader that takes it at once, while the writer has
    // not yet run on (a busy machine), would otherwise count one read more than the writes.
    m_nWritten.fetch_add(1, std::memory_order_acq_rel);
    const int taken = WriteOrPark(record, size, blocking, desc);
    // A dropped record takes its count back. Until then a reader of the counts sees one write too
    // many, never one too few.
    if (!taken) m_nWritten.fetch_sub(1, std::memory_order_acq_rel);
    return taken;
}

int SThreadParamData::WriteOrPark(const void* record, int size, int blocking, const char* desc)
{
    uint32_t len = size > 0 ? static_cast<uint32_t>(size) : 0;
    // A record never overtakes parked ones: they go first, and while any is left the new one
    // waits behind them.
    if (m_pFifo && static_cast<uint64_t>(len) + 4 > m_pFifo->GetMaxRecord()) {
        // Never fits: parked, it would hold back every record behind it.
        m_nOverflow.store(1, std::memory_order_release);
        if (desc)
            SGraphicLogLine() << "Warning: RingBuffer Is Full. Desc:  " << desc << " DataSize: " << static_cast<int32_t>(size);
        else
            SGraphicLogLine() << "Warning: RingBuffer Is Full. " << " DataSize: " << static_cast<int32_t>(size);
        return 0;
    }
    if (!m_Overflow.empty()) ResendCache();
    if (m_Overflow.empty() && Offer(record, len)) return 1;
    if (!m_Overflow.empty() && !blocking) {
        if (m_Overflow.size() >= MAX_PARKED) {
            if (desc)
                SGraphicLogLine() << "RingBuffer Cache Data Is Full Send " << desc << " Failed!";
            else
                SGraphicLogLine() << "RingBuffer Cache Data Failed!";
            return 0;
        }
        Park(record, len, desc);
        return 1;
    }

    // Raised for the first record that finds no room, not for those that later queue behind it.
    // ReadOrReset acts on it once the ring is drained.
    m_nOverflow.store(1, std::memory_order_release);
    if (desc)
        SGraphicLogLine() << "Warning: RingBuffer Is Full. Desc:  " << desc << " DataSize: " << static_cast<int32_t>(size);
    else
        SGraphicLogLine() << "Warning: RingBuffer Is Full. " << " DataSize: " << static_cast<int32_t>(size);

    if (!blocking) {
        if (m_Overflow.size() >= MAX_PARKED) {
            if (desc)
                SGraphicLogLine() << "RingBuffer Cache Data Is Full Send " << desc << " Failed!";
            else
                SGraphicLogLine() << "RingBuffer Cache Data Failed!";
            return 0;
        }
        Park(record, len, desc);
        return 1;
    }

    LetGroupGo();
    for (int attempt = 0; attempt < BLOCKING_ATTEMPTS; ++attempt) {
        // Parked records keep their turn here too: the new one is offered only once the list is
        // empty. When the attempts run out, those still parked stay for a later write.
        if (!m_Overflow.empty()) ResendCache();
        if (m_Overflow.empty() && Offer(record, len)) return 1;
        // One line per command, not one per retry.
        if (attempt == 0) {
            if (desc)
                SGraphicLogLine() << "ReSend Data Failed: " << desc;
            else
                SGraphicLogLine() << "ReSend Data Failed!";
        }
        SSleep();
    }
    if (desc)
        SGraphicLogLine() << "ReSend Data Gave Up After " << static_cast<int32_t>(BLOCKING_ATTEMPTS) << " Tries: " << desc;
    else
        SGraphicLogLine() << "ReSend Data Gave Up After " << static_cast<int32_t>(BLOCKING_ATTEMPTS) << " Tries!";
    return 0;
}

void SThreadParamData::Park(const void* record, uint32_t len, const char* desc)
{
    SRingBufferData parked;
    if (record && len > 0) {
        parked.pData.reset(new char[len]);
        memcpy(parked.pData.get(), record, len);
        parked.nSize = len;
    }
    if (desc) parked.strDesc = desc;
    m_Overflow.push_back(std::move(parked));
}

const void* SThreadParamData::Read(uint32_t* size)
{
    uint32_t len = 0;
    const void* rec = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The lock covers the ring only while the record is taken; the caller uses the returned
        // pointer after it is released.
        rec = m_pFifo && !Held() ? m_pFifo->Read(len) : nullptr;
        if (rec) ++m_nTaken;
    }
    if (rec) m_nRead.fetch_add(1, std::memory_order_acq_rel);
    if (size) *size = rec ? len : 0;
    return rec;
}

const void* SThreadParamData::ReadOrReset(uint32_t* size, bool* reset)
{
    *reset = false;
    uint32_t len = 0;
    const void* rec = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A held group is not an empty ring: nothing is reset under it.
        if (Held()) return nullptr;
        rec = m_pFifo ? m_pFifo->Read(len) : nullptr;
        if (rec) ++m_nTaken;
        // Found empty, the ring lost nothing: what was written and not read waits parked, and is
        // counted as read when it is.
        if (!rec && m_nOverflow.load(std::memory_order_acquire)) {
            if (m_pFifo) m_pFifo->Reset();
            m_nTaken = m_nOffered;
            m_nOverflow.store(0, std::memory_order_release);
            *reset = true;
        }
    }
    if (rec) m_nRead.fetch_add(1, std::memory_order_acq_rel);
    if (size) *size = rec ? len : 0;
    return rec;
}

uint64_t SThreadParamData::GetReadableCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_pFifo) return 0;
    // With 10 offered, 6 taken and an open group marked at 8, 2 records are readable; without the
    // group, 4.
    const uint64_t end = m_nGroupDepth > 0 && m_nGroupMark < m_nOffered ? m_nGroupMark : m_nOffered;
    // A reset inside an open group moves the taken count past the mark, where a plain subtraction
    // would wrap.
    return end > m_nTaken ? end - m_nTaken : 0;
}

void SThreadParamData::Reset()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_pFifo) m_pFifo->Reset();
    m_nTaken = m_nOffered;
    m_nOverflow.store(0, std::memory_order_release);
    m_nRead.store(m_nWritten.load(std::memory_order_acquire), std::memory_order_release);
}

void SThreadParamData::ResendCache()
{
    while (!m_Overflow.empty()) {
        SRingBufferData& front = m_Overflow.front();
        if (front.pData && front.nSize > 0) {
            // An entry leaves the list only after the ring has accepted it, so a failure keeps
            // both the record and the order.
            if (!Offer(front.pData.get(), front.nSize)) {
                SGraphicLogLine() << "Warning: ReSend RingBufferData Failed Desc: " << front.strDesc.c_str()
                                  << " DataSize: " << front.nSize;
                return;
            }
        }
        m_Overflow.pop_front();
    }
}
