// Zip pak reader: central directory index and entry streams (stored and raw deflate).
#include "file/zip_pak.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/crc32.h"
#include "file/io_util.h"
#include "system/filesys.h"
#include "system/byte_order.h"

namespace {

// Opening a pak finds the end record near the file's tail, loads the central directory it points
// to, and turns it into a block of compact headers plus a map keyed by name CRC. Opening an entry
// looks up its header, checks the local header and sizes, and leaves a descriptor at the entry's
// first data byte. Read copies or inflates forward from there, counting down the output and input
// still left. Seek and Rewind keep those counters, the descriptor position and the inflate state
// in step, because the next Read relies on all three.
const unsigned int kEocdSize = 22;
const unsigned int kCentralHeaderSize = 46;
const unsigned int kLocalHeaderSize = 30;
const long long kEocdWindow = 2048;
// Half a window, so a record cut by one window's start lies whole in the next. In a 5000-byte file
// the first window covers 2952 to 5000 and the second 1928 to 3976.
const long long kEocdStep = 1024;
// The comment after the end record has a 16-bit length, so the record can start up to 65535 + 22
// bytes before the end of the file. The last window starts 67584 bytes back and covers that.
const long long kEocdReach = 65536;
// Deflate produces at most 258 bytes from 2 bits.
const unsigned long long kMaxDeflateRatio = 1032;


void SetErr(int* err, int code)
{
    if (err)
        *err = code;
}

int OpenReadOnly(const char* name) { return SOpenFile(name, 0); }

// Finds the end of central directory record: the occurrence nearest the end of the file,
// scanning backwards in overlapping windows. Returns its file offset, or -1.
long long FindEndRecord(int fd, long long fileSize, unsigned char* record, int* err)
{
    unsigned char window[kEocdWindow];
    for (long long back = 0; back <= kEocdReach; back += kEocdStep) {
        const long long end = fileSize - back;
        if (end <= 0)
            break;
        const long long start = std::max<long long>(0, end - kEocdWindow);
        const unsigned int len = static_cast<unsigned int>(end - start);
        if (SSeekFile(fd, start, 0) != start) {
            SetErr(err, SZIP_SEEK_FAILED);
            return -1;
        }
        if (!znvfile::ReadAll(fd, window, len)) {
            SetErr(err, SZIP_READ_FAILED);
            return -1;
        }
        // A candidate needs 20 bytes up to the window's end; 20 or 21 bytes means no comment length.
        for (long long i = static_cast<long long>(len) - 20; i >= 0; --i) {
            const unsigned char* p = window + i;
            if (p[0] == 0x50 && p[1] == 0x4B && p[2] == 0x05 && p[3] == 0x06) {
                const long long avail = static_cast<long long>(len) - i;
                memset(record, 0, kEocdSize);
                memcpy(record, p, static_cast<size_t>(std::min<long long>(avail, kEocdSize)));
                return start + i;
            }
        }
        if (start == 0)
            break;
    }
    SetErr(err, SZIP_DIR_END_MISSING);
    return -1;
}

}  // namespace

