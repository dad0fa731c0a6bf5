// Single-writer single-reader byte ring with length-prefixed records.
#include "system/fifo.h"

#include <stdlib.h>
#include <string.h>

// Moves bytes from a writer to a reader through a ring whose two positions are atomics, each
// stored by its own side once the ring is running. Create or Init must succeed before data can
// flow; until then m_Base is null and both directions refuse. The writer copies bytes in and then
// stores m_Write, or fills the ring directly by pairing GetWriteSpace with CommitWrite. The reader
// keeps m_Peek ahead of m_Read, so a block handed out stays intact until the next read stores
// m_Peek into m_Read and frees the room.
SFifo::SFifo() { Clear(); m_Owned = nullptr; m_OwnedSize = 0; }

SFifo::~SFifo() {
    free(m_Owned);
    m_Owned = nullptr;
    m_OwnedSize = 0;
    Clear();
}

void SFifo::Clear() {
    m_Base = nullptr;
    m_Read.store(0, std::memory_order_relaxed);
    m_Write.store(0, std::memory_order_relaxed);
    m_Scratch = nullptr;
    m_Peek = 0;
    m_Capacity = 0;
    m_MaxRecord = 0;
    m_Pending = 0;
    m_WriteLimit = 0;
}

bool SFifo::Create(uint32_t size, uint32_t maxRecord) {
    if (size == 0 || maxRecord == 0 || 2 * static_cast<uint64_t>(maxRecord) + 4 >= size) return false;
    uint64_t rounded = (static_cast<uint64_t>(size) + 4095) & ~static_cast<uint64_t>(4095);
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(rounded)));
    if (!buffer) return false;
    if (!Init(buffer, size, maxRecord)) {
        free(buffer);
        return false;
    }
    // A refused size or a failed malloc has already returned with the old ring still in place.
    // Init leaves m_Owned alone, so it still names the previous buffer here.
    free(m_Owned);
    m_Owned = buffer;
    m_OwnedSize = static_cast<uint32_t>(rounded > UINT32_MAX ? UINT32_MAX : rounded);
    return true;
}

bool SFifo::Init(void* buffer, uint32_t size, uint32_t maxRecord) {
    if (!buffer || 2 * static_cast<uint64_t>(maxRecord) + 4 >= size) return false;
    Clear();
    memset(buffer, 0, size);
    m_Base = static_cast<char*>(buffer);
    // With size 4096 and maxRecord 1000 the ring has 3092 bytes and the scratch area runs from
    // 3096 to exactly 4096. The test above makes m_Capacity larger than maxRecord, so a block
    // wraps at most once.
    m_Capacity = size - maxRecord - 4;
    m_MaxRecord = maxRecord;
    m_Scratch = m_Base + m_Capacity + 4;
    return true;
}

uint32_t SFifo::GetDataSize() const {
    if (!m_Base) return 0;
    // Counts from m_Read, so a block handed out but not yet released is still included.
    return Stored(m_Read.load(std::memory_order_acquire), m_Write.load(std::memory_order_acquire));
}

bool SFifo::CanWrite(uint32_t len) const {
    if (!m_Base || len > m_MaxRecord) return false;
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t read = m_Read.load(std::memory_order_acquire);
    // With m_Capacity 100, read 90 and write 10, Stored gives 10 + 100 - 90 = 20, so up to 79 more
    // bytes fit.
    return len <= m_Capacity - 1 - Stored(read, write);
}

bool SFifo::WriteData(const void* data, uint32_t len) {
    if (!data || len == 0 || !CanWrite(len)) return false;
    uint32_t write = CopyIn(m_Write.load(std::memory_order_relaxed), static_cast<const char*>(data), len);
    m_WriteLimit = 0;
    m_Write.store(write, std::memory_order_release);
    return true;
}

uint32_t SFifo::CopyIn(uint32_t write, const char* src, uint32_t len) {
    // A block that ends exactly at the end of the ring takes the second path: with 10 bytes left
    // and len 10, the second copy moves nothing and the new position is 0, never m_Capacity.
    uint32_t toEnd = m_Capacity - write;
    if (len < toEnd) {
        memcpy(m_Base + write, src, len);
        return write + len;
    }
    memcpy(m_Base + write, src, toEnd);
    memcpy(m_Base, src + toEnd, len - toEnd);
    return len - toEnd;
}

bool SFifo::WriteRecord(const void* data, uint32_t len) {
    // The payload must be readable later: a prefix plus payload within one largest block.
    if (!m_Base || len > m_MaxRecord || m_MaxRecord - len < 4) return false;
    if (len > 0 && !data) return false;
    // Prefix and payload go in under one free-space check and one publication.
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t read = m_Read.load(std::memory_order_acquire);
    uint32_t total = len + 4;
    if (total > m_Capacity - 1 - Stored(read, write)) {
        // A smaller record may still fit, so the limit is refreshed even though this one is
        // refused.
        m_WriteLimit = WriteLimit(read, write);
        return false;
    }
    uint32_t prefix = len;  // little-endian on every target
    if (total < m_Capacity - write) {
        memcpy(m_Base + write, &prefix, 4);
        if (len > 0) memcpy(m_Base + write + 4, data, len);
        write += total;
    } else {
        write = CopyIn(write, reinterpret_cast<const char*>(&prefix), 4);
        if (len > 0) write = CopyIn(write, static_cast<const char*>(data), len);
    }
    m_WriteLimit = WriteLimit(read, write);
    m_Write.store(write, std::memory_order_release);
    return true;
}

