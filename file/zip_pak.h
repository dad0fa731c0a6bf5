// Zip pak reader: indexes a zip's central directory by the CRC-32 of each normalised entry name
// and reads stored and deflated entries, each open entry on its own descriptor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One compact entry header. All headers of an archive lie in one block, each 4-byte aligned,
// with the NUL-terminated name right after the fixed fields.
struct zzip_dir_hdr {
    uint32_t usize;     // uncompressed size
    uint32_t csize;     // compressed size
    uint32_t crc32;     // kept, never verified
    uint32_t off;       // local header offset
    uint32_t next;      // bytes from this header to the next one; 0 in the last
    uint16_t namlen;
    uint8_t method;     // 0 stored, 8 deflated; other methods are indexed but never open

    const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
};

class SZipEntryFile;

// Error codes of SZipArchive::Open and SZipArchive::OpenEntry (informational only).
enum SZipError {
    SZIP_OK = 0,
    SZIP_OUTOFMEM,
    SZIP_CANNOT_OPEN,
    SZIP_CANNOT_SIZE,
    SZIP_SEEK_FAILED,
    SZIP_READ_FAILED,
    SZIP_TOO_SHORT,
    SZIP_DIR_END_MISSING,
    SZIP_DIR_SIZE,
    SZIP_NO_ENTRY,
    SZIP_UNSUPPORTED_COMPRESSION,
    SZIP_CORRUPTED,
};

// One open pak. The index and header block are built by Open and only read afterwards,
// so any thread may look up and open entries without a lock.
class SZipArchive {
public:
    // Opens and indexes the archive (also tried with ".zip" and ".ZIP" appended); null on failure,
    // with the reason in *err when err is given.
    static SZipArchive* Open(const char* fileName, int* err = nullptr);
    // Closes the descriptor and frees the archive; entries must be closed first. Accepts null.
    static void Close(SZipArchive* archive);

    // The path must already be normalised (SNormalizePakPath).
    bool HasEntry(const char* normalisedPath) const;
    // Null when absent, of an unsupported method or unreadable; err receives the reason.
    SZipEntryFile* OpenEntry(const char* normalisedPath, int* err = nullptr) const;

    // The header indexed under the path, or null.
    const zzip_dir_hdr* FindEntry(const char* normalisedPath) const;
    size_t EntryCount() const { return m_Index.size(); }
    const std::string& FileName() const { return m_FileName; }

private:
    SZipArchive() = default;
    ~SZipArchive();
    SZipArchive(const SZipArchive&) = delete;
    SZipArchive& operator=(const SZipArchive&) = delete;

    int m_Fd = -1;
    long long m_FileSize = 0;
    std::unique_ptr<uint32_t[]> m_Block;  // header block, 4-byte aligned
    size_t m_BlockSize = 0;
    std::string m_FileName;
    std::map<uint32_t, const zzip_dir_hdr*> m_Index;

    friend class SZipArchiveBuilder;
};

// One open entry, read sequentially with seeking. Used by one thread at a time;
// different entries (of the same pak too) may be read from different threads at once.
class SZipEntryFile {
public:
    enum { kInputSize = 32768 };

    // Bytes produced, 0 at the end, -1 on a read or inflate error.
    int Read(void* buffer, unsigned int length);
    // New position, or -1. A backward seek in a deflated entry restarts the inflate from the start.
    long long Seek(long long offset, int whence);
    long long Tell() const { return static_cast<long long>(m_USize) - m_Remaining; }
    // Back to the start of the data: 0, or -1.
    int Rewind();
    // Ends the inflate state, closes the descriptor and frees the entry. Accepts null.
    static void Close(SZipEntryFile* entry);
    ~SZipEntryFile();

    unsigned int GetSize() const { return m_USize; }
    unsigned int GetCompressedSize() const { return m_CSize; }
    unsigned int GetCrc32() const { return m_Crc; }
    int GetMethod() const { return m_Method; }
    // Where the entry's stored bytes start in the archive.
    long long GetDataOffset() const { return m_DataOffset; }

private:
    friend class SZipArchive;
    struct Inflater;

    SZipEntryFile() = default;
    SZipEntryFile(const SZipEntryFile&) = delete;
    SZipEntryFile& operator=(const SZipEntryFile&) = delete;

    bool StartInflate();
    void EndInflate();

    const SZipArchive* m_Archive = nullptr;
    int m_Fd = -1;
    int m_Method = 0;
    unsigned long long m_Remaining = 0;
    unsigned long long m_CRemaining = 0;
    uint32_t m_USize = 0;
    uint32_t m_CSize = 0;
    uint32_t m_Crc = 0;
    long long m_DataOffset = 0;
    long long m_HeaderOffset = 0;
    std::unique_ptr<unsigned char[]> m_Input;
    std::unique_ptr<Inflater> m_Inflate;
};
