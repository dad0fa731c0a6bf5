// Bounded reading of server records: every field is checked against the record's end first.
#pragma once

#include <cstdint>
#include <cstring>

// Reads little-endian fields from a record. A read past the end fails, reads nothing more and
// leaves the output zero; the caller checks Ok() (or each result) before using what it read.
class SRecordReader {
public:
    SRecordReader(const uint8_t* data, uint32_t length) : m_pData(data), m_Length(data ? length : 0) {}

    bool Ok() const { return m_Ok; }
    uint32_t GetPos() const { return m_Pos; }
    uint32_t GetRemain() const { return m_Ok ? m_Length - m_Pos : 0; }
    const uint8_t* GetCursor() const { return m_pData + m_Pos; }

    bool Skip(uint32_t n) { return Take(n) != nullptr; }
    bool ReadU8(uint8_t& v) { return ReadLE(v); }
    bool ReadU16(uint16_t& v) { return ReadLE(v); }
    bool ReadU32(uint32_t& v) { return ReadLE(v); }
    bool ReadI32(int32_t& v)
    {
        uint32_t u = 0;
        const bool ok = ReadLE(u);
        v = static_cast<int32_t>(u);
        return ok;
    }
    // n bytes in place; null when fewer remain.
    const uint8_t* ReadBytes(uint32_t n) { return Take(n); }

private:
    const uint8_t* Take(uint32_t n)
    {
        if (!m_Ok || n > m_Length - m_Pos) {
            m_Ok = false;
            return nullptr;
        }
        const uint8_t* p = m_pData + m_Pos;
        m_Pos += n;
        return p;
    }
    template <class T>
    bool ReadLE(T& v)
    {
        v = 0;
        const uint8_t* p = Take(sizeof(T));
        if (!p)
            return false;
        uint64_t acc = 0;
        for (unsigned i = 0; i < sizeof(T); ++i)
            acc |= static_cast<uint64_t>(p[i]) << (8 * i);
        v = static_cast<T>(acc);
        return true;
    }

    const uint8_t* m_pData;
    uint32_t m_Length;
    uint32_t m_Pos = 0;
    bool m_Ok = true;
};