// Builds an archive's header block and index from its central directory.
class SZipArchiveBuilder {
public:
    static bool Build(SZipArchive* a, int* err)
    {
        const long long fileSize = SGetFileSize(a->m_Fd);
        if (fileSize < 0) {
            SetErr(err, SZIP_CANNOT_SIZE);
            return false;
        }
        if (fileSize < kEocdSize) {
            SetErr(err, SZIP_TOO_SHORT);
            return false;
        }
        a->m_FileSize = fileSize;
        unsigned char eocd[kEocdSize];
        const long long eocdPos = FindEndRecord(a->m_Fd, fileSize, eocd, err);
        if (eocdPos < 0)
            return false;
        const unsigned int count = SLoadLe16(eocd + 8);
        const uint32_t cdSize = SLoadLe32(eocd + 12);
        const uint32_t cdOffset = SLoadLe32(eocd + 16);
        // The directory must lie inside the file, before its end record.
        if (static_cast<long long>(cdOffset) + cdSize > eocdPos) {
            SetErr(err, SZIP_DIR_SIZE);
            return false;
        }

        std::vector<unsigned char> cd;
        try {
            cd.resize(cdSize);
            a->m_BlockSize = cdSize;
            // Rounds up to whole words and adds a spare one: 50 directory bytes give 14 words.
            // Compact headers fit because each takes less room than its source: a 4-byte name
            // needs 24 + 4 + 1 bytes, aligned to 32, against 50 in the directory.
            a->m_Block.reset(new uint32_t[(cdSize + 3) / 4 + 1]);
        } catch (const std::bad_alloc&) {
            SetErr(err, SZIP_OUTOFMEM);
            return false;
        }
        if (cdSize > 0) {
            if (SSeekFile(a->m_Fd, cdOffset, 0) != static_cast<long long>(cdOffset)) {
                SetErr(err, SZIP_SEEK_FAILED);
                return false;
            }
            if (!znvfile::ReadAll(a->m_Fd, cd.data(), cdSize)) {
                SetErr(err, SZIP_READ_FAILED);
                return false;
            }
        }

        unsigned char* block = reinterpret_cast<unsigned char*>(a->m_Block.get());
        size_t blockPos = 0;
        size_t pos = 0;
        zzip_dir_hdr* prev = nullptr;
        std::vector<zzip_dir_hdr*> headers;
        for (unsigned int i = 0; i < count; ++i) {
            // Every field and the whole name must lie inside the directory; a header that does not
            // (a forged name length, a short directory) ends the table with the headers made so far.
            if (pos + kCentralHeaderSize > cdSize)
                break;
            const unsigned char* h = cd.data() + pos;
            const uint16_t namlen = SLoadLe16(h + 28);
            // The step to the next header also skips the extra field and comment, which are not
            // kept. They may run past the directory: this entry still counts, and the size check
            // at the top of the next round ends the loop.
            const size_t total = kCentralHeaderSize + namlen + SLoadLe16(h + 30) + SLoadLe16(h + 32);
            if (pos + kCentralHeaderSize + namlen > cdSize)
                break;
            const size_t need = sizeof(zzip_dir_hdr) + namlen + 1;
            if (blockPos + need > a->m_BlockSize + 4)
                break;
            zzip_dir_hdr* hdr = reinterpret_cast<zzip_dir_hdr*>(block + blockPos);
            hdr->usize = SLoadLe32(h + 24);
            hdr->csize = SLoadLe32(h + 20);
            hdr->crc32 = SLoadLe32(h + 16);
            hdr->off = SLoadLe32(h + 42);
            hdr->next = 0;
            hdr->namlen = namlen;
            hdr->method = h[10];
            char* name = reinterpret_cast<char*>(hdr + 1);
            memcpy(name, h + kCentralHeaderSize, namlen);
            name[namlen] = 0;
            const size_t aligned = (need + 3) & ~static_cast<size_t>(3);
            // The link is the previous header's aligned size in bytes, so it can be set only once
            // the next header exists; the last one keeps 0.
            if (prev)
                prev->next = static_cast<uint32_t>(reinterpret_cast<unsigned char*>(hdr) -
                                                   reinterpret_cast<unsigned char*>(prev));
            prev = hdr;
            headers.push_back(hdr);
            blockPos += aligned;
            pos += total;
        }

        // Index by the CRC-32 of the normalised name; a later header replaces an earlier one.
        std::vector<char> scratch;
        for (zzip_dir_hdr* hdr : headers) {
            // Normalising rewrites the text in place, so it works on a copy and the header keeps
            // the name as stored. The length is measured again afterwards, so the key covers the
            // normalised text up to its NUL.
            scratch.assign(hdr->Name(), hdr->Name() + hdr->namlen + 1);
            SNormalizePakPath(scratch.data(), false);
            const uint32_t key = SToCrc32(scratch.data(), static_cast<int>(strlen(scratch.data())));
            a->m_Index[key] = hdr;
        }
        return true;
    }
};

