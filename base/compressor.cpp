// LZO1X-1 compressor over liblzo2; the work area size comes from the library for this platform.
#include "base/compressor.h"

#include <cstdlib>
#include <mutex>

#include <lzo/lzo1x.h>

namespace {

// Compresses and decompresses blocks with LZO1X, keeping one work area per object for the
// compressor. Both directions pass through this one-time library start, whose result is kept for
// the whole process, so a failed start is not retried.
bool LzoReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = lzo_init() == LZO_E_OK; });
    return ready;
}

}  // namespace

// A failed allocation leaves the pointer null, and Compress then refuses. Compress writes to this
// area, so one object must not compress on two threads at once.
SMLZOCompressor::SMLZOCompressor() : m_pWorkMem(std::malloc(LZO1X_1_MEM_COMPRESS))
{
    LzoReady();
}

SMLZOCompressor::~SMLZOCompressor()
{
    std::free(m_pWorkMem);
}

bool SMLZOCompressor::Compress(char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen)
{
    if (!dstLen)
        return false;
    if (!dst || (!src && srcLen) || !m_pWorkMem || !LzoReady()) {
        *dstLen = 0;
        return false;
    }
    lzo_uint outLen = 0;
    int rc = lzo1x_1_compress(src, srcLen, reinterpret_cast<unsigned char*>(dst), &outLen, m_pWorkMem);
    *dstLen = static_cast<unsigned int>(outLen);
    return rc == LZO_E_OK;
}

bool SMLZOCompressor::Decompress(char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen)
{
    if (!dstLen)
        return false;
    if (!dst || !src || !LzoReady()) {
        *dstLen = 0;
        return false;
    }
    // The capacity goes in and the number of bytes written comes out; the safe variant returns an
    // error instead of passing that capacity.
    lzo_uint outLen = *dstLen;
    int rc = lzo1x_decompress_safe(src, srcLen, reinterpret_cast<unsigned char*>(dst), &outLen, nullptr);
    *dstLen = static_cast<unsigned int>(outLen);
    return rc == LZO_E_OK;
}
