// File-system, path and text primitives over POSIX descriptors and folder calls.
#include "system/filesys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Joins dir + "/" + name into a path buffer; false (ENAMETOOLONG) when it does not fit.
bool JoinPath(char (&out)[SPATH_BUF], const char* dir, const char* name)
{
    std::size_t a = std::strlen(dir);
    std::size_t b = std::strlen(name);
    if (a + 1 + b >= SPATH_BUF) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, dir, a);
    out[a] = '/';
    std::memcpy(out + a + 1, name, b + 1);
    return true;
}

// Lists a folder's entry names (raw, without "." and ".."). With noFollow a folder that is a
// symbolic link is not opened, so recursive operations never walk into a link's target.
bool ListEntries(const char* folder, bool noFollow, std::vector<std::string>& names)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (noFollow)
        flags |= O_NOFOLLOW;
    int fd = open(folder, flags);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    // On success fdopendir takes over fd and closedir closes it, so only a failure leaves fd to be
    // closed here.
    if (!dir) {
        close(fd);
        return false;
    }
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    closedir(dir);
    return true;
}

bool IsRealDirectory(const struct stat& st) { return S_ISDIR(st.st_mode); }

// Recreates the link with the same text, so a relative link then resolves from the target's own
// folder. An existing target is kept and counted as success unless overwrite is set; lstat also
// finds a link that points nowhere.
bool CopyLink(const char* source, const char* target, bool overwrite)
{
    std::vector<char> dest(PATH_MAX);
    ssize_t n = readlink(source, dest.data(), dest.size() - 1);
    if (n < 0)
        return false;
    dest[static_cast<std::size_t>(n)] = '\0';
    struct stat st;
    if (lstat(target, &st) == 0) {
        if (!overwrite)
            return true;
        if (!SDeletePath(target))
            return false;
    }
    return symlink(dest.data(), target) == 0;
}

// Streams an open regular file into the replacer.
bool CopyInto(int in, SFileReplacer& out)
{
    char block[8192];
    for (;;) {
        int64_t got = 0;
        if (!SReadFile(in, block, sizeof(block), &got))
            return got == 0;  // 0: end of file; -1: read error
        if (!out.Write(block, static_cast<std::size_t>(got)))
            return false;
    }
}

// Opens a regular file for copying; -1 (errno ENOTSUP) for anything else.
int OpenRegular(const char* source, struct stat& st)
{
    // O_NONBLOCK: a pipe swapped in after the type check must not block the open.
    int in = open(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return -1;
    // Checked on the open descriptor, so the answer describes the very file that will be read,
    // whatever the path names by now. O_NOFOLLOW has already refused a link as the last component.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        errno = ENOTSUP;
        return -1;
    }
    return in;
}

// Writes through a temporary file, so a copy that breaks off leaves the old target as it was.
// Without overwrite, an existing target counts as success and is not touched.
bool CopyFile(const char* source, const char* target, bool overwrite)
{
    struct stat st;
    int in = OpenRegular(source, st);
    if (in < 0)
        return false;
    if (!overwrite && SIsPathExist(target)) {
        close(in);
        return true;
    }
    // A copy takes the source's permission bits, as it always did.
    SFileReplacer out;
    bool ok = out.Begin(target, static_cast<int>(st.st_mode & 07777)) && CopyInto(in, out);
    int err = errno;
    close(in);
    if (ok)
        ok = out.Commit();
    else
        errno = err;
    return ok;
}

}  // namespace

int SCreateFile(const char* path, int flags)
{
    if (!path)
        return -1;
    int oflags = O_RDWR | O_CREAT | O_CLOEXEC;
    // Without SFILE_TRUNCATE an existing file makes the call fail with EEXIST, so old contents are
    // not opened by mistake.
    oflags |= (flags & SFILE_TRUNCATE) ? O_TRUNC : O_EXCL;
    mode_t mode = (flags & SFILE_EXEC) ? 0775 : 0664;
    return open(path, oflags, mode);
}

int SOpenFile(const char* path, int flags)
{
    if (!path)
        return -1;
    int oflags = O_CLOEXEC;
    if (flags & SFILE_WRITE) {
        oflags |= O_RDWR;
        if (flags & SFILE_TRUNCATE)
            oflags |= O_TRUNC;
    } else {
        oflags |= O_RDONLY;
    }
    return open(path, oflags);
}