SZipArchive::~SZipArchive()
{
    if (m_Fd >= 0)
        SCloseFile(m_Fd);
}

SZipArchive* SZipArchive::Open(const char* fileName, int* err)
{
    SetErr(err, SZIP_OK);
    if (fileName == nullptr) {
        SetErr(err, SZIP_CANNOT_OPEN);
        return nullptr;
    }
    int fd = OpenReadOnly(fileName);
    if (fd < 0) {
        const size_t len = strlen(fileName);
        if (len + 4 < 1024) {
            std::string alt = std::string(fileName) + ".zip";
            fd = OpenReadOnly(alt.c_str());
            if (fd < 0) {
                alt = std::string(fileName) + ".ZIP";
                fd = OpenReadOnly(alt.c_str());
            }
        }
    }
    if (fd < 0) {
        SetErr(err, SZIP_CANNOT_OPEN);
        return nullptr;
    }
    SZipArchive* a = new (std::nothrow) SZipArchive();
    if (a == nullptr) {
        SCloseFile(fd);
        SetErr(err, SZIP_OUTOFMEM);
        return nullptr;
    }
    // From here the archive owns the descriptor, and deleting it on a failed build also closes the
    // file. Before this point the descriptor has to be closed by hand.
    a->m_Fd = fd;
    if (!SZipArchiveBuilder::Build(a, err)) {
        delete a;
        return nullptr;
    }
    a->m_FileName.assign(fileName, strnlen(fileName, 255));
    return a;
}

void SZipArchive::Close(SZipArchive* archive) { delete archive; }

const zzip_dir_hdr* SZipArchive::FindEntry(const char* normalisedPath) const
{
    if (normalisedPath == nullptr || m_Fd < 0)
        return nullptr;
    // Must hash exactly as the builder did. The key alone decides the match; the stored name is
    // not compared.
    const uint32_t key = SToCrc32(normalisedPath, static_cast<int>(strlen(normalisedPath)));
    auto it = m_Index.find(key);
    return it == m_Index.end() ? nullptr : it->second;
}

bool SZipArchive::HasEntry(const char* normalisedPath) const
{
    return FindEntry(normalisedPath) != nullptr;
}

// ---------------------------------------------------------------------------------------------

struct SZipEntryFile::Inflater {
    z_stream zs;
    // True between a successful inflateInit2 and its inflateEnd, so EndInflate can be called at
    // any time, repeatedly too.
    bool live = false;
};

SZipEntryFile::~SZipEntryFile()
{
    // Freeing the Inflater would not release the memory zlib allocated behind z_stream, so the
    // stream is ended first.
    EndInflate();
    if (m_Fd >= 0)
        SCloseFile(m_Fd);
}

bool SZipEntryFile::StartInflate()
{
    if (!m_Inflate)
        m_Inflate.reset(new (std::nothrow) Inflater());
    if (!m_Inflate)
        return false;
    // Clearing the stream selects zlib's default allocators and drops unread input, so the next
    // Read fetches from the descriptor. The caller must have placed that at m_DataOffset and set
    // m_CSize. An earlier stream must be ended first, or its state pointer would be lost here.
    memset(&m_Inflate->zs, 0, sizeof(m_Inflate->zs));
    if (inflateInit2(&m_Inflate->zs, -MAX_WBITS) != Z_OK)
        return false;
    m_Inflate->live = true;
    m_CRemaining = m_CSize;
    return true;
}

void SZipEntryFile::EndInflate()
{
    if (m_Inflate && m_Inflate->live) {
        inflateEnd(&m_Inflate->zs);
        m_Inflate->live = false;
    }
}

