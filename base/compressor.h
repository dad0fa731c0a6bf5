// Compression of the game connection's message bundles (LZO1X-1 with a checked decompressor).
#pragma once

// Two operations in this order; no virtual destructor (the one instance lives with the client core).
class ICompressor {
public:
    // Compresses srcLen bytes; stores the compressed length in *dstLen. The incoming *dstLen is not
    // a limit: dst must hold the worst case, srcLen + srcLen / 16 + 64 + 3 bytes.
    virtual bool Compress(char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen) = 0;
    // Checked decompression: *dstLen is the capacity of dst on entry and the bytes produced on return.
    // Overrun of input or output, or a back reference before the start, gives false.
    virtual bool Decompress(char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen) = 0;

protected:
    ~ICompressor() = default;
};

// One thread at a time per instance: the compression work area is shared.
class SMLZOCompressor final : public ICompressor {
public:
    SMLZOCompressor();
    ~SMLZOCompressor();
    SMLZOCompressor(const SMLZOCompressor&) = delete;
    SMLZOCompressor& operator=(const SMLZOCompressor&) = delete;

    bool Compress(char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen) override;
    bool Decompress(char* dst, unsigned int* dstLen, const unsigned char* src, unsigned int srcLen) override;

    // Worst-case compressed size of srcLen bytes.
    static unsigned long long MaxCompressedSize(unsigned int srcLen)
    {
        return srcLen + srcLen / 16ull + 64 + 3;
    }

private:
    void* m_pWorkMem;  // LZO1X_1_MEM_COMPRESS bytes (the size depends on the pointer size)
};
