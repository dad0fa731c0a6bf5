// Binary archives: the two-way stream through which engine objects read and write their bodies.
// Little-endian scalars, texts as a 32-bit byte count and the bytes; one Serialize serves both ways.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/output.h"
#include "file/sfile.h"
#include "system/filesys.h"

// The reading side. No read reports a short read: a value read past the end keeps whatever bytes
// arrived; callers check Eof or sizes where it matters.
class SInput {
public:
    // Texts of this many bytes or more are refused by the text readers.
    enum { kMaxText = 8192 };

    virtual ~SInput() = default;

    virtual unsigned int FromDevice(char* dst, unsigned int len) = 0;
    // Reads a 32-bit length; below 8192 reads the bytes and assigns them up to the first NUL;
    // otherwise leaves the string unchanged and reads nothing more.
    virtual SInput& operator>>(std::string& s);
    // buf holds kMaxText bytes. Below 8192 the bytes and a NUL; otherwise buf becomes "" and
    // nothing more is read.
    virtual SInput& operator>>(char* buf);
    virtual SInput& operator>>(char& v);
    virtual SInput& operator>>(unsigned char& v);
    virtual SInput& operator>>(short& v);
    virtual SInput& operator>>(unsigned short& v);
    virtual SInput& operator>>(int& v);
    virtual SInput& operator>>(unsigned int& v);
    virtual SInput& operator>>(long long& v);
    virtual SInput& operator>>(unsigned long long& v);
    virtual SInput& operator>>(float& v);
    // Reads exactly the range's count of bytes into the range.
    virtual SInput& operator>>(SOBin bin);
    // Binary input has no lines.
    virtual SInput& EndLine() { return *this; }
};

// A fixed name field of 64 bytes: stored as a text of at most 63 bytes, read into the field cut
// to 63 bytes and terminated. name holds 64 bytes.
enum { kSName64Size = 64 };
void SWriteName64(SOutput& out, const char* name);

// Both sides over one position. Used by one thread at a time.
class SArchive : public SOutput, public SInput {
public:
    using SOutput::EndLine;  // the output side's line end; SInput's is a no-op
    using SOutput::operator<<;
    using SInput::operator>>;

    SArchive() : SOutput(1) {}
    ~SArchive() override = default;

    virtual bool IsStoring() = 0;
    virtual unsigned int Size() = 0;
    virtual unsigned int Tell() = 0;
    virtual bool Skip(unsigned int n) = 0;
    virtual bool Seek(unsigned int pos) = 0;
    virtual bool Eof() = 0;
    virtual void Close() = 0;
    virtual int SkipLine() { return 0; }
    virtual unsigned int Read(char* dst, unsigned int len) = 0;
    virtual int ReadLine(char* dst, unsigned int len) { return 0; }
    virtual unsigned int Write(const char* data, unsigned int len) = 0;
    virtual int Version() = 0;

    // An archive over bytes in memory lends them, so that a body's many small fields are copied
    // straight out of them rather than through four virtual calls a field.
    bool HoldsBytes() const { return m_pHeld != nullptr; }
    // What is left of the held bytes (0 when none are held).
    unsigned int HeldLeft() const { return m_pHeld ? m_nHeldSize - m_nHeldPos : 0; }
    // n of the held bytes into dst; false, reading nothing, when none are held or fewer than n
    // are left: the caller then goes through Read.
    bool ReadHeld(void* dst, unsigned int n)
    {
        if (m_pHeld == nullptr || n > m_nHeldSize - m_nHeldPos) return false;
        std::memcpy(dst, m_pHeld + m_nHeldPos, n);
        m_nHeldPos += n;
        return true;
    }
    // The next n held bytes, lent and passed over; null, passing nothing, when none are held or
    // fewer than n are left: the caller then goes through Read.
    const char* TakeHeld(unsigned int n)
    {
        if (m_pHeld == nullptr || n > m_nHeldSize - m_nHeldPos) return nullptr;
        const char* at = m_pHeld + m_nHeldPos;
        m_nHeldPos += n;
        return at;
    }

protected:
    // The held bytes and the read position in them (never past m_nHeldSize); null when the
    // archive reads from elsewhere.
    const char* m_pHeld = nullptr;
    unsigned int m_nHeldPos = 0;
    unsigned int m_nHeldSize = 0;
};

// An archive over a file of the pack-aware file layer.
class SGFileArchive : public SArchive {
public:
    explicit SGFileArchive(bool storing = false, int version = 0) : m_Storing(storing), m_Version(version) {}
    ~SGFileArchive() override { Close(); }

    // Storing: writes a new file beside path (its missing folders are created) that replaces
    // path at Close; a failed write or Close leaves the old file as it was. Loading: opens it
    // from the update store, a pak or the disk. True when open.
    bool Open(const char* path);

    unsigned int ToDevice(const char* data, unsigned int len) override;
    unsigned int FromDevice(char* dst, unsigned int len) override;
    bool IsStoring() override { return m_Storing; }
    unsigned int Size() override;
    unsigned int Tell() override;
    bool Skip(unsigned int n) override;
    bool Seek(unsigned int pos) override;
    bool Eof() override;
    void Close() override;
    // Close that tells a writer whether its file is in place: false when storing and a write fell
    // short or the replacement could not be made (the old file stays); true otherwise.
    [[nodiscard]] bool Commit();
    unsigned int Read(char* dst, unsigned int len) override;
    unsigned int Write(const char* data, unsigned int len) override;
    int Version() override { return m_Version; }
    void SetVersion(int version) { m_Version = version; }

private:
    SFile m_File;
    // Storing: the replacement being written (its descriptor), open from Open to Close.
    std::unique_ptr<SFileReplacer> m_Replacer;
    bool m_Storing;
    int m_Version;
};

// A loading archive over bytes in memory, owned (read by Open) or borrowed.
// Writes are dropped. Seek and Skip never move past the end.
class SGMemArchive : public SArchive {
public:
    SGMemArchive() = default;
    // Borrows the bytes; they are never freed here.
    SGMemArchive(const char* data, unsigned int size, int version = 0);
    ~SGMemArchive() override { Close(); }
    SGMemArchive(const SGMemArchive&) = delete;
    SGMemArchive& operator=(const SGMemArchive&) = delete;

    // Reads the whole file through SFile into an owned buffer of size + 1 bytes (NUL after the
    // data). True when the whole file was read.
    bool Open(const char* path);

    unsigned int ToDevice(const char* data, unsigned int len) override { return len; }
    unsigned int FromDevice(char* dst, unsigned int len) override { return Read(dst, len); }
    bool IsStoring() override { return false; }
    unsigned int Size() override { return m_nHeldSize; }
    unsigned int Tell() override { return m_nHeldPos; }
    // Advances, stopping at the end.
    bool Skip(unsigned int n) override;
    // Refuses a position past the end and keeps the current one.
    bool Seek(unsigned int pos) override;
    bool Eof() override { return m_nHeldPos >= m_nHeldSize; }
    void Close() override;
    unsigned int Read(char* dst, unsigned int len) override;
    unsigned int Write(const char* data, unsigned int len) override { return 0; }
    int Version() override { return m_Version; }
    void SetVersion(int version) { m_Version = version; }
    const char* Data() const { return m_pHeld; }

private:
    int m_Version = 0;
    bool m_Owned = false;
};
