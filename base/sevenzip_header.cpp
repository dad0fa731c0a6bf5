// 7z headers walked with every count checked against the bytes left.
#include "base/sevenzip_header.h"

#include <algorithm>
#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks that a 7z header can be walked to its end without leaving its buffer, and keeps only what
// is needed to unpack a packed header. S7zHeadersBounded loads the header named by the archive's
// first 32 bytes and starts a SHeaderReader on it. A plain header goes to ReadHeader; an encoded
// one goes to ReadStreams, whose single folder Unpack expands into a new buffer for the next
// round. The readers share one forward cursor, so each must consume its section exactly, and a
// failure anywhere ends the walk.
enum : uint8_t {
    kEnd = 0x00, kHeader = 0x01, kArchiveProperties = 0x02, kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06, kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08, kSize = 0x09, kCRC = 0x0A, kFolder = 0x0B, kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D, kEncodedHeader = 0x17,
};

// Most coder streams in one folder: 7-Zip's own coders have at most four.
constexpr uint64_t kMaxCoderStreams = 32;

// Method and properties are kept for the first coder only, which is enough because Unpack refuses
// a folder with more than one.
struct SFolder {
    uint64_t outStreams = 0;
    uint64_t packedStreams = 0;
    std::vector<uint8_t> method;
    std::vector<uint8_t> props;
    uint64_t coders = 0;
};

struct SStreams {
    uint64_t packPos = 0;
    std::vector<uint64_t> packSizes;
    std::vector<SFolder> folders;
    std::vector<uint64_t> unpackSizes;  // every out stream of every folder
    std::vector<bool> folderCrc;
};

// A cursor over borrowed bytes: the buffer must outlive the reader and must not be resized
// meanwhile. m_p never passes m_End. A failed read may already have moved the cursor, so callers
// give up rather than retry.
class SHeaderReader {
public:
    SHeaderReader(const uint8_t* data, size_t size) : m_p(data), m_End(data + size) {}

    uint64_t Left() const { return static_cast<uint64_t>(m_End - m_p); }
    bool Byte(uint8_t& b)
    {
        if (m_p == m_End) return false;
        b = *m_p++;
        return true;
    }
    bool Skip(uint64_t n)
    {
        // Compared with the distance left, not by adding first: n can be nearly 2^64 and m_p + n
        // would overflow.
        if (n > Left()) return false;
        m_p += n;
        return true;
    }
    const uint8_t* Here() const { return m_p; }
    // The 7z variable-length number.
    bool Number(uint64_t& v)
    {
        uint8_t first = 0;
        if (!Byte(first)) return false;
        uint8_t mask = 0x80;
        v = 0;
        // Each leading one bit of the first byte announces a further byte, low-order bytes first;
        // the bits below the first zero bit become the top part. Example: 0x81 0x02 stores 0x02,
        // then finds mask 0x40 clear and adds (0x81 & 0x3F) << 8, giving 0x102 = 258. A first byte
        // of 0xFF is followed by eight full bytes.
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                v |= static_cast<uint64_t>(first & (mask - 1)) << (8 * i);
                return true;
            }
            uint8_t b = 0;
            if (!Byte(b)) return false;
            v |= static_cast<uint64_t>(b) << (8 * i);
            mask >>= 1;
        }
        return true;
    }
    // A count of items that each take at least one byte of what is left.
    bool Count(uint64_t& n) { return Number(n) && n <= Left(); }
    // n digests, each present or not; defined (when given) gets the presence of each.
    bool Digests(uint64_t n, std::vector<bool>* defined = nullptr)
    {
        uint8_t all = 0;
        // A nonzero first byte means every digest is present and no bit map follows. Only the bit
        // map form limits n here, so callers pass an n already checked against the bytes left; the
        // vector below is sized by it.
        if (!Byte(all) || (all == 0 && n > Left() * 8)) return false;
        std::vector<bool> present(n, true);
        if (all == 0) {
            const uint8_t* bits = m_p;
            if (!Skip((n + 7) / 8)) return false;
            // The map runs from the high bit down: item 0 is bit 0x80 of the first byte, item 9 is
            // bit 0x40 of the second.
            for (uint64_t i = 0; i < n; ++i) present[i] = ((bits[i / 8] >> (7 - i % 8)) & 1) != 0;
        }
        uint64_t count = 0;
        for (bool p : present) count += p ? 1 : 0;
        if (defined) defined->swap(present);
        return count <= Left() / 4 && Skip(count * 4);
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_End;
};

