// Vorbis setup packets walked with libogg's bit reader, down to the residues.
#include "audio/vorbis_setup.h"

#include <ogg/ogg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct SBook {
    long dim = 0;
    long mapType = 0;
};

int ILog(uint64_t v)
{
    int bits = 0;
    while (v) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

// Largest v with v^dim <= entries (dim >= 1).
uint64_t QuantValues(uint64_t entries, long dim)
{
    uint64_t v = static_cast<uint64_t>(std::floor(std::pow(static_cast<double>(entries), 1.0 / dim)));
    auto fits = [entries, dim](uint64_t base) {
        uint64_t acc = 1;
        for (long i = 0; i < dim; ++i) {
            if (base != 0 && acc > entries / base) return false;
            acc *= base;
        }
        return acc <= entries;
    };
    while (v > 0 && !fits(v)) --v;
    while (fits(v + 1)) ++v;
    return v;
}

// The codeword lengths of a book. The decoder library builds its lookup tables only from lengths
// that fill the code tree exactly (one entry of length 1 aside); on any other book it abandons its
// setup half made, and vorbisfile decodes on with the books after it zeroed: a classification
// book of no dimensions is then a division by zero. A book of no used entries builds no tree.
class SCodeSpace {
public:
    bool Take(long length, uint64_t count)
    {
        if (length < 1 || length > 32) {
            m_Bad = true;
            return false;
        }
        m_Used += count;
        m_LastLength = length;
        // At most 2^24 entries of at most 2^31 each: no overflow.
        m_Taken += count << (32 - length);
        if (m_Taken > (uint64_t(1) << 32)) m_Bad = true;
        return !m_Bad;
    }
    bool Complete() const
    {
        if (m_Bad) return false;
        if (m_Used == 0) return true;
        if (m_Used == 1) return m_LastLength == 1;
        return m_Taken == (uint64_t(1) << 32);
    }

private:
    uint64_t m_Taken = 0;
    uint64_t m_Used = 0;
    long m_LastLength = 0;
    bool m_Bad = false;
};

// Bit reader that remembers running past the end of the packet.
class SBits {
public:
    SBits(const uint8_t* data, size_t size) : m_Total(static_cast<uint64_t>(size) * 8)
    {
        oggpack_readinit(&m_Buffer, const_cast<unsigned char*>(data), static_cast<long>(size));
    }
    long Read(int bits)
    {
        if (bits == 0) return 0;
        const long v = oggpack_read(&m_Buffer, bits);
        if (v < 0) m_Ended = true;
        return v;
    }
    bool Skip(uint64_t bits)
    {
        if (bits > m_Total - static_cast<uint64_t>(oggpack_bits(&m_Buffer))) {
            m_Ended = true;
            return false;
        }
        while (bits > 0) {
            const int step = bits > (1u << 20) ? (1 << 20) : static_cast<int>(bits);
            oggpack_adv(&m_Buffer, step);
            bits -= static_cast<uint64_t>(step);
        }
        return true;
    }
    bool Ended() const { return m_Ended; }

private:
    oggpack_buffer m_Buffer;
    uint64_t m_Total;
    bool m_Ended = false;
};

bool ReadBook(SBits& in, SBook& book)
{
    if (in.Read(24) != 0x564342) return false;
    book.dim = in.Read(16);
    const long entries = in.Read(24);
    if (in.Ended()) return false;
    // Each used entry of length n takes 2^(32 - n) of the 2^32 codewords of 32 bits.
    SCodeSpace space;
    if (in.Read(1) == 0) {
        const bool sparse = in.Read(1) == 1;
        for (long i = 0; i < entries && !in.Ended(); ++i)
            if (!sparse || in.Read(1) == 1) space.Take(in.Read(5) + 1, 1);
    } else {
        long length = in.Read(5) + 1;
        for (long at = 0; at < entries && !in.Ended(); ++length) {
            const long n = in.Read(ILog(static_cast<uint64_t>(entries - at)));
            if (n < 0 || n > entries - at) return false;
            if (n > 0 && !space.Take(length, static_cast<uint64_t>(n))) return false;
            at += n;
        }
    }
    if (in.Ended() || !space.Complete()) return false;
    book.mapType = in.Read(4);
    if (in.Ended() || book.mapType > 2) return false;
    if (book.mapType == 0) return true;
    // A vector lookup of no dimensions is what the decoder divides by.
    if (book.dim == 0) return false;
    in.Read(32);
    in.Read(32);
    const long bits = in.Read(4) + 1;
    in.Read(1);
    if (in.Ended()) return false;
    const uint64_t values = book.mapType == 1 ? QuantValues(static_cast<uint64_t>(entries), book.dim)
                                              : static_cast<uint64_t>(entries) * static_cast<uint64_t>(book.dim);
    return in.Skip(values * static_cast<uint64_t>(bits));
}

// A book the decoder reads vectors through.
bool VectorBook(const std::vector<SBook>& books, long index)
{
    return index >= 0 && static_cast<size_t>(index) < books.size() && books[index].dim > 0 &&
           books[index].mapType != 0;
}

bool ReadFloor(SBits& in, const std::vector<SBook>& books)
{
    const long type = in.Read(16);
    if (type == 0) {
        in.Read(8);
        in.Read(16);
        in.Read(16);
        in.Read(6);
        in.Read(8);
        const long count = in.Read(4) + 1;
        for (long i = 0; i < count; ++i)
            if (!VectorBook(books, in.Read(8))) return false;
        return !in.Ended();
    }
    if (type != 1) return false;
    const long partitions = in.Read(5);
    long classOf[32] = {};
    long maxClass = -1;
    for (long i = 0; i < partitions; ++i) {
        classOf[i] = in.Read(4);
        if (classOf[i] > maxClass) maxClass = classOf[i];
    }
    long dims[16] = {};
    for (long c = 0; c <= maxClass && !in.Ended(); ++c) {
        dims[c] = in.Read(3) + 1;
        const long sub = in.Read(2);
        if (sub > 0) in.Read(8);
        for (long j = 0; j < (1L << (sub < 0 ? 0 : sub)); ++j) in.Read(8);
    }
    in.Read(2);
    const int rangeBits = static_cast<int>(in.Read(4));
    if (in.Ended()) return false;
    for (long i = 0; i < partitions; ++i)
        for (long j = 0; j < dims[classOf[i]]; ++j) in.Read(rangeBits);
    return !in.Ended();
}

bool ReadResidue(SBits& in, const std::vector<SBook>& books)
{
    if (in.Read(16) > 2) return false;
    in.Read(24);
    in.Read(24);
    const long partitionSize = in.Read(24) + 1;
    const long classifications = in.Read(6) + 1;
    const long classBook = in.Read(8);
    if (in.Ended() || partitionSize <= 0) return false;
    // The classification book's dimension is the partitions per word the decoder divides by.
    if (static_cast<size_t>(classBook) >= books.size() || books[classBook].dim <= 0) return false;
    long cascade[64] = {};
    for (long i = 0; i < classifications; ++i) {
        long low = in.Read(3);
        if (in.Read(1) == 1) low |= in.Read(5) << 3;
        cascade[i] = low;
    }
    for (long i = 0; i < classifications && !in.Ended(); ++i)
        for (int stage = 0; stage < 8; ++stage)
            if ((cascade[i] >> stage) & 1)
                if (!VectorBook(books, in.Read(8))) return false;
    return !in.Ended();
}

}  // namespace

