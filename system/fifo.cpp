// Single-writer single-reader byte ring with length-prefixed records.
#include "system/fifo.h"

#include <stdlib.h>
#include <string.h>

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
    m_Capacity = size - maxRecord - 4;
    m_MaxRecord = maxRecord;
    m_Scratch = m_Base + m_Capacity + 4;
    return true;
}

uint32_t SFifo::Stored(uint32_t read, uint32_t write) const {
    return write >= read ? write - read : write + m_Capacity - read;
}

uint32_t SFifo::GetDataSize() const {
    if (!m_Base) return 0;
    return Stored(m_Read.load(std::memory_order_acquire), m_Write.load(std::memory_order_acquire));
}

bool SFifo::CanWrite(uint32_t len) const {
    if (!m_Base || len > m_MaxRecord) return false;
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t read = m_Read.load(std::memory_order_acquire);
    return len <= m_Capacity - 1 - Stored(read, write);
}

bool SFifo::WriteData(const void* data, uint32_t len) {
    if (!data || len == 0 || !CanWrite(len)) return false;
    uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t toEnd = m_Capacity - write;
    const char* src = static_cast<const char*>(data);
    if (len < toEnd) {
        memcpy(m_Base + write, src, len);
        write += len;
    } else {
        memcpy(m_Base + write, src, toEnd);
        memcpy(m_Base, src + toEnd, len - toEnd);
        write = len - toEnd;
    }
    m_Write.store(write, std::memory_order_release);
    return true;
}

bool SFifo::Write(const void* data, uint32_t len) {
    // The payload must be readable later: a prefix plus payload within one largest block.
    if (!m_Base || len > m_MaxRecord || m_MaxRecord - len < 4 || !CanWrite(len + 4)) return false;
    if (len > 0 && !data) return false;
    uint32_t prefix = len;  // little-endian on every target
    WriteData(&prefix, 4);
    if (len > 0) WriteData(data, len);
    return true;
}

char* SFifo::ReadData(uint32_t len) {
    if (!m_Base) return nullptr;
    // Release the block handed out last.
    m_Read.store(m_Peek, std::memory_order_release);
    if (len == 0 || len > m_MaxRecord) return nullptr;
    uint32_t write = m_Write.load(std::memory_order_acquire);
    uint32_t peek = m_Peek;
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

char* SFifo::Read(uint32_t& len) {
    len = 0;
    if (m_Pending == 0) {
        const char* prefix = ReadData(4);
        if (prefix) memcpy(&m_Pending, prefix, 4);
    }
    if (m_Pending == 0) return nullptr;
    char* payload = ReadData(m_Pending);
    if (!payload) return nullptr;
    len = m_Pending;
    m_Pending = 0;
    return payload;
}

bool SFifo::Reset() {
    if (!m_Base) return false;
    m_Read.store(0, std::memory_order_relaxed);
    m_Write.store(0, std::memory_order_relaxed);
    m_Peek = 0;
    m_Pending = 0;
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
    m_Peek = read;
    m_Read.store(read, std::memory_order_release);
    return true;
}