namespace {

// One read or write with the checks both share: *count is 0 on a refused call and -1 on a negative
// size; a call cut short by a signal is tried again.
template <typename Buffer, typename Io>
bool Transfer(int fd, Buffer buffer, int64_t size, int64_t* count, Io io)
{
    if (count)
        *count = 0;
    if (fd == -1 || !buffer)
        return false;
    if (size < 0) {
        errno = EINVAL;
        if (count)
            *count = -1;
        return false;
    }
    ssize_t n;
    do {
        n = io(fd, buffer, static_cast<std::size_t>(size));
    } while (n < 0 && errno == EINTR);
    if (count)
        *count = n;
    // True may come with a count below size, so callers that need the whole amount must check it
    // and go on. End of file gives false with a count of 0, a failed call false with -1.
    return n > 0;
}

}  // namespace

bool SReadFile(int fd, void* buffer, int64_t size, int64_t* count)
{
    return Transfer(fd, buffer, size, count, ::read);
}

bool SWriteFile(int fd, const void* data, int64_t length, int64_t* count)
{
    return Transfer(fd, data, length, count, ::write);
}

int64_t SSeekFile(int fd, int64_t offset, int origin)
{
    if (fd == -1)
        return -1;
    int whence;
    switch (origin) {
    case SSEEK_BEGIN: whence = SEEK_SET; break;
    case SSEEK_CURRENT: whence = SEEK_CUR; break;
    case SSEEK_END: whence = SEEK_END; break;
    default: errno = EINVAL; return -1;
    }
    return lseek(fd, static_cast<off_t>(offset), whence);
}

int64_t STellFile(int fd)
{
    if (fd == -1)
        return -1;
    return lseek(fd, 0, SEEK_CUR);
}