SZipEntryFile* SZipArchive::OpenEntry(const char* normalisedPath, int* err) const
{
    SetErr(err, SZIP_OK);
    if (m_Fd < 0) {
        SetErr(err, SZIP_CANNOT_OPEN);
        return nullptr;
    }
    const zzip_dir_hdr* hdr = FindEntry(normalisedPath);
    if (hdr == nullptr) {
        SetErr(err, SZIP_NO_ENTRY);
        return nullptr;
    }
    if (hdr->method != 0 && hdr->method != 8) {
        SetErr(err, SZIP_UNSUPPORTED_COMPRESSION);
        return nullptr;
    }
    // Every early return below destroys the entry, and its destructor closes whatever was opened
    // so far.
    std::unique_ptr<SZipEntryFile> e(new (std::nothrow) SZipEntryFile());
    if (!e) {
        SetErr(err, SZIP_OUTOFMEM);
        return nullptr;
    }
    e->m_Archive = this;
    e->m_Fd = OpenReadOnly(m_FileName.c_str());
    if (e->m_Fd < 0) {
        SetErr(err, SZIP_CANNOT_OPEN);
        return nullptr;
    }
    e->m_Input.reset(new (std::nothrow) unsigned char[SZipEntryFile::kInputSize]);
    if (!e->m_Input) {
        SetErr(err, SZIP_OUTOFMEM);
        return nullptr;
    }
    e->m_HeaderOffset = hdr->off;
    if (SSeekFile(e->m_Fd, hdr->off, 0) != static_cast<long long>(hdr->off)) {
        SetErr(err, SZIP_SEEK_FAILED);
        return nullptr;
    }
    unsigned char local[kLocalHeaderSize];
    if (!znvfile::ReadAll(e->m_Fd, local, sizeof(local))) {
        SetErr(err, SZIP_READ_FAILED);
        return nullptr;
    }
    if (local[0] != 0x50 || local[1] != 0x4B || local[2] != 0x03 || local[3] != 0x04) {
        SetErr(err, SZIP_CORRUPTED);
        return nullptr;
    }
    // The name and extra lengths come from the local header because they can differ from the
    // directory's. With the header at 1000, an 8-byte name and 12 extra bytes, the data starts at
    // 1000 + 30 + 20 = 1050.
    const long long skip = static_cast<long long>(SLoadLe16(local + 26)) + SLoadLe16(local + 28);
    e->m_DataOffset = static_cast<long long>(hdr->off) + kLocalHeaderSize + skip;
    // Readers size their buffers by the uncompressed size: believe it only as far as the data in
    // the pak can produce it.
    const bool fits = e->m_DataOffset + static_cast<long long>(hdr->csize) <= m_FileSize &&
                      (hdr->method == 0 ? hdr->usize == hdr->csize
                                        : hdr->usize <= static_cast<unsigned long long>(hdr->csize) * kMaxDeflateRatio);
    // Stored sizes must be equal. A deflated entry of 10 compressed bytes may claim at most 10320,
    // since 258 bytes from 2 bits is 1032 bytes per input byte.
    if (!fits) {
        SetErr(err, SZIP_CORRUPTED);
        return nullptr;
    }
    if (SSeekFile(e->m_Fd, e->m_DataOffset, 0) != e->m_DataOffset) {
        SetErr(err, SZIP_SEEK_FAILED);
        return nullptr;
    }
    e->m_Method = hdr->method;
    e->m_USize = hdr->usize;
    e->m_CSize = hdr->csize;
    e->m_Crc = hdr->crc32;
    e->m_Remaining = hdr->usize;
    if (e->m_Method == 8 && !e->StartInflate()) {
        SetErr(err, SZIP_OUTOFMEM);
        return nullptr;
    }
    return e.release();
}

void SZipEntryFile::Close(SZipEntryFile* entry) { delete entry; }

