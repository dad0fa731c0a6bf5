// SFile over the update store, the paks and plain files; the update store's file format.
#include "file/sfile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/crc32.h"
#include "file/io_util.h"
#include "file/pak_manager.h"
#include "file/zip_pak.h"
#include "system/filesys.h"
#include "system/byte_order.h"

namespace {

// Copies path into a 256-byte buffer turning "\" into "/"; false when it does not fit.
bool CopyPath(const char* path, char (&buf)[SFile::kPathBuf])
{
    // The longest accepted path has 255 characters. A longer one is refused rather than cut, so
    // the len + 1 bytes copied below always include the terminator.
    const size_t len = strnlen(path, SFile::kPathBuf);
    if (len >= SFile::kPathBuf)
        return false;
    memcpy(buf, path, len + 1);
    SNormalizeSlashes(buf);
    return true;
}

// A position or size as Tell and GetSize hand it out: the low word returned, the high word in *high
// (only plain files pass 4 GB); a negative value is kInvalid.
uint32_t SplitWord(long long value, bool plain, uint32_t* high)
{
    if (value < 0)
        return SFile::kInvalid;
    // For a plain position of 0x100000005 the result is 5 and *high is 1. A negative value has
    // already returned, leaving *high as it was.
    if (high)
        *high = plain ? static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32) : 0;
    return static_cast<uint32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Update store

void SMakeStoreKey(const char* path, uint32_t key[3])
{
    char buf[SFile::kPathBuf];
    SCopyPathNormalized(path ? path : "", buf, sizeof(buf));
    SNormalizePakPath(buf, false);
    key[0] = SToCrc32(buf, static_cast<int>(strlen(buf)));
    key[1] = 0;
    key[2] = 0;
}

bool SMakeStoreFileName(const char* path, char* dest, size_t size)
{
    if (path == nullptr || dest == nullptr || size == 0)
        return false;
    char folder[256];
    size_t n = 0;
    // The folder comes from the raw first component, while the key comes from the whole normalised
    // path. "./data/x" drops "./" and gives "data"; "../data/x" drops ".." and stops at the slash
    // with nothing, so it is refused below.
    for (const char* p = path; *p && *p != '/' && *p != '\\';) {
        if (*p == '.') {
            // A "." goes together with the character after it.
            ++p;
            // A path that ends in "." must stop here, or the second step would carry p past the
            // terminator.
            if (*p == 0)
                break;
            ++p;
            continue;
        }
        if (n < sizeof(folder) - 1)
            folder[n++] = *p;
        ++p;
    }
    folder[n] = 0;
    // Without a folder the name would point at the file-system root.
    if (n == 0)
        return false;
    uint32_t key[3];
    SMakeStoreKey(path, key);
    const int w = snprintf(dest, size, "%s/%u_%u_%u.ssk", folder, key[0], key[1], key[2]);
    // w is the length the whole name needs, so w == size already means that its last character was
    // lost; dest then holds a cut name.
    return w > 0 && static_cast<size_t>(w) < size;
}

SUpdateStoreFile* SUpdateStoreFile::Open(const char* storeFileName)
{
    const int fd = SOpenFile(storeFileName, 0);
    if (fd < 0)
        return nullptr;
    const int64_t size = SGetFileSize(fd);
    unsigned char trailer[kTrailerSize];
    // The size test comes first so that the seek target cannot be negative. A 132-byte file has
    // its trailer at 100 and must hold the value 100 at +20, so a shortened or extended file
    // fails. The last seek puts the position back to 0, where the first Read starts.
    bool ok = size >= kTrailerSize && size - kTrailerSize <= 0xFFFFFFFFll &&
              SSeekFile(fd, size - kTrailerSize, SSEEK_BEGIN) == size - kTrailerSize &&
              znvfile::ReadAll(fd, trailer, sizeof(trailer)) && SLoadLe32(trailer) == kMagic &&
              SLoadLe32(trailer + 20) == static_cast<uint64_t>(size - kTrailerSize) &&
              SSeekFile(fd, 0, SSEEK_BEGIN) == 0;
    // A bad trailer and a refused allocation both leave f null, so one branch closes the
    // descriptor for both.
    SUpdateStoreFile* f = ok ? new (std::nothrow) SUpdateStoreFile() : nullptr;
    if (f == nullptr) {
        SCloseFile(fd);
        return nullptr;
    }
    f->m_Fd = fd;
    f->m_Length = SLoadLe32(trailer + 20);
    memcpy(f->m_Trailer, trailer, sizeof(trailer));
    return f;
}

void SUpdateStoreFile::Close(SUpdateStoreFile* file)
{
    if (file == nullptr)
        return;
    SCloseFile(file->m_Fd);
    delete file;
}

uint32_t SUpdateStoreFile::GetSize(const SUpdateStoreFile* file) { return file ? file->m_Length : 0; }

bool SUpdateStoreFile::Read(SUpdateStoreFile* file, void* buffer, uint32_t size, uint32_t* count)
{
    if (count)
        *count = 0;
    if (file == nullptr)
        return false;
    const int64_t pos = STellFile(file->m_Fd);
    // Seek does not clamp, so the position may lie in or past the trailer. Refusing it here also
    // keeps the unsigned subtraction below from wrapping. With length 100 and position 90, a
    // request for 20 bytes becomes 10.
    if (pos < 0 || pos >= static_cast<int64_t>(file->m_Length))
        return false;
    const uint64_t left = file->m_Length - static_cast<uint64_t>(pos);
    const uint32_t want = left < size ? static_cast<uint32_t>(left) : size;
    const long long got = znvfile::ReadSome(file->m_Fd, buffer, want);
    if (got <= 0)
        return false;
    if (count)
        *count = static_cast<uint32_t>(got);
    return true;
}

long long SUpdateStoreFile::Seek(SUpdateStoreFile* file, long long offset, int whence)
{
    if (file == nullptr)
        return -1;
    // The trailer lies between the content and the real end: in a 132-byte file, offset 0 from the
    // end goes to 100.
    if (whence == SSEEK_END)
        return SSeekFile(file->m_Fd, offset - kTrailerSize, SSEEK_END);
    return SSeekFile(file->m_Fd, offset, whence);
}

long long SUpdateStoreFile::Tell(const SUpdateStoreFile* file)
{
    if (file == nullptr)
        return 0;
    const int64_t pos = STellFile(file->m_Fd);
    return pos < 0 ? 0 : pos;
}

// ---------------------------------------------------------------------------------------------
// SFile

SFile::~SFile() { Close(); }

int SFile::Open(const char* path, const char* pakName, int mode, int reserved)
{
    // An open handle is not reused: the caller has to Close it first, and its current source stays
    // untouched.
    if (path == nullptr || m_Open)
        return 0;
    char buf[kPathBuf];
    if (!CopyPath(path, buf))
        return 0;

    if (SPakfileMgr* mgr = SGetPakfileMgr()) {
        const bool localFirst = mgr->IsLocalFirst() != 0;
        // Without local-first the order is store, paks, disk. With it, an existing disk file goes
        // straight to the plain open below, and only a missing one is looked for in the store and
        // the paks.
        if (!localFirst || !SIsPathExist(buf)) {
            SUpdateStoreFile* store = nullptr;
            SZipEntryFile* entry = nullptr;
            if (mgr->OpenFromStore(buf, &store)) {
                m_Store = store;
                m_Kind = kStore;
                m_Open = 1;
                return 1;
            }
            if (mgr->OpenFromPak(buf, pakName, &entry)) {
                m_Entry = entry;
                m_Kind = kPak;
                m_Open = 1;
                return 1;
            }
            // The disk was already checked and lacks the path, so there is nothing left to try.
            if (localFirst)
                return 0;
        }
    }

    // The mode matters only here; the store and pak branches do not look at it. The usual 2 has
    // bit 0 clear, while 1 and 3 have it set.
    const int fd = SOpenFile(buf, (mode & 1) ? SFILE_WRITE : 0);
    if (fd < 0)
        return 0;
    m_Fd = fd;
    m_Kind = kPlain;
    m_Open = 1;
    return 1;
}

int SFile::OpenWrite(const char* path, int overwrite)
{
    if (path == nullptr || m_Open)
        return 0;
    char buf[kPathBuf];
    if (!CopyPath(path, buf))
        return 0;
    if (const char* slash = strrchr(buf, '/')) {
        char parent[kPathBuf];
        const size_t n = static_cast<size_t>(slash - buf);
        memcpy(parent, buf, n);
        parent[n] = 0;
        // For a name directly under the root, such as "/x", n is 0 and there is no parent to
        // create.
        if (n > 0 && !SIsDirectory(parent) && !SCreateDirectory(parent, false))
            return 0;
    }
    const int fd = SCreateFile(buf, overwrite ? SFILE_TRUNCATE : 0);
    if (fd < 0)
        return 0;
    m_Fd = fd;
    m_Kind = kPlain;
    m_Open = 1;
    return 1;
}

int SFile::Close()
{
    if (!m_Open)
        return 0;
    // Only a plain close has a result to pass on; pak and store closes count as 1.
    int rc = 1;
    switch (m_Kind) {
    case kPlain: rc = SCloseFile(m_Fd); break;
    case kPak: SZipEntryFile::Close(m_Entry); break;
    case kStore: SUpdateStoreFile::Close(m_Store); break;
    default: break;
    }
    // Reset even when the close reported failure, so that a second Close, or the destructor,
    // cannot release the same source twice and the object can be opened again.
    m_Fd = -1;
    m_Entry = nullptr;
    m_Store = nullptr;
    m_Kind = kNone;
    m_Open = 0;
    return rc;
}

int SFile::Read(void* buffer, uint32_t size, uint32_t* count)
{
    if (count)
        *count = 0;
    if (!m_Open || buffer == nullptr)
        return 0;
    long long got = 0;
    switch (m_Kind) {
    case kPlain: got = znvfile::ReadSome(m_Fd, buffer, size); break;
    case kPak: got = m_Entry->Read(buffer, size); break;
    case kStore: {
        uint32_t n = 0;
        got = SUpdateStoreFile::Read(m_Store, buffer, size, &n) ? n : 0;
        break;
    }
    default: return 0;
    }
    if (got <= 0)
        return 0;
    if (count)
        *count = static_cast<uint32_t>(got);
    return 1;
}

int SFile::Write(const void* data, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (!m_Open || m_Kind != kPlain)
        return 0;
    int64_t n = 0;
    if (!SWriteFile(m_Fd, data, length, &n) || n < 0)
        return 0;
    // The number written is not compared with length here, so a caller that needs the full write
    // has to check count.
    if (count)
        *count = static_cast<uint32_t>(n);
    return 1;
}

uint32_t SFile::Seek(int32_t offsetLow, int32_t* offsetHigh, int whence)
{
    if (!m_Open)
        return kInvalid;
    if (m_Kind == kPlain) {
        int64_t offset = offsetLow;
        // The low word goes through uint32_t so that its sign bit does not spread over the high
        // word: offsetLow -1 with *offsetHigh 0 means 4294967295, but with a null offsetHigh it
        // means -1.
        if (offsetHigh)
            offset = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*offsetHigh)) << 32) |
                                          static_cast<uint32_t>(offsetLow));
        const int64_t pos = SSeekFile(m_Fd, offset, whence);
        if (pos < 0)
            return kInvalid;
        if (offsetHigh)
            *offsetHigh = static_cast<int32_t>(pos >> 32);
        return static_cast<uint32_t>(pos);
    }
    // Paks and the store take offsetLow alone as a signed offset; what the caller put in
    // *offsetHigh is ignored, and replaced by 0 on success.
    long long pos = -1;
    if (m_Kind == kPak)
        pos = m_Entry->Seek(offsetLow, whence);
    else if (m_Kind == kStore)
        pos = SUpdateStoreFile::Seek(m_Store, offsetLow, whence);
    if (pos < 0)
        return kInvalid;
    if (offsetHigh)
        *offsetHigh = 0;
    return static_cast<uint32_t>(pos);
}

uint32_t SFile::Tell(uint32_t* high)
{
    if (!m_Open)
        return kInvalid;
    long long pos = -1;
    switch (m_Kind) {
    case kPlain: pos = STellFile(m_Fd); break;
    case kPak: pos = m_Entry->Tell(); break;
    case kStore: pos = SUpdateStoreFile::Tell(m_Store); break;
    default: break;
    }
    return SplitWord(pos, m_Kind == kPlain, high);
}

uint32_t SFile::GetSize(uint32_t* high)
{
    if (!m_Open)
        return kInvalid;
    long long size = -1;
    switch (m_Kind) {
    case kPlain: size = SGetFileSize(m_Fd); break;
    case kPak: size = m_Entry->GetSize(); break;
    case kStore: size = SUpdateStoreFile::GetSize(m_Store); break;
    default: break;
    }
    return SplitWord(size, m_Kind == kPlain, high);
}

int SFile::IsEOF()
{
    if (!m_Open)
        return 1;
    if (m_Kind == kPlain)
        return SIsFileEnd(m_Fd) ? 1 : 0;
    // A failed Tell gives kInvalid, the largest uint32_t, so the comparison then reports the end.
    return Tell() >= GetSize() ? 1 : 0;
}