int64_t SGetFileSize(int fd)
{
    struct stat st;
    if (fd == -1 || fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t SGetPathSize(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return -1;
    return st.st_size;
}

// A bad descriptor, or one that cannot seek such as a pipe, counts as being at the end, so a loop
// that reads until then stops. A position past the size counts too.
bool SIsFileEnd(int fd)
{
    if (fd == -1)
        return true;
    int64_t pos = STellFile(fd);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return pos == -1;
    return pos == -1 || pos >= st.st_size;
}

int SCloseFile(int fd)
{
    if (fd == -1)
        return -1;
    return close(fd);
}

bool SIsPathExist(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0;
}

bool SIsDirectory(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool SIsRegularFile(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Makes missing parents first by calling itself on the part before the last slash: for a/b/c with
// only a present, it makes a/b, then a/b/c. For a/b/ the inner call already makes the folder, and
// the EEXIST that mkdir then reports is accepted below.
bool SCreateDirectory(const char* path, bool deleteFirst)
{
    if (!path)
        return false;
    // Old contents that cannot be removed must not pass for a fresh folder.
    if (deleteFirst && SIsPathExist(path) && !SDeletePath(path))
        return false;
    const char* slash = std::strrchr(path, '/');
    if (slash && slash != path) {
        std::size_t len = static_cast<std::size_t>(slash - path);
        if (len >= SPATH_BUF) {
            errno = ENAMETOOLONG;
            return false;
        }
        char parent[SPATH_BUF];
        std::memcpy(parent, path, len);
        parent[len] = '\0';
        if (!SIsPathExist(parent) && !SCreateDirectory(parent, deleteFirst))
            return false;
    }
    if (mkdir(path, 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // "Exists" only counts when what exists is a folder.
    if (SIsDirectory(path))
        return true;
    errno = ENOTDIR;
    return false;
}

bool SDeletePath(const char* path)
{
    if (!path)
        return false;
    struct stat st;
    if (lstat(path, &st) != 0)
        return false;
    if (!IsRealDirectory(st))
        return unlink(path) == 0;
    std::vector<std::string> names;
    // The names are gathered and the folder closed before going deeper, so the recursion does not
    // hold one open descriptor per level. If the listing fails, the rmdir below still reports a
    // folder that is not empty.
    ListEntries(path, true, names);
    bool all = true;
    for (const std::string& name : names) {
        char child[SPATH_BUF];
        // The old value of all comes last so that one failure does not skip the remaining
        // deletions; the result is still false in the end.
        all = JoinPath(child, path, name.c_str()) && SDeletePath(child) && all;
    }
    return rmdir(path) == 0 && all;
}

// A real folder is rebuilt entry by entry at the target and its source removed afterwards.
// Anything else, a link included, is renamed as a single entry.
bool SMovePath(const char* source, const char* target, bool overwrite)
{
    if (!source || !target)
        return false;
    struct stat st;
    if (lstat(source, &st) != 0 || !IsRealDirectory(st))
        return rename(source, target) == 0;
    // With overwrite an existing target is deleted first; without it the entries are merged into
    // the folder already there.
    if (!SCreateDirectory(target, overwrite))
        return false;
    std::vector<std::string> names;
    if (!ListEntries(source, true, names))
        return false;
    bool all = true;
    for (const std::string& name : names) {
        char from[SPATH_BUF];
        char to[SPATH_BUF];
        if (!JoinPath(from, source, name.c_str()) || !JoinPath(to, target, name.c_str()) ||
            !SMovePath(from, to, overwrite))
            all = false;
    }
    // Removing the source after a failed entry would lose that entry.
    if (!all)
        return false;
    return SDeletePath(source);
}

bool SCopyPath(const char* source, const char* target, bool overwrite)
{
    if (!source || !target)
        return false;
    struct stat st;
    if (lstat(source, &st) != 0)
        return false;
    // lstat describes the link itself, so a link to a folder is recreated instead of walked into,
    // which also keeps links that point back upwards from causing endless recursion.
    if (S_ISLNK(st.st_mode))
        return CopyLink(source, target, overwrite);
    if (S_ISREG(st.st_mode))
        return CopyFile(source, target, overwrite);
    if (!IsRealDirectory(st)) {
        errno = ENOTSUP;  // pipes, sockets and devices are not copied
        return false;
    }
    if (!SCreateDirectory(target, overwrite))
        return false;
    std::vector<std::string> names;
    if (!ListEntries(source, true, names))
        return false;
    bool all = true;
    for (const std::string& name : names) {
        char from[SPATH_BUF];
        char to[SPATH_BUF];
        if (!JoinPath(from, source, name.c_str()) || !JoinPath(to, target, name.c_str()) ||
            !SCopyPath(from, to, overwrite))
            all = false;
    }
    return all;
}

bool SSetCurrentDir(const char* path)
{
    return path && chdir(path) == 0;
}

bool SForEachEntry(const char* folder, SEntryProc proc, void* userData)
{
    if (!folder || !proc)
        return false;
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        char name[sizeof(e->d_name)];
        SCopyPathNormalized(e->d_name, name, sizeof(name));
        proc(name, userData);
    }
    closedir(dir);
    return true;
}

void SNormalizeSlashes(char* text)
{
    if (!text)
        return;
    // The library's search: most paths hold no backslash at all.
    for (char* at = std::strchr(text, '\\'); at != nullptr; at = std::strchr(at + 1, '\\'))
        *at = '/';
}

// Cuts a source that is too long to size - 1 bytes and still terminates it, without reporting the
// cut: a\b\c with size 4 gives a/b.
void SCopyPathNormalized(const char* source, char* dest, std::size_t size)
{
    if (!dest || size == 0)
        return;
    if (!source) {
        dest[0] = '\0';
        return;
    }
    std::size_t n = strnlen(source, size - 1);
    std::memcpy(dest, source, n);
    dest[n] = '\0';
    SNormalizeSlashes(dest);
}

// Leaves one slash at the seam: a with b, a/ with b, a with /b and a/ with /b all give a/b. On
// false, path is unchanged. name must not point into path, because memcpy needs separate ranges.
bool SPathAppend(char* path, std::size_t size, const char* name)
{
    if (!path || !name || size == 0)
        return false;
    std::size_t len = strnlen(path, size);
    if (len == size)
        return false;  // not terminated inside its buffer
    if (len == 0)
        return true;
    bool pathSlash = path[len - 1] == '/' || path[len - 1] == '\\';
    bool nameSlash = name[0] == '/' || name[0] == '\\';
    std::size_t keep = len;
    if (pathSlash && nameSlash)
        --keep;
    bool addSlash = !pathSlash && !nameSlash;
    std::size_t nameLen = std::strlen(name);
    if (keep + (addSlash ? 1 : 0) + nameLen >= size)
        return false;
    if (addSlash)
        path[keep++] = '/';
    std::memcpy(path + keep, name, nameLen + 1);
    SNormalizeSlashes(path);
    return true;
}

// Gives a for a/b and an empty string for /a. A name without a slash returns false and leaves dest
// alone, so callers can tell the root from the current folder, as Commit does.
bool SGetParentDir(const char* path, char* dest, std::size_t size)
{
    if (!path || !dest || size == 0)
        return false;
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return false;
    std::size_t len = static_cast<std::size_t>(slash - path);
    if (len >= size)
        return false;
    std::memcpy(dest, path, len);
    dest[len] = '\0';
    return true;
}

void SStrLower(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

// Works in place, since each byte read writes at most one and dst cannot overtake src.
// ./Data\A.TXT becomes data/a.txt.
void SNormalizePakPath(char* text, bool dropTrailingSlash)
{
    if (!text)
        return;
    const char* src = text;
    if (src[0] == '.')
        src += (src[1] == '/' || src[1] == '\\') ? 2 : 1;
    char* dst = text;
    for (; *src; ++src) {
        char c = *src;
        if (c == '\r' || c == '\n')
            continue;
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        *dst++ = c;
    }
    *dst = '\0';
    // The dst != text test covers an empty result, where dst[-1] would lie before the buffer. One
    // slash is dropped, so a// becomes a/.
    if (dropTrailingSlash && dst != text && dst[-1] == '/')
        dst[-1] = '\0';
}

int64_t SAToI64(const char* text)
{
    if (!text)
        return 0;
    return std::strtoll(text, nullptr, 10);
}

// dest needs 2 * length + 1 bytes: the bytes 0x0A and 0xFF become 0AFF plus the terminator, and 4
// is returned.
int SToHexString(const void* bytes, char* dest, int length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (!dest)
        return 0;
    if (length <= 0 || !bytes) {
        dest[0] = '\0';
        return 0;
    }
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < length; ++i) {
        dest[2 * i] = kDigits[p[i] >> 4];
        dest[2 * i + 1] = kDigits[p[i] & 0x0F];
    }
    dest[2 * length] = '\0';
    return 2 * length;
}

// --- SFileReplacer ---

SFileReplacer::~SFileReplacer() { Abandon(); }

// Creates the temporary file next to the target, because rename can replace a file in one step
// only within one file system. An object handles one replacement at a time: a second Begin before
// Commit or Abandon fails with EINVAL.
bool SFileReplacer::Begin(const char* path, int mode)
{
    if (!path || !*path || m_Fd >= 0) {
        errno = EINVAL;
        return false;
    }
    m_Path = path;
    m_Temp = m_Path + ".XXXXXX";
    m_Mode = mode;
    m_Failed = false;
    m_Fd = mkostemp(&m_Temp[0], O_CLOEXEC);
    if (m_Fd < 0) {
        m_Temp.clear();
        return false;
    }
    return true;
}

// The first failure sticks, so a caller may skip checking single writes and rely on Commit, which
// does not replace the target once m_Failed is set.
bool SFileReplacer::Write(const void* data, std::size_t size)
{
    if (m_Fd < 0 || m_Failed) {
        m_Failed = true;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(m_Fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            m_Failed = true;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SFileReplacer::Commit()
{
    if (m_Fd < 0)
        return false;
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an empty or partial file.
    bool ok = !m_Failed && fsync(m_Fd) == 0;
    if (ok) {
        struct stat old;
        const bool existed = stat(m_Path.c_str(), &old) == 0;
        if (existed && fchown(m_Fd, old.st_uid, old.st_gid) != 0) {
            // Keeping our own owner is harmless when we may not give the file away.
        }
        // An explicit mode wins, then the bits of the replaced file, then 0664. fchmod comes after
        // fchown because a change of owner can clear the set-user-ID and set-group-ID bits, and
        // the umask does not apply to it.
        const mode_t bits = m_Mode >= 0 ? static_cast<mode_t>(m_Mode) : existed ? old.st_mode & 07777 : 0664;
        ok = fchmod(m_Fd, bits) == 0;
    }
    int err = errno;
    // close can report a late write error, which must stop the rename; an earlier error keeps its
    // own errno.
    if (close(m_Fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    m_Fd = -1;
    if (ok && rename(m_Temp.c_str(), m_Path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(m_Temp.c_str());
        m_Temp.clear();
        errno = err;
        return false;
    }
    m_Temp.clear();
    // The rename itself lasts once the folder's entry is on disk.
    char folder[PATH_MAX] = ".";
    if (!SGetParentDir(m_Path.c_str(), folder, sizeof(folder)) || folder[0] == '\0')
        std::strcpy(folder, m_Path[0] == '/' ? "/" : ".");
    {
        int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return true;
}

// Does nothing after Commit on an open replacement, which leaves m_Fd at -1 and m_Temp empty, so
// the destructor can call it in every state. Before that it deletes the temporary file, and the
// target stays as it was.
void SFileReplacer::Abandon()
{
    if (m_Fd >= 0) {
        close(m_Fd);
        m_Fd = -1;
    }
    if (!m_Temp.empty()) {
        unlink(m_Temp.c_str());
        m_Temp.clear();
    }
}

bool SReplaceFile(const char* path, const void* data, std::size_t size, int mode)
{
    SFileReplacer out;
    return out.Begin(path, mode) && out.Write(data, size) && out.Commit();
}

bool SReplaceFileByCopy(const char* source, const char* target)
{
    struct stat st;
    int in = source ? OpenRegular(source, st) : -1;
    if (in < 0)
        return false;
    SFileReplacer out;
    // With -1, Commit keeps the bits of the file being replaced; only a new target takes those of
    // the source.
    const int mode = SIsPathExist(target) ? -1 : static_cast<int>(st.st_mode & 07777);
    bool ok = out.Begin(target, mode) && CopyInto(in, out);
    int err = errno;
    close(in);
    if (ok)
        return out.Commit();
    errno = err;
    return false;
}

// Flushes the source and gives it the old target's bits, and its owner where permitted, before the
// rename, so the file is complete and has the expected access from the moment it appears under
// target.
bool SReplaceFileByMove(const char* source, const char* target)
{
    if (!source || !target || !*target) {
        errno = EINVAL;
        return false;
    }
    struct stat st;
    int fd = OpenRegular(source, st);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    struct stat old;
    if (ok && stat(target, &old) == 0) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Keeping our own owner is harmless when we may not give the file away.
        }
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    int err = errno;
    close(fd);
    if (!ok) {
        errno = err;
        return false;
    }
    if (rename(source, target) == 0)
        return true;
    // EXDEV means the paths lie on different file systems, where rename cannot work. The contents
    // are copied instead, and the source is removed only after that copy is committed.
    if (errno != EXDEV)
        return false;
    if (!SReplaceFileByCopy(source, target))
        return false;
    unlink(source);
    return true;
}

// Walks the path component by component and refuses a leading slash, a backslash, a NUL and any
// component equal to .., so a/../b fails while a..b passes. With folder given, the components
// found below it must not be symbolic links either; an empty folder means the current one.
bool SIsSafeRelativePath(const std::string& path, const char* folder)
{
    // The explicit length 2 keeps the NUL in the search set; built from the literal alone, the
    // string would end before it.
    if (path.empty() || path[0] == '/' || path.find_first_of(std::string("\\\0", 2)) != std::string::npos)
        return false;
    std::string below = folder && *folder ? std::string(folder) : std::string(".");
    bool named = false;
    bool checkLinks = folder != nullptr;
    std::size_t start = 0;
    // The <= lets a trailing slash yield one last empty component: for a/ the second pass starts
    // at 2, finds len 0, and start becomes 3, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::size_t len = end - start;
        if (len == 2 && path.compare(start, 2, "..") == 0)
            return false;
        if (len > 0 && !(len == 1 && path[start] == '.')) {
            named = true;
            if (checkLinks) {
                below += '/';
                below.append(path, start, len);
                struct stat st;
                if (lstat(below.c_str(), &st) != 0)
                    checkLinks = false;  // nothing further down exists yet
                else if (S_ISLNK(st.st_mode))
                    return false;
            }
        }
        start = end + 1;
    }
    return named;
}
