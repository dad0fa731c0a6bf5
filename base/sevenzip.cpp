// 7z extraction over libarchive's reader, refusing entries that would land outside the target folder.
#include "base/sevenzip.h"

#include <cstring>

#include <locale.h>

#include <archive.h>
#include <archive_entry.h>

#include "base/sevenzip_header.h"
#include "base/utf16.h"
#include "system/filesys.h"

namespace {

constexpr std::size_t kMaxName = 255;
constexpr std::size_t kCopyBlock = 64 * 1024;

// Entry names are UTF-16 in the archive; libarchive converts them through the thread's character
// set, which in the default "C" locale refuses every non-ASCII name. A UTF-8 locale for this
// thread only (uselocale) keeps the conversion exact without touching the process locale.
// The locale object is made once and kept for the process: creating and freeing one per
// extraction on two threads at once only churns glibc's shared locale data.
locale_t SharedUtf8Locale()
{
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return loc;
}

struct SUtf8Locale {
    locale_t loc = SharedUtf8Locale();
    locale_t prev = loc ? uselocale(loc) : locale_t(nullptr);
    ~SUtf8Locale()
    {
        if (loc)
            uselocale(prev);
    }
};

// Owns the libarchive reader.
struct SReader {
    archive* a = archive_read_new();
    ~SReader()
    {
        if (a)
            archive_read_free(a);
    }
};

// Streams the entry's data into a replacement of outPath: a cut entry never leaves a partial file.
bool ExtractFile(archive* a, const std::string& outPath, std::vector<char>& buffer)
{
    SFileReplacer out;
    if (!out.Begin(outPath.c_str()))
        return false;
    for (;;) {
        la_ssize_t got = archive_read_data(a, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0 || !out.Write(buffer.data(), std::size_t(got)))
            return false;
    }
    return out.Commit();
}

}  // namespace

bool SExtract7zFiles(const char* archivePath, std::vector<std::string>* names, int fullPaths, const char* destDir)
{
    if (!archivePath || !S7zHeadersBounded(archivePath))
        return false;
    SUtf8Locale utf8;  // outlives the reader
    SReader reader;
    if (!reader.a || archive_read_support_format_7zip(reader.a) != ARCHIVE_OK)
        return false;
    if (archive_read_open_filename(reader.a, archivePath, kCopyBlock) != ARCHIVE_OK)
        return false;

    const std::string dest = destDir ? destDir : "";
    // The folder the entries land in, for the link check of SIsSafeRelativePath.
    std::string destFolder = dest.empty() ? std::string(".") : dest;
    while (destFolder.size() > 1 && destFolder.back() == '/')
        destFolder.pop_back();
    std::vector<char> buffer(kCopyBlock);
    for (;;) {
        archive_entry* entry = nullptr;
        int rc = archive_read_next_header(reader.a, &entry);
        if (rc == ARCHIVE_EOF)
            return true;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            return false;

        const char* rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            return false;
        std::string name = rawName;
        const mode_t type = archive_entry_filetype(entry);
        const bool isDir = type == AE_IFDIR;
        if ((!isDir && type != AE_IFREG) || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return false;
        if (name.size() > kMaxName || dest.size() + name.size() > kMaxName ||
            !SIsSafeRelativePath(name, destFolder.c_str()))
            return false;

        std::string rel = name;
        if (isDir) {
            while (!rel.empty() && rel.back() == '/')
                rel.pop_back();
            if (rel.empty())
                continue;  // the archive's root
        } else if (rel.back() == '/') {
            return false;
        }
        if (!fullPaths) {
            std::size_t slash = rel.rfind('/');
            if (slash != std::string::npos)
                rel.erase(0, slash + 1);
        }
        const std::string outPath = dest + rel;

        if (fullPaths) {
            std::size_t slash = outPath.rfind('/');
            if (slash != std::string::npos && slash > 0 && !SCreateDirectory(outPath.substr(0, slash).c_str(), false))
                return false;
        }
        if (isDir) {
            if (!SCreateDirectory(outPath.c_str(), false))
                return false;
            continue;
        }
        if (names)
            names->push_back(name);
        if (!ExtractFile(reader.a, outPath, buffer))
            return false;
    }
}

bool SExtract7zArchive(const char* archive, std::vector<std::string>* names, int flag, const char* destDir)
{
    return SExtract7zFiles(archive, names, flag ? 1 : 0, destDir);
}

bool SUtf16ToUtf8(char* dest, std::size_t* destLen, const uint16_t* text, std::size_t count)
{
    if (!destLen || (!text && count))
        return false;
    const std::size_t capacity = dest ? *destLen : 0;
    std::size_t len = 0;
    for (std::size_t i = 0; i < count;) {
        uint32_t value = text[i++];
        if (SIsUtf16High(value) || SIsUtf16Low(value)) {
            if (!SIsUtf16High(value) || i == count)
                return false;
            uint32_t low = text[i++];
            if (!SIsUtf16Low(low))
                return false;
            value = SUtf16Join(value, low);
        }
        unsigned char bytes[4];
        std::size_t n;
        if (value < 0x80) {
            bytes[0] = static_cast<unsigned char>(value);
            n = 1;
        } else if (value < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (value >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            n = 2;
        } else if (value < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (value >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (value >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            n = 4;
        }
        if (dest) {
            if (capacity - len < n)
                return false;
            std::memcpy(dest + len, bytes, n);
        }
        len += n;
    }
    *destLen = len;
    return true;
}

bool SCreateFolder7z(const uint16_t* path)
{
    if (!path)
        return false;
    std::size_t count = 0;
    while (path[count])
        ++count;
    std::size_t len = 0;
    if (!SUtf16ToUtf8(nullptr, &len, path, count))
        return false;
    std::string utf8(len, '\0');
    if (!SUtf16ToUtf8(&utf8[0], &len, path, count))
        return false;
    return SCreateDirectory(utf8.c_str(), false);
}