bool SVorbisSetupUsable(const uint8_t* packet, size_t size)
{
    if (packet == nullptr || size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
    SBits in(packet + 7, size - 7);
    std::vector<SBook> books(static_cast<size_t>(in.Read(8) + 1));
    for (SBook& book : books)
        if (!ReadBook(in, book)) return false;
    const long times = in.Read(6) + 1;
    for (long i = 0; i < times; ++i) in.Read(16);
    const long floors = in.Read(6) + 1;
    for (long i = 0; i < floors && !in.Ended(); ++i)
        if (!ReadFloor(in, books)) return false;
    const long residues = in.Read(6) + 1;
    for (long i = 0; i < residues && !in.Ended(); ++i)
        if (!ReadResidue(in, books)) return false;
    return !in.Ended();
}

namespace {

// The header packets of one logical stream, collected until its setup packet is checked.
struct SLogical {
    ogg_stream_state state;
    int packets = 0;
    bool open = true;
};

// Walks the pages from the offset on (libogg skips what is no page) and checks the setup packet
// of every Vorbis stream that begins there.
bool SetupsFrom(SFile* file, uint32_t offset)
{
    if (file->Seek(static_cast<int32_t>(offset), nullptr, SEEK_SET) == SFile::kInvalid) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::map<int, SLogical> streams;
    bool usable = true;
    bool more = true;
    while (usable && more) {
        char* buffer = ogg_sync_buffer(&sync, 64 * 1024);
        uint32_t got = 0;
        if (buffer == nullptr || !file->Read(buffer, 64 * 1024, &got)) got = 0;
        more = got > 0;
        ogg_sync_wrote(&sync, static_cast<long>(got));
        ogg_page page;
        while (usable && ogg_sync_pageout(&sync, &page) == 1) {
            const int serial = ogg_page_serialno(&page);
            auto it = streams.find(serial);
            if (ogg_page_bos(&page)) {
                if (it != streams.end()) {
                    if (it->second.open) ogg_stream_clear(&it->second.state);
                    streams.erase(it);
                }
                it = streams.emplace(serial, SLogical()).first;
                ogg_stream_init(&it->second.state, serial);
            }
            if (it == streams.end() || !it->second.open) continue;
            SLogical& s = it->second;
            ogg_stream_pagein(&s.state, &page);
            ogg_packet packet;
            while (s.open && ogg_stream_packetout(&s.state, &packet) == 1) {
                const bool vorbis = packet.bytes >= 7 && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
                if (++s.packets == 1 && !vorbis) {
                    s.open = false;  // another codec: the decoder never reads it
                } else if (s.packets == 3) {
                    usable = SVorbisSetupUsable(packet.packet, static_cast<size_t>(packet.bytes));
                    s.open = false;
                }
                if (!s.open) ogg_stream_clear(&s.state);
            }
        }
    }
    for (auto& entry : streams)
        if (entry.second.open) ogg_stream_clear(&entry.second.state);
    ogg_sync_clear(&sync);
    return usable;
}

// Offsets of every capture pattern that heads a beginning-of-stream page (stream structure
// version 0, the first-page flag set), up to limit + 1 of them.
std::vector<uint32_t> BeginningsOfStreams(SFile* file, size_t limit)
{
    std::vector<uint32_t> found;
    if (file->Seek(0, nullptr, SEEK_SET) == SFile::kInvalid) return found;
    std::vector<uint8_t> chunk(64 * 1024 + 5);
    size_t kept = 0;     // bytes carried over from the previous read
    uint32_t base = 0;   // file offset of chunk[0]
    for (;;) {
        uint32_t got = 0;
        if (!file->Read(chunk.data() + kept, 64 * 1024, &got) || got == 0) break;
        const size_t have = kept + got;
        size_t i = 0;
        for (; i + 6 <= have; ++i)
            if (chunk[i] == 'O' && chunk[i + 1] == 'g' && chunk[i + 2] == 'g' && chunk[i + 3] == 'S' && chunk[i + 4] == 0 &&
                (chunk[i + 5] & 2) != 0) {
                found.push_back(base + static_cast<uint32_t>(i));
                if (found.size() > limit) return found;
            }
        std::memmove(chunk.data(), chunk.data() + i, have - i);
        kept = have - i;
        base += static_cast<uint32_t>(i);
    }
    return found;
}

// A sound with more streams beginning in it than this is refused: each is walked on its own.
constexpr size_t kMaxBeginnings = 64;

}  // namespace

bool SOggSetupsUsable(SFile* file)
{
    if (file == nullptr) return false;
    // vorbisfile finds the links of a seekable stream by bisection, scanning for the capture
    // pattern from wherever it lands: a first page hidden in the body of another page begins a
    // link of its own, which a seek can decode, though a walk from the start never meets its
    // setup. Every first page is walked from.
    bool usable = SetupsFrom(file, 0);
    if (usable) {
        const std::vector<uint32_t> starts = BeginningsOfStreams(file, kMaxBeginnings);
        usable = starts.size() <= kMaxBeginnings;
        for (size_t i = 0; usable && i < starts.size(); ++i)
            if (starts[i] != 0) usable = SetupsFrom(file, starts[i]);
    }
    return file->Seek(0, nullptr, SEEK_SET) != SFile::kInvalid && usable;
}
