// Byte ring that hands data from one writer thread to one reader thread without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

// Data goes in as raw bytes or as records (a 32-bit little-endian length, then that many
// bytes). A reader always gets a block as one contiguous span: a block that wraps around the
// end of the ring is copied into a scratch area behind the ring.
//
// Buffer of S bytes, largest block M: the ring is the first C = S - M - 4 bytes, the scratch
// area the M bytes from C + 4. At most C - 1 bytes are stored, so a full ring never looks empty.
//
// Thread rule: one writer thread (WriteData, CanWrite, Write, GetWriteSpace, CommitWrite) and
// one reader thread (ReadData, Read, GetReadSpace, CommitRead). Create, Init, Reset and
// destruction need both sides idle.
class SFifo {
public:
    SFifo();
    ~SFifo();
    SFifo(const SFifo&) = delete;
    SFifo& operator=(const SFifo&) = delete;

    // Allocates an owned buffer of size bytes (rounded up to 4096) and calls Init with size.
    // False when size or maxRecord is 0, the allocation fails or Init fails.
    [[nodiscard]] bool Create(uint32_t size, uint32_t maxRecord);
    // Uses the caller's buffer (which stays the caller's). False unless buffer is non-null and
    // 2 * maxRecord + 4 < size. Zero-fills the buffer.
    bool Init(void* buffer, uint32_t size, uint32_t maxRecord);

    // Copies len bytes in. False when data is null, len is 0, there is no buffer,
    // len > maxRecord or len exceeds the free space.
    bool WriteData(const void* data, uint32_t len);
    // True when there is a buffer, len <= maxRecord and len fits in the free space.
    bool CanWrite(uint32_t len) const;
    // Writes one record (so its payload is at most maxRecord - 4 bytes).
    bool Write(const void* data, uint32_t len);

    // Releases the block handed out by the previous read, then hands out the next len bytes
    // as one contiguous block, or null (len 0 or > maxRecord, no buffer, fewer bytes stored).
    // The block stays valid, and reserved against the writer, until the next ReadData or Read.
    char* ReadData(uint32_t len);
    // The next record's payload (len set to its length), or null with len 0 when no complete
    // record is stored. A record announced with length 0 is consumed and yields null.
    // A length above maxRecord - 4 can never be read: Read then keeps answering null.
    char* Read(uint32_t& len);

    // Empties the ring (the bytes are not cleared). False when there is no buffer.
    bool Reset();

    // Writer side, for filling straight from a socket: the write position and the number of
    // free bytes that lie contiguously from it; null when no byte is free.
    char* GetWriteSpace(uint32_t& len);
    // Publishes n bytes written at the write position. False when they pass the end of the
    // ring or exceed the free space.
    bool CommitWrite(uint32_t n);
    // Reader side, for draining straight into a socket: the read position and the number of
    // stored bytes that lie contiguously from it; null when nothing is stored.
    char* GetReadSpace(uint32_t& len);
    // Releases n bytes from the read position. False when they pass the end of the ring or
    // exceed the stored bytes.
    bool CommitRead(uint32_t n);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetMaxRecord() const { return m_MaxRecord; }
    // Bytes stored, as seen from the calling side.
    uint32_t GetDataSize() const;

private:
    uint32_t Stored(uint32_t read, uint32_t write) const {
        return write >= read ? write - read : write + m_Capacity - read;
    }
    // With the reader at read, a record from write fits without wrapping while it ends below
    // this: the reader's position (one byte stays free) or the end of the ring.
    uint32_t WriteLimit(uint32_t read, uint32_t write) const { return read > write ? read : m_Capacity; }
    // Every case of Write and Read; the inline bodies take the common one (a record that lies
    // between the position and the end of the ring) without a call.
    bool WriteRecord(const void* data, uint32_t len);
    char* ReadRecord(uint32_t& len);
    // Copies len bytes at write, wrapping at the end of the ring; the position after them.
    uint32_t CopyIn(uint32_t write, const char* src, uint32_t len);
    void Clear();

    char* m_Base;
    // Positions are offsets from m_Base in 0..capacity-1. The writer publishes m_Write with
    // release after copying the bytes it covers; the reader publishes m_Read likewise after it
    // is done with the bytes; each side loads the other's position with acquire.
    std::atomic<uint32_t> m_Read;
    std::atomic<uint32_t> m_Write;
    char* m_Scratch;
    uint32_t m_Peek;  // reader only: end of the block handed out last
    uint32_t m_Capacity;
    uint32_t m_MaxRecord;
    uint32_t m_Pending;  // reader only: length of a record whose prefix was taken
    // Writer only: a record may go in by the inline path while it ends below this position. Set
    // from the reader's position when a record goes in the long way; anything else that moves
    // the writer clears it, since the room it stands for may then be gone.
    uint32_t m_WriteLimit;
    char* m_Owned;
    uint32_t m_OwnedSize;
};

inline bool SFifo::Write(const void* data, uint32_t len) {
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    // No buffer means a largest block of 0, which no record fits; within it, write + 4 + len
    // cannot overflow.
    if (data && static_cast<uint64_t>(len) + 4 <= m_MaxRecord && write + 4 + len < m_WriteLimit) {
        char* at = m_Base + write;  // taken once: the prefix store could alias m_Base
        memcpy(at, &len, 4);  // little-endian on every target
        memcpy(at + 4, data, len);
        m_Write.store(write + 4 + len, std::memory_order_release);
        return true;
    }
    return WriteRecord(data, len);
}

inline char* SFifo::Read(uint32_t& len) {
    uint32_t peek = m_Peek;
    uint32_t write = m_Write.load(std::memory_order_acquire);
    // peek + 4 stays far below 2^32: the ring is shorter than its buffer.
    if (m_Pending == 0 && write >= peek + 4) {
        char* at = m_Base + peek;
        uint32_t n;
        memcpy(&n, at, 4);
        // n - 1 wraps for 0: one test for 1 <= n <= maxRecord.
        if (n - 1 < m_MaxRecord && n <= write - peek - 4) {
            // One publication releases the previous block and this record's prefix.
            m_Read.store(peek + 4, std::memory_order_release);
            m_Peek = peek + 4 + n;
            len = n;
            return at + 4;
        }
    }
    return ReadRecord(len);
}
