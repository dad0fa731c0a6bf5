// LZO bundles: the checked decompressor into a record-sized buffer; what it accepts compresses
// and decompresses back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/compressor.h"
#include "client/core/client_communication.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Treats refusal and wrong answers differently: input the decompressor rejects ends quietly, while
// accepted input must survive another round trip or the process aborts. Compressed makes the seeds
// with the same compressor class, trimming its worst-case buffer to the length reported back.
std::string Compressed(const std::string& plain)
{
    std::string out(SMLZOCompressor::MaxCompressedSize(static_cast<unsigned int>(plain.size())), '\0');
    unsigned int len = static_cast<unsigned int>(out.size());
    SMLZOCompressor().Compress(&out[0], &len, reinterpret_cast<const unsigned char*>(plain.data()),
                               static_cast<unsigned int>(plain.size()));
    out.resize(len);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The last two seeds straddle the limit: one fills the record buffer exactly, the other
    // expands to one byte too many.
    znvfuzz::WriteSeeds({
        Compressed("hello hello hello hello"),
        Compressed(std::string(kSvrRecordMax, 'a')),
        Compressed(std::string(kSvrRecordMax + 1, 'b')),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SMLZOCompressor lzo;
    static char plain[kSvrRecordMax];
    // Capacity going in, decompressed length coming out.
    unsigned int plainLen = sizeof(plain);
    if (!lzo.Decompress(plain, &plainLen, data, static_cast<unsigned int>(size)))
        return 0;
    if (plainLen > sizeof(plain))
        abort();
    // LZO's worst-case growth, n + n/16 + 67: 1600 bytes could need 1767. With this much room, a
    // failed Compress counts as an error.
    static char packed[kSvrRecordMax + kSvrRecordMax / 16 + 67];
    unsigned int packedLen = sizeof(packed);
    if (!lzo.Compress(packed, &packedLen, reinterpret_cast<const unsigned char*>(plain), plainLen))
        abort();
    static char again[kSvrRecordMax];
    unsigned int againLen = sizeof(again);
    // Compares plain bytes, not packed ones, since different LZO streams can expand to the same
    // data.
    if (!lzo.Decompress(again, &againLen, reinterpret_cast<const unsigned char*>(packed), packedLen) ||
        againLen != plainLen || memcmp(again, plain, plainLen) != 0)
        abort();
    return 0;
}
