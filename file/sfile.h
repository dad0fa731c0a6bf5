// The pack-aware file handle: one SFile reads a path from the update store, the paks or the disk.
#pragma once

#include <cstddef>
#include <cstdint>

class SZipEntryFile;

// One open update-store file (".ssk"): the stored bytes followed by a 32-byte trailer
// (magic "KPSM" at +0, content length at +20). Each handle has its own descriptor.
class SUpdateStoreFile {
public:
    enum { kTrailerSize = 32 };
    static constexpr uint32_t kMagic = 0x4D53504Bu;

    // Opens read-only and validates the trailer; null when the file is missing or not a valid store file.
    static SUpdateStoreFile* Open(const char* storeFileName);
    // Closes the descriptor and frees the handle. Accepts null.
    static void Close(SUpdateStoreFile* file);
    // Content length, or 0 for null.
    static uint32_t GetSize(const SUpdateStoreFile* file);
    // Reads at most up to the end of the content, never into the trailer. True when bytes were read.
    static bool Read(SUpdateStoreFile* file, void* buffer, uint32_t size, uint32_t* count);
    // Whence 2 counts from the end of the content. Returns the new position, or -1.
    static long long Seek(SUpdateStoreFile* file, long long offset, int whence);
    // Current position, or 0 for null.
    static long long Tell(const SUpdateStoreFile* file);

private:
    SUpdateStoreFile() = default;
    int m_Fd = -1;
    uint32_t m_Length = 0;
    unsigned char m_Trailer[kTrailerSize] = {};
};

// Store key of a path: CRC-32 of the normalised path, then 0 and 0.
void SMakeStoreKey(const char* path, uint32_t key[3]);
// Store file name "%s/%u_%u_%u.ssk": the folder is the path's first component as the caller wrote
// it, with every "." dropped together with the character after it. False when the path has no
// usable folder or the name does not fit.
bool SMakeStoreFileName(const char* path, char* dest, size_t size);

// One open file of any source. Owned by its user, used by one thread at a time.
// Positions and sizes are split into a low word (the result) and an optional high word.
class SFile {
public:
    enum Kind : uint32_t { kNone = 0, kPlain = 1, kPak = 2, kStore = 3 };
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;  // the -1 of Seek, Tell and GetSize
    enum { kPathBuf = 256 };

    SFile() = default;
    ~SFile();
    SFile(const SFile&) = delete;
    SFile& operator=(const SFile&) = delete;

    // Opens for reading from the store, the paks or the disk in the pak manager's order.
    // Mode bit 0 set opens a plain file read-write (callers pass 2 for reading).
    // pakName restricts the pak search to one listed pak. True when open.
    [[nodiscard]] int Open(const char* path, const char* pakName = nullptr, int mode = 2, int reserved = 1);
    // Creates a plain file (and its missing folders) for writing; an existing file is truncated
    // with overwrite set and makes the open fail otherwise.
    [[nodiscard]] int OpenWrite(const char* path, int overwrite);
    // 0 when not open; else the source's close result.
    int Close();

    // True when bytes were read; count gets the bytes read (0 at the end or on an error).
    int Read(void* buffer, uint32_t size, uint32_t* count = nullptr);
    // Plain files only.
    [[nodiscard]] int Write(const void* data, uint32_t length, uint32_t* count = nullptr);
    // whence 0 start, 1 current, 2 end. Plain files take a 64-bit offset from offsetLow and
    // *offsetHigh (and return the new high word there); without a high word the low word is a
    // signed offset. Returns the new position's low word, or kInvalid.
    uint32_t Seek(int32_t offsetLow, int32_t* offsetHigh, int whence);
    uint32_t Tell(uint32_t* high = nullptr);
    uint32_t GetSize(uint32_t* high = nullptr);
    int IsEOF();

    bool IsOpen() const { return m_Open != 0; }
    uint32_t GetKind() const { return m_Kind; }

private:
    int m_Fd = -1;
    SZipEntryFile* m_Entry = nullptr;
    SUpdateStoreFile* m_Store = nullptr;
    uint32_t m_Kind = kNone;
    uint32_t m_Open = 0;
};