int SZipEntryFile::Read(void* buffer, unsigned int length)
{
    if (m_Remaining == 0 || length == 0)
        return 0;
    if (buffer == nullptr)
        return -1;
    // Results are ints: keep one call's output below 2 GiB.
    const unsigned long long cap = std::min<unsigned long long>(length, 0x40000000u);
    const unsigned int want = static_cast<unsigned int>(std::min<unsigned long long>(cap, m_Remaining));
    if (m_Method == 0) {
        const long long got = znvfile::ReadSome(m_Fd, buffer, want);
        if (got <= 0)  // a premature end of the pak is an error too
            return -1;
        m_Remaining -= static_cast<unsigned long long>(got);
        return static_cast<int>(got);
    }
    if (!m_Inflate || !m_Inflate->live)
        return -1;
    z_stream& zs = m_Inflate->zs;
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = want;
    do {
        // Refills only once zlib has used up the buffer, and never reads beyond this entry's
        // compressed bytes.
        if (m_CRemaining > 0 && zs.avail_in == 0) {
            const unsigned int piece = static_cast<unsigned int>(std::min<unsigned long long>(m_CRemaining, kInputSize));
            const long long got = znvfile::ReadSome(m_Fd, m_Input.get(), piece);
            if (got <= 0)
                return -1;
            m_CRemaining -= static_cast<unsigned long long>(got);
            zs.next_in = m_Input.get();
            zs.avail_in = static_cast<uInt>(got);
        }
        const uInt before = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // The stream's own end wins over the directory's size: later calls return 0 even if
            // fewer bytes came out.
            m_Remaining = 0;
            break;
        }
        // This includes Z_BUF_ERROR, which zlib returns when it can make no progress, so a stream
        // cut short fails here instead of looping forever.
        if (rc != Z_OK)
            return -1;
        // Subtracts what this round produced: if 100 bytes were wanted and 40 are still free, 60
        // are counted and the loop goes on.
        m_Remaining -= std::min<unsigned long long>(m_Remaining, before - zs.avail_out);
    } while (m_Remaining > 0 && zs.avail_out > 0);
    return static_cast<int>(want - zs.avail_out);
}

int SZipEntryFile::Rewind()
{
    // The descriptor moves first, since a restarted inflate reads its input from wherever it
    // stands.
    if (SSeekFile(m_Fd, m_DataOffset, 0) != m_DataOffset)
        return -1;
    m_Remaining = m_USize;
    if (m_Method == 8) {
        EndInflate();
        if (!StartInflate())
            return -1;
    }
    return 0;
}

long long SZipEntryFile::Seek(long long offset, int whence)
{
    // The target becomes a distance d from the current position. With size 1000, position 300,
    // whence 2 and offset -100, d is -100 + 1000 - 300 = 600, which leads to 900.
    long long current = Tell();
    long long d;
    switch (whence) {
    case 0: d = offset - current; break;
    case 1: d = offset; break;
    case 2: d = offset + static_cast<long long>(m_USize) - current; break;
    default: return -1;
    }
    if (d == 0)
        return current;
    // Adding the position turns d into a distance from the start: going from 300 to 100, d changes
    // from -200 to 100 and current becomes 0.
    if (d < 0) {
        // Deflate streams cannot go back: restart and decompress up to the target again.
        d += current;
        if (d < 0)
            return -1;
        if (Rewind() != 0)
            return -1;
        current = 0;
    }
    if (current + d > static_cast<long long>(m_USize))
        return -1;
    if (m_Method == 0) {
        const long long pos = SSeekFile(m_Fd, m_DataOffset + current + d, 0);
        if (pos < 0)
            return -1;
        // Derived from the position actually reached, so Tell agrees with it: size 1000, data at
        // 1050 and pos 1950 leave 100 bytes.
        m_Remaining = static_cast<unsigned long long>(static_cast<long long>(m_USize) + m_DataOffset - pos);
        return pos - m_DataOffset;
    }
    std::unique_ptr<char[]> discard(new (std::nothrow) char[kInputSize]);
    if (!discard)
        return -1;
    // Moves a deflated entry forward by inflating into a throwaway buffer; 70000 bytes take pieces
    // of 32768, 32768 and 4464. A result of 0 counts as failure, because d would never shrink. On
    // failure the position stays where the last good read left it.
    while (d > 0) {
        const int got = Read(discard.get(), static_cast<unsigned int>(std::min<long long>(d, kInputSize)));
        if (got <= 0)
            return -1;
        d -= got;
    }
    return Tell();
}