char* SFifo::ReadData(uint32_t len) {
    if (!m_Base) return nullptr;
    // Release the block handed out last.
    m_Read.store(m_Peek, std::memory_order_release);
    if (len == 0 || len > m_MaxRecord) return nullptr;
    uint32_t write = m_Write.load(std::memory_order_acquire);
    uint32_t peek = m_Peek;
    // Nothing is consumed when too few bytes are stored: m_Peek stays, and the same request can be
    // repeated once more has arrived.
    if (Stored(peek, write) < len) return nullptr;
    if (write >= peek || m_Capacity - peek > len) {
        m_Peek = peek + len;
        return m_Base + peek;
    }
    // The block reaches or crosses the end of the ring: hand it out linear from the scratch area.
    uint32_t tail = m_Capacity - peek;
    memcpy(m_Scratch, m_Base + peek, tail);
    memcpy(m_Scratch + tail, m_Base, len - tail);
    m_Peek = len - tail;
    return m_Scratch;
}

char* SFifo::ReadRecord(uint32_t& len) {
    len = 0;
    if (!m_Base) return nullptr;
    // Prefix and payload come out under one look at the writer's position; the block handed out
    // last is released here, and this record's bytes stay reserved until the next read.
    uint32_t peek = m_Peek;
    m_Read.store(peek, std::memory_order_release);
    uint32_t stored = Stored(peek, m_Write.load(std::memory_order_acquire));
    uint32_t pending = m_Pending;
    // A nonzero m_Pending means an earlier call already took this prefix, so m_Peek points at the
    // payload and four more bytes must not be read as a length.
    if (pending == 0) {
        if (stored < 4) return nullptr;
        uint32_t toEnd = m_Capacity - peek;
        if (toEnd > 4) {
            memcpy(&pending, m_Base + peek, 4);
            peek += 4;
        } else {
            // With 3 bytes left before the end, 3 prefix bytes come from there and 1 from the
            // start, leaving peek at 1; with exactly 4 left, peek becomes 0.
            memcpy(&pending, m_Base + peek, toEnd);
            memcpy(reinterpret_cast<char*>(&pending) + toEnd, m_Base, 4 - toEnd);
            peek = 4 - toEnd;
        }
        stored -= 4;
        m_Peek = peek;
        // The prefix is consumed: its bytes go back to the writer.
        m_Read.store(peek, std::memory_order_release);
        if (pending == 0) return nullptr;
    }
    if (pending > m_MaxRecord || stored < pending) {
        // Incomplete, or never readable: the length stays pending.
        m_Pending = pending;
        return nullptr;
    }
    m_Pending = 0;
    len = pending;
    uint32_t toEnd = m_Capacity - peek;
    if (pending < toEnd) {
        m_Peek = peek + pending;
        return m_Base + peek;
    }
    // The payload reaches or crosses the end of the ring: hand it out linear from the scratch area.
    memcpy(m_Scratch, m_Base + peek, toEnd);
    memcpy(m_Scratch + toEnd, m_Base, pending - toEnd);
    m_Peek = pending - toEnd;
    return m_Scratch;
}

bool SFifo::Reset() {
    if (!m_Base) return false;
    m_Read.store(0, std::memory_order_relaxed);
    m_Write.store(0, std::memory_order_relaxed);
    m_Peek = 0;
    m_Pending = 0;
    m_WriteLimit = 0;
    return true;
}

char* SFifo::GetWriteSpace(uint32_t& len) {
    len = 0;
    if (!m_Base) return nullptr;
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t read = m_Read.load(std::memory_order_acquire);
    uint32_t free = m_Capacity - 1 - Stored(read, write);
    if (free == 0) return nullptr;
    uint32_t toEnd = m_Capacity - write;
    // Only the run up to the end of the ring is offered. Once that is committed the position wraps
    // to 0, and another call offers any room left at the start.
    len = free < toEnd ? free : toEnd;
    return m_Base + write;
}

bool SFifo::CommitWrite(uint32_t n) {
    if (!m_Base) return false;
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t read = m_Read.load(std::memory_order_acquire);
    if (n > m_Capacity - write || n > m_Capacity - 1 - Stored(read, write)) return false;
    write += n;
    if (write == m_Capacity) write = 0;
    m_WriteLimit = 0;
    m_Write.store(write, std::memory_order_release);
    return true;
}

char* SFifo::GetReadSpace(uint32_t& len) {
    len = 0;
    if (!m_Base) return nullptr;
    uint32_t read = m_Read.load(std::memory_order_relaxed);
    uint32_t write = m_Write.load(std::memory_order_acquire);
    if (read == write) return nullptr;
    len = write > read ? write - read : m_Capacity - read;
    return m_Base + read;
}

bool SFifo::CommitRead(uint32_t n) {
    if (!m_Base) return false;
    uint32_t read = m_Read.load(std::memory_order_relaxed);
    uint32_t write = m_Write.load(std::memory_order_acquire);
    if (n > m_Capacity - read || n > Stored(read, write)) return false;
    read += n;
    if (read == m_Capacity) read = 0;
    // ReadData and Read start from m_Peek, so it must follow the released position; left behind,
    // it would make them hand out the same bytes again.
    m_Peek = read;
    m_Read.store(read, std::memory_order_release);
    return true;
}
