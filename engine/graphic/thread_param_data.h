// SThreadParamData: a locked ring of length-prefixed records between one producer and one consumer
// thread, with an overflow list for records that did not fit.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "system/fifo.h"
#include "system/thread.h"

// First field of every record that crosses a ring: the function that carries the command out,
// called with the consumer object (the facade or the loader) and the record.
typedef void (*SCommandExec)(void* consumer, const void* record);
struct SCommandHeader {
    SCommandExec pfnExec;
    int32_t nZero;
};

// Records lie in the ring at 4-byte offsets: read them through a copy, never a cast.
template <class R>
inline R SLoadRecord(const void* data)
{
    static_assert(std::is_trivially_copyable<R>::value, "records are flat copies");
    R r;
    memcpy(&r, data, sizeof(R));
    return r;
}

// Calls the executor of one record read from a ring.
inline void SExecuteRecord(void* consumer, const void* record)
{
    SCommandExec exec;
    memcpy(&exec, record, sizeof(exec));
    if (exec) exec(consumer, record);
}

// A parked copy of a record that found the ring full.
struct SRingBufferData {
    std::unique_ptr<char[]> pData;  // null for a null or empty record
    uint32_t nSize = 0;
    std::string strDesc;
};

class SThreadParamData {
public:
    enum { MAX_PARKED = 4096, BLOCKING_ATTEMPTS = 1000 };

    SThreadParamData();
    ~SThreadParamData();
    SThreadParamData(const SThreadParamData&) = delete;
    SThreadParamData& operator=(const SThreadParamData&) = delete;

    // Rounds size up to a multiple of 4096 and makes a zero-filled ring of it; the old storage is
    // dropped first. False when 2 * maxRecord + 4 >= the rounded size (the ring then has none).
    bool Create(uint32_t size, uint32_t maxRecord);

    // Producer thread. Parked records are re-sent first; while some remain, a non-blocking write
    // parks the new record behind them. Non-blocking (blocking 0): 1 when the record is in the
    // ring or parked, 0 when dropped. Blocking: retries up to 1000 times, 1 ms apart; 0 when
    // dropped.
    // desc names the command in log lines; may be null.
    int Write(const void* record, int size, int blocking, const char* desc);

    // Consumer thread: the next whole record (size in *size), or null. The record stays valid
    // until the next read.
    const void* Read(uint32_t* size = nullptr);
    // Consumer thread: as Read; when nothing is stored and the overflow flag is set, empties the
    // ring, clears the flag and sets *reset, all under the lock.
    const void* ReadOrReset(uint32_t* size, bool* reset);

    // Producer thread: the records written from BeginGroup to the matching EndGroup reach the
    // consumer together; those written before stay readable. Groups nest. A blocking write that
    // finds the ring full lets the group go, or it would wait on a consumer that cannot read.
    void BeginGroup();
    void EndGroup();

    // Empties the ring and clears the overflow flag.
    void Reset();
    // Producer thread: moves parked records back into the ring, oldest first, up to the first
    // one that still does not fit.
    void ResendCache();

    uint32_t GetCapacity() const { return m_pFifo ? m_pFifo->GetCapacity() : 0; }
    uint32_t GetMaxRecord() const { return m_pFifo ? m_pFifo->GetMaxRecord() : 0; }
    uint32_t GetBufferSize() const { return m_nBufferSize; }
    // Producer thread.
    uint32_t GetParkedCount() const { return static_cast<uint32_t>(m_Overflow.size()); }
    int32_t GetOverflowFlag() const { return m_nOverflow.load(std::memory_order_acquire); }
    // Any thread: records taken by Write (in the ring or parked, and one still being written) and
    // records read, since Create; never fewer written than read. Records an overflow reset drops
    // count as read.
    uint64_t GetWrittenCount() const { return m_nWritten.load(std::memory_order_acquire); }
    uint64_t GetReadCount() const { return m_nRead.load(std::memory_order_acquire); }
    // Any thread: records the reader could take now. Parked ones, one still being written and
    // those of a group not yet ended are written but not readable.
    uint64_t GetReadableCount() const;

private:
    bool Offer(const void* record, uint32_t size);
    bool Held() const { return m_nGroupDepth > 0 && m_nTaken >= m_nGroupMark; }  // under the lock
    void LetGroupGo();
    int WriteOrPark(const void* record, int size, int blocking, const char* desc);
    void Park(const void* record, uint32_t size, const char* desc);

    std::unique_ptr<SFifo> m_pFifo;
    uint32_t m_nBufferSize;
    std::atomic<uint64_t> m_nWritten{0};
    std::atomic<uint64_t> m_nRead{0};
    std::list<SRingBufferData> m_Overflow;  // producer thread only
    mutable std::mutex m_Lock;  // plain: nothing here locks twice, and the recursive kind costs more per record
    std::atomic<int32_t> m_nOverflow;
    // Under the lock: records that entered the ring and that left it (read or reset away), and
    // how many had entered when the open group began.
    uint64_t m_nOffered = 0;
    uint64_t m_nTaken = 0;
    uint64_t m_nGroupMark = 0;
    int32_t m_nGroupDepth = 0;  // written by the producer, under the lock
};