bool ReadFolder(SHeaderReader& in, SFolder& f)
{
    uint64_t coders = 0;
    if (!in.Count(coders) || coders == 0 || coders > kMaxCoderStreams) return false;
    f.coders = coders;
    uint64_t inStreams = 0;
    for (uint64_t i = 0; i < coders; ++i) {
        uint8_t flags = 0;
        // The low four bits give the length of the method id, 0x10 says that stream counts follow
        // and 0x20 that properties follow. Without 0x10 the coder has one stream each way.
        if (!in.Byte(flags) || (flags & 0x80)) return false;
        const uint8_t* id = in.Here();
        if (!in.Skip(flags & 0x0F)) return false;
        uint64_t numIn = 1, numOut = 1;
        if ((flags & 0x10) && (!in.Number(numIn) || !in.Number(numOut))) return false;
        // Limiting each coder before adding keeps the sums at 32 * 32 = 1024 or less, so they
        // cannot wrap before the check on the totals.
        if (numIn > kMaxCoderStreams || numOut > kMaxCoderStreams) return false;
        inStreams += numIn;
        f.outStreams += numOut;
        uint64_t propSize = 0;
        if ((flags & 0x20) && !in.Count(propSize)) return false;
        const uint8_t* props = in.Here();
        if (!in.Skip(propSize)) return false;
        if (i == 0) {
            f.method.assign(id, id + (flags & 0x0F));
            f.props.assign(props, props + propSize);
        }
    }
    if (f.outStreams == 0 || inStreams > kMaxCoderStreams || f.outStreams > kMaxCoderStreams) return false;
    // All out streams but one feed another coder, and each such link is stored as two numbers.
    // Example: 7 in and 4 out streams give 3 pairs (6 numbers) and leave 7 - 3 = 4 packed streams.
    // outStreams is at least 1 here, so the subtraction cannot wrap.
    const uint64_t bindPairs = f.outStreams - 1;
    for (uint64_t i = 0; i < 2 * bindPairs; ++i) {
        uint64_t index = 0;
        if (!in.Number(index)) return false;
    }
    if (inStreams < bindPairs) return false;
    f.packedStreams = inStreams - bindPairs;
    // A single packed stream has no index stored; reading one would take the next section's bytes.
    if (f.packedStreams > 1)
        for (uint64_t i = 0; i < f.packedStreams; ++i) {
            uint64_t index = 0;
            if (!in.Number(index)) return false;
        }
    return true;
}

// The sections are optional but their order is fixed. id holds the type byte read ahead: a section
// that is present ends by reading the next one, an absent one leaves it for the following test.
// Success means the closing kEnd has been consumed.
bool ReadStreams(SHeaderReader& in, SStreams& s)
{
    uint8_t id = 0;
    if (!in.Byte(id)) return false;
    if (id == kPackInfo) {
        uint64_t n = 0;
        // Count ties n to the remaining bytes before packSizes is resized by it.
        if (!in.Number(s.packPos) || !in.Count(n)) return false;
        for (;;) {
            if (!in.Byte(id)) return false;
            if (id == kEnd) break;
            if (id == kSize) {
                s.packSizes.resize(n);
                for (uint64_t& size : s.packSizes)
                    if (!in.Number(size)) return false;
            } else if (id == kCRC) {
                // Digests are stepped over to keep the cursor in place; no checksum is compared.
                if (!in.Digests(n)) return false;
            } else {
                return false;
            }
        }
        if (!in.Byte(id)) return false;
    }
    if (id == kUnpackInfo) {
        uint8_t external = 0;
        uint64_t n = 0;
        if (!in.Byte(id) || id != kFolder || !in.Count(n) || !in.Byte(external) || external != 0) return false;
        s.folders.resize(n);
        uint64_t outs = 0;
        for (SFolder& f : s.folders) {
            if (!ReadFolder(in, f)) return false;
            outs += f.outStreams;
        }
        // Each size takes at least one byte, so this limits the resize below.
        if (!in.Byte(id) || id != kCodersUnpackSize || outs > in.Left()) return false;
        s.unpackSizes.resize(outs);
        for (uint64_t& size : s.unpackSizes)
            if (!in.Number(size)) return false;
        for (;;) {
            if (!in.Byte(id)) return false;
            if (id == kEnd) break;
            if (id != kCRC || !in.Digests(n, &s.folderCrc)) return false;
        }
        if (!in.Byte(id)) return false;
    }
    if (id == kSubStreamsInfo) {
        // A folder holds one stream unless kNumUnpackStream says otherwise.
        std::vector<uint64_t> perFolder(s.folders.size(), 1);
        if (!in.Byte(id)) return false;
        if (id == kNumUnpackStream) {
            // A folder of count streams stores only count - 1 sizes, hence the allowance of one
            // above the bytes left.
            for (uint64_t& count : perFolder)
                if (!in.Number(count) || count > in.Left() + 1) return false;
            if (!in.Byte(id)) return false;
        }
        uint64_t total = 0;
        uint64_t digests = 0;
        for (size_t i = 0; i < perFolder.size(); ++i) {
            total += perFolder[i];
            // Tested after every addition, so the total stays small and cannot wrap however many
            // folders there are.
            if (total > in.Left() + perFolder.size()) return false;
            const bool folderCrc = i < s.folderCrc.size() && s.folderCrc[i];
            // A folder with exactly one stream and a known CRC has no digest repeated here.
            // Example: counts 1, 1 and 3 with a CRC for the first folder only give 0 + 1 + 3 = 4
            // digests.
            if (perFolder[i] != 1 || !folderCrc) digests += perFolder[i];
        }
        while (id != kEnd) {
            if (id == kSize) {
                // The last size of a folder is implied by the folder's total, so counting starts
                // at 1: three streams read two numbers, one or none read nothing.
                for (uint64_t count : perFolder)
                    for (uint64_t i = 1; i < count; ++i) {
                        uint64_t size = 0;
                        if (!in.Number(size)) return false;
                    }
            } else if (id == kCRC) {
                if (!in.Digests(digests)) return false;
            } else {
                return false;
            }
            if (!in.Byte(id)) return false;
        }
        if (!in.Byte(id)) return false;
    }
    return id == kEnd;
}

