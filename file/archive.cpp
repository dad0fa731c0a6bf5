// Binary archives over SFile and over memory.
#include "file/archive.h"
#include "system/byte_order.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace {

// Copies raw bytes over v without swapping. After a short read the remaining bytes of v keep their
// old value: an int preset to 0 with only 34 12 left in the input becomes 0x1234, so preset v
// where that matters.
template <typename T>
SInput& ReadScalar(SInput& in, T& v)
{
    // Little-endian on every target; a short read keeps the bytes that arrived.
    in.FromDevice(reinterpret_cast<char*>(&v), sizeof(T));
    return in;
}

// Reads the 32-bit length of a text; true when the text may be read.
bool ReadTextLength(SInput& in, uint32_t& len)
{
    len = 0xFFFFFFFFu;
    unsigned char b[4];
    if (in.FromDevice(reinterpret_cast<char*>(b), 4) != 4)
        return false;
    // Assembled from bytes, so host byte order does not matter: 05 00 00 00 gives 5. A length of
    // 8191 passes and 8192 is refused, which leaves the position just after the length with the
    // text itself unread.
    len = SLoadLe32(b);
    return len < SInput::kMaxText;
}

}  // namespace

SInput& SInput::operator>>(std::string& s)
{
    uint32_t len;
    if (!ReadTextLength(*this, len))
        return *this;
    char buf[kMaxText];
    const unsigned int got = FromDevice(buf, len);
    // buf is not cleared beforehand, so the search for a NUL stops at the bytes that arrived. A
    // stated length of 5 with 3 bytes left gives at most 3 characters.
    s.assign(buf, strnlen(buf, got));
    return *this;
}

SInput& SInput::operator>>(char* buf)
{
    uint32_t len;
    if (!ReadTextLength(*this, len)) {
        buf[0] = 0;
        return *this;
    }
    const unsigned int got = FromDevice(buf, len);
    // len is at most 8191 here, so the terminator lands inside a buffer of kMaxText bytes. NULs
    // within the text are kept in buf, unlike in the std::string reader.
    buf[got < len ? got : len] = 0;
    return *this;
}

void SWriteName64(SOutput& out, const char* name)
{
    const char* text = name ? name : "";
    // A null name is stored as length 0. A 70-character name is stored as the length 63 and its
    // first 63 bytes; no terminator is written.
    const uint32_t len = static_cast<uint32_t>(strnlen(text, kSName64Size - 1));
    out << len << SOBin(text, len);
}