bool ReadFiles(SHeaderReader& in)
{
    uint64_t files = 0;
    if (!in.Count(files)) return false;
    // Each property is a type, a size and that many bytes, and its content is skipped unread. kEnd
    // stands alone without a size, so it must be tested before the size is read.
    for (;;) {
        uint64_t type = 0, size = 0;
        if (!in.Number(type)) return false;
        if (type == kEnd) return true;
        if (!in.Number(size) || !in.Skip(size)) return false;
    }
}

bool ReadHeader(SHeaderReader& in)
{
    uint8_t id = 0;
    if (!in.Byte(id)) return false;
    if (id == kArchiveProperties) {
        for (;;) {
            uint64_t type = 0, size = 0;
            if (!in.Number(type)) return false;
            if (type == kEnd) break;
            if (!in.Number(size) || !in.Skip(size)) return false;
        }
        if (!in.Byte(id)) return false;
    }
    // Receives results nobody uses; the additional streams are read only to check them and move
    // on.
    SStreams ignored;
    if (id == kAdditionalStreamsInfo) {
        if (!ReadStreams(in, ignored) || !in.Byte(id)) return false;
    }
    if (id == kMainStreamsInfo) {
        SStreams main;
        if (!ReadStreams(in, main) || !in.Byte(id)) return false;
    }
    if (id == kFilesInfo) {
        if (!ReadFiles(in) || !in.Byte(id)) return false;
    }
    return id == kEnd;
}