SInput& SInput::operator>>(char& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(unsigned char& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(short& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(unsigned short& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(int& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(unsigned int& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(long long& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(unsigned long long& v) { return ReadScalar(*this, v); }
SInput& SInput::operator>>(float& v) { return ReadScalar(*this, v); }

SInput& SInput::operator>>(SOBin bin)
{
    // An empty or null range leaves the read position where it is.
    if (bin.m_pData && bin.m_nLen)
        FromDevice(static_cast<char*>(bin.m_pData), bin.m_nLen);
    return *this;
}

// ---------------------------------------------------------------------------------------------

bool SGFileArchive::Open(const char* path)
{
    if (!m_Storing)
        return m_File.Open(path) != 0;
    // A second Open while a replacement is pending is refused; Close or Commit has to end the
    // first one.
    if (path == nullptr || m_Replacer)
        return false;
    std::string target(path);
    for (char& ch : target)
        if (ch == '\\')
            ch = '/';
    const size_t slash = target.rfind('/');
    // For "data/maps/a.bin" the parent is "data/maps". A slash at index 0, as in "/a.bin", means
    // the root, which needs no creating.
    if (slash != std::string::npos && slash > 0) {
        const std::string parent = target.substr(0, slash);
        if (!SIsDirectory(parent.c_str()) && !SCreateDirectory(parent.c_str(), false))
            return false;
    }
    std::unique_ptr<SFileReplacer> replacer(new (std::nothrow) SFileReplacer);
    if (!replacer || !replacer->Begin(target.c_str()))
        return false;
    // Stored only once Begin has succeeded, because a non-null m_Replacer is what sends the other
    // methods to the replacement instead of m_File.
    m_Replacer = std::move(replacer);
    return true;
}

unsigned int SGFileArchive::ToDevice(const char* data, unsigned int len) { return Write(data, len); }

unsigned int SGFileArchive::FromDevice(char* dst, unsigned int len) { return Read(dst, len); }

unsigned int SGFileArchive::Size()
{
    if (m_Replacer) {
        struct stat st;
        return fstat(m_Replacer->GetFd(), &st) == 0 ? static_cast<unsigned int>(st.st_size) : 0;
    }
    const uint32_t size = m_File.GetSize();
    // A failed query is reported as 0, so callers cannot tell it from an empty file.
    return size == SFile::kInvalid ? 0 : size;
}

unsigned int SGFileArchive::Tell()
{
    if (m_Replacer) {
        // Moving by 0 from the current position only reports that position.
        const off_t pos = lseek(m_Replacer->GetFd(), 0, SEEK_CUR);
        return pos < 0 ? 0 : static_cast<unsigned int>(pos);
    }
    const uint32_t pos = m_File.Tell();
    return pos == SFile::kInvalid ? 0 : pos;
}

bool SGFileArchive::Skip(unsigned int n)
{
    if (m_Replacer)
        return lseek(m_Replacer->GetFd(), static_cast<off_t>(n), SEEK_CUR) >= 0;
    int32_t high = 0;
    // The last argument picks the origin, as SEEK_CUR does above: 1 counts from the current
    // position, while Seek passes 0 for the start of the file.
    return m_File.Seek(static_cast<int32_t>(n), &high, 1) != SFile::kInvalid;
}

bool SGFileArchive::Seek(unsigned int pos)
{
    if (m_Replacer)
        return lseek(m_Replacer->GetFd(), static_cast<off_t>(pos), SEEK_SET) >= 0;
    int32_t high = 0;
    return m_File.Seek(static_cast<int32_t>(pos), &high, 0) != SFile::kInvalid;
}

bool SGFileArchive::Eof()
{
    if (m_Replacer)
        return false;
    return m_File.IsEOF() != 0;
}

// The destructor comes here too, so a storing archive that simply goes out of scope still tries to
// put its file in place.
void SGFileArchive::Close()
{
    // A writer that must know whether its file was written asks Commit.
    (void)Commit();
}

bool SGFileArchive::Commit()
{
    bool ok = true;
    if (m_Replacer) {
        // A failed commit keeps the old file.
        ok = m_Replacer->Commit();
        // Dropped whether or not the commit worked. A later Close or the destructor therefore does
        // not commit twice, and a second Commit returns true whatever the first one returned, so
        // keep the first result.
        m_Replacer.reset();
    }
    m_File.Close();
    return ok;
}

unsigned int SGFileArchive::Read(char* dst, unsigned int len)
{
    // SFile::Read may return less than asked (a plain read, a pak piece): fill what we can.
    unsigned int done = 0;
    while (done < len) {
        uint32_t n = 0;
        // A call that succeeds with 0 bytes also ends the loop, which would otherwise never finish
        // at the end of the file.
        if (!m_File.Read(dst + done, len - done, &n) || n == 0)
            break;
        done += n;
    }
    return done;
}

unsigned int SGFileArchive::Write(const char* data, unsigned int len)
{
    if (m_Replacer)
        return m_Replacer->Write(data, len) ? len : 0;
    unsigned int done = 0;
    while (done < len) {
        uint32_t n = 0;
        if (!m_File.Write(data + done, len - done, &n) || n == 0)
            break;
        done += n;
    }
    return done;
}

// ---------------------------------------------------------------------------------------------

SGMemArchive::SGMemArchive(const char* data, unsigned int size, int version) : m_Version(version)
{
    // The held fields belong to SArchive, so they are assigned in the body. m_Owned stays false,
    // which keeps Close from freeing borrowed bytes, and null data gets size 0, so Eof is true at
    // once.
    m_pHeld = data;
    m_nHeldSize = data ? size : 0;
}

bool SGMemArchive::Open(const char* path)
{
    // Close also resets the version to 0, so SetVersion has to come after Open. If the open then
    // fails, the archive is left empty.
    Close();
    SFile f;
    if (!f.Open(path))
        return false;
    uint32_t high = 0;
    const uint32_t size = f.GetSize(&high);
    // A non-zero high word means 4 GiB or more, beyond the 32-bit size and position fields.
    if (size == SFile::kInvalid || high != 0 || size == 0xFFFFFFFFu)
        return false;
    char* buf = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (buf == nullptr)
        return false;
    unsigned int done = 0;
    while (done < size) {
        uint32_t n = 0;
        if (!f.Read(buf + done, size - done, &n) || n == 0)
            break;
        done += n;
    }
    buf[done] = 0;
    m_pHeld = buf;
    m_Owned = true;
    // After a short read the bytes that did arrive stay held and readable, although Open returns
    // false.
    m_nHeldSize = done;
    m_nHeldPos = 0;
    return done == size;
}

bool SGMemArchive::Skip(unsigned int n)
{
    // n is compared with what is left because adding first could wrap: at position 10 of 100, n =
    // 0xFFFFFFFF would land on 9, but against the 90 left it stops at 100.
    m_nHeldPos = n > m_nHeldSize - m_nHeldPos ? m_nHeldSize : m_nHeldPos + n;
    return true;
}

bool SGMemArchive::Seek(unsigned int pos)
{
    // A position equal to the size is allowed and makes Eof true.
    if (pos > m_nHeldSize)
        return false;
    m_nHeldPos = pos;
    return true;
}

void SGMemArchive::Close()
{
    // Pointers obtained from Data or TakeHeld into an owned buffer dangle after this. Clearing the
    // fields makes a repeated Close harmless.
    if (m_Owned)
        delete[] m_pHeld;
    m_pHeld = nullptr;
    m_Owned = false;
    m_nHeldPos = 0;
    m_nHeldSize = 0;
    m_Version = 0;
}

unsigned int SGMemArchive::Read(char* dst, unsigned int len)
{
    if (m_pHeld == nullptr || dst == nullptr || m_nHeldPos >= m_nHeldSize)
        return 0;
    // The check above keeps the position below the size, so the subtraction cannot wrap.
    const unsigned int n = len < m_nHeldSize - m_nHeldPos ? len : m_nHeldSize - m_nHeldPos;
    memcpy(dst, m_pHeld + m_nHeldPos, n);
    m_nHeldPos += n;
    return n;
}