uint64_t Le64(const uint8_t* p)
{
    uint64_t v = 0;
    // Goes from the highest byte down, so the result does not depend on the host's byte order:
    // 0x20 0x01 followed by zeros gives 0x120.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool ReadAt(FILE* f, uint64_t offset, std::vector<uint8_t>& out, uint64_t size)
{
    // Allocates before reading, so callers limit size first. A short read counts as failure.
    out.resize(size);
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && (size == 0 || fread(out.data(), 1, size, f) == size);
}

// The packed header's single folder unpacked to exactly `size` bytes.
bool Unpack(const SFolder& folder, const std::vector<uint8_t>& packed, uint64_t size, std::vector<uint8_t>& out)
{
    if (folder.coders != 1 || folder.outStreams != 1) return false;
    if (folder.method == std::vector<uint8_t>{0x00}) {
        // Surplus packed bytes are ignored, missing ones fail.
        if (packed.size() < size) return false;
        out.assign(packed.begin(), packed.begin() + static_cast<long>(size));
        return true;
    }
    // The second entry ends the filter chain, as liblzma requires.
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (folder.method == std::vector<uint8_t>{0x03, 0x01, 0x01})
        filters[0].id = LZMA_FILTER_LZMA1;
    else if (folder.method == std::vector<uint8_t>{0x21})
        filters[0].id = LZMA_FILTER_LZMA2;
    else
        return false;
    if (lzma_properties_decode(&filters[0], nullptr, folder.props.data(), folder.props.size()) != LZMA_OK)
        return false;
    // A back-reference never reaches before the output's start, so a dictionary the size of the
    // header is enough: the archive's own size is not trusted for the allocation.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // A 500-byte header with a 64 MiB dictionary gets LZMA_DICT_SIZE_MIN, the least liblzma
    // accepts; a dictionary no larger than the header stays as it is.
    if (options && options->dict_size > size)
        options->dict_size = static_cast<uint32_t>(std::max<uint64_t>(size, LZMA_DICT_SIZE_MIN));
    lzma_stream strm = LZMA_STREAM_INIT;
    const bool ready = lzma_raw_decoder(&strm, filters) == LZMA_OK;
    // liblzma allocated the options while decoding the properties. The decoder no longer needs
    // them once initialised, and freeing before the test covers the failure path too.
    free(filters[0].options);
    if (!ready) return false;
    out.resize(size);
    strm.next_in = packed.data();
    strm.avail_in = packed.size();
    strm.next_out = out.data();
    strm.avail_out = size;
    // All input is handed over at once. If it runs out before the output is full, lzma_code
    // reports an error and the loop ends.
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK && strm.avail_out > 0) rc = lzma_code(&strm, strm.avail_in ? LZMA_RUN : LZMA_FINISH);
    // LZMA_OK with a full output is accepted because raw LZMA data need not carry an end marker.
    const bool whole = strm.avail_out == 0 && (rc == LZMA_OK || rc == LZMA_STREAM_END);
    lzma_end(&strm);
    return whole;
}

}  // namespace

// True does not mean a valid archive: a file that cannot be opened, is too short, has another
// signature or names no header also passes, and is left to the library. False is kept for a 7z
// file whose header fails the walk.
bool S7zHeadersBounded(const char* archivePath)
{
    FILE* f = archivePath ? fopen(archivePath, "rb") : nullptr;
    if (!f) return true;  // the library reports what it cannot open
    // Closes the file on every return below.
    struct Closer {
        FILE* f;
        ~Closer() { fclose(f); }
    } closer{f};
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    const uint64_t fileSize = static_cast<uint64_t>(ftello(f));
    std::vector<uint8_t> start;
    if (fileSize < 32 || !ReadAt(f, 0, start, 32)) return true;  // not 7z: the library refuses it
    static const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    if (std::memcmp(start.data(), kSignature, 6) != 0) return true;
    const uint64_t offset = Le64(&start[12]);
    const uint64_t size = Le64(&start[20]);
    if (size == 0) return true;
    // The order matters for unsigned arithmetic: the first two tests ensure that 32 + offset and
    // fileSize - size cannot wrap in the third. Offsets count from the end of the 32-byte start,
    // so offset 1000 is file position 1032.
    if (offset > fileSize || size > fileSize - 32 || 32 + offset > fileSize - size || size > k7zMaxHeaderBytes)
        return false;
    std::vector<uint8_t> header;
    if (!ReadAt(f, 32 + offset, header, size)) return false;
    // A packed header may itself be packed again; 7-Zip never does more than once.
    for (int depth = 0; depth < 4; ++depth) {
        SHeaderReader in(header.data(), header.size());
        uint8_t id = 0;
        if (!in.Byte(id)) return false;
        if (id == kHeader) return ReadHeader(in);
        if (id != kEncodedHeader) return false;
        SStreams s;
        // Unpack takes one packed stream and yields one output, so any other layout is refused.
        if (!ReadStreams(in, s) || s.folders.size() != 1 || s.packSizes.size() != 1 || s.unpackSizes.size() != 1)
            return false;
        const uint64_t packed = s.packSizes[0];
        const uint64_t unpacked = s.unpackSizes[0];
        if (unpacked > k7zMaxHeaderBytes || packed > fileSize || s.packPos > fileSize - 32 - packed) return false;
        std::vector<uint8_t> packedBytes;
        if (!ReadAt(f, 32 + s.packPos, packedBytes, packed)) return false;
        std::vector<uint8_t> next;
        if (!Unpack(s.folders[0], packedBytes, unpacked, next)) return false;
        // The reader still points into the old buffer, so the swap comes last; the next round
        // makes a new reader.
        header.swap(next);
    }
    // Reached when four rounds of unpacking still gave an encoded header.
    return false;
}
