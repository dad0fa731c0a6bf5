// File-system, path and text primitives: thin POSIX wrappers that every file-handling module uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// All functions run on the calling thread and keep no state. Failures are reported through the
// result (false, -1) with the platform's error code left in errno; nothing is logged here.
// Paths are byte strings with "/" between folders; wherever a path is normalised every "\"
// becomes "/".

// Size of the path buffers the folder operations build; a path, or a path joined with an entry
// name, must fit in SPATH_BUF - 1 bytes, otherwise the operation fails with ENAMETOOLONG.
constexpr std::size_t SPATH_BUF = 256;

// Flag bits of SCreateFile and SOpenFile.
enum : int {
    SFILE_WRITE = 2,     // SOpenFile: read-write instead of read-only
    SFILE_EXEC = 4,      // SCreateFile: permission bits 0775 instead of 0664
    SFILE_TRUNCATE = 8,  // SCreateFile: truncate an existing file (clear: fail when it exists);
                         // SOpenFile with SFILE_WRITE: truncate to 0
};

// Origins of SSeekFile.
enum SSeekOrigin : int {
    SSEEK_BEGIN = 0,
    SSEEK_CURRENT = 1,
    SSEEK_END = 2,
};

// Descriptors: -1 means "not open" everywhere.
[[nodiscard]] int SCreateFile(const char* path, int flags);
[[nodiscard]] int SOpenFile(const char* path, int flags);

// Reads up to size bytes. True with the count when bytes were read; false with count 0 at the
// end of the file; false with count -1 on a read error (errno tells why). A -1 descriptor or a
// null buffer gives false. count may be null.
bool SReadFile(int fd, void* buffer, int64_t size, int64_t* count);
// Writes up to length bytes (one write call; check the count for a partial write). Same result
// rule as SReadFile: 0 bytes written gives false with count 0, an error false with count -1.
bool SWriteFile(int fd, const void* data, int64_t length, int64_t* count);

// New position, or -1.
int64_t SSeekFile(int fd, int64_t offset, int origin);
int64_t STellFile(int fd);
// Size from the descriptor's or the path's status, or -1.
int64_t SGetFileSize(int fd);
int64_t SGetPathSize(const char* path);
// True at or beyond the end, and for -1; when the status cannot be read, true only when the
// position cannot be read either.
bool SIsFileEnd(int fd);
int SCloseFile(int fd);

bool SIsPathExist(const char* path);
bool SIsDirectory(const char* path);
bool SIsRegularFile(const char* path);

// Creates the folder and every missing parent (permission bits 0700). With deleteFirst the path
// is deleted first. True when the folder exists afterwards.
[[nodiscard]] bool SCreateDirectory(const char* path, bool deleteFirst);
// Removes a file, or a folder with everything in it. Symbolic links are removed as links; their
// targets are never entered.
bool SDeletePath(const char* path);
// Renames a file (or link); a folder is moved entry by entry into target (created, or recreated
// when overwrite is set) and the source folder is removed only when every entry moved.
[[nodiscard]] bool SMovePath(const char* source, const char* target, bool overwrite);
// Copies a file, or a folder recursively. Without overwrite an existing target file stays
// untouched and counts as success. Symbolic links are copied as links; other special files
// (pipes, sockets, devices) are not copied and make the copy fail.
[[nodiscard]] bool SCopyPath(const char* source, const char* target, bool overwrite);
[[nodiscard]] bool SSetCurrentDir(const char* path);

// The one check for a path taken from outside (archive entry, pak list, update list, updater
// settings) before it is joined below a folder: true when it is not empty, relative, holds no
// ".." component, no backslash and no NUL byte, and names something below the folder (not only "."
// parts). With a folder given, no part of folder/path that already exists may be a symbolic
// link, so a link planted below the folder cannot lead out of it.
[[nodiscard]] bool SIsSafeRelativePath(const std::string& path, const char* folder = nullptr);

// Replaces a file so that it is never missing or cut short: the new bytes go to a temporary file
// in the same folder, are synced, take over the old file's permission bits (and owner and group
// where the process may set them) and are renamed over the path. On any failure the temporary
// file is removed and the old file stays exactly as it was. One replacement per object; any thread.
class SFileReplacer {
public:
    SFileReplacer() = default;
    SFileReplacer(const SFileReplacer&) = delete;
    SFileReplacer& operator=(const SFileReplacer&) = delete;
    // An uncommitted replacement is abandoned.
    ~SFileReplacer();

    // Creates the temporary file beside path. mode -1: the old file's permission bits, or 0664
    // when there is no old file; otherwise these bits.
    [[nodiscard]] bool Begin(const char* path, int mode = -1);
    // Writes every byte or fails; a failure makes Commit fail.
    [[nodiscard]] bool Write(const void* data, std::size_t size);
    // Descriptor of the temporary file, for writers that produce the bytes themselves (-1 before
    // Begin). Report their failures through Fail.
    int GetFd() const { return m_Fd; }
    void Fail() { m_Failed = true; }
    // Syncs, closes and renames into place; false (old file kept) after any failure.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; the old file stays.
    void Abandon();

private:
    std::string m_Path;
    std::string m_Temp;
    int m_Fd = -1;
    int m_Mode = -1;
    bool m_Failed = false;
};

// The whole new content of path in one call (SFileReplacer).
[[nodiscard]] bool SReplaceFile(const char* path, const void* data, std::size_t size, int mode = -1);
// Replaces target with a copy of the regular file source (SFileReplacer); the target keeps its
// own permission bits, a new target gets the source's.
[[nodiscard]] bool SReplaceFileByCopy(const char* source, const char* target);
// Replaces target with the finished regular file source (a download or an extracted file): the
// source is synced, takes the target's permission bits and is renamed over it; across file
// systems it is copied (SReplaceFileByCopy) and then removed. The old target stays on failure.
[[nodiscard]] bool SReplaceFileByMove(const char* source, const char* target);

// Called for every entry except "." and ".." in the order the platform lists them; the name has
// every "\" turned into "/". False when the folder cannot be opened or an argument is null.
typedef void (*SEntryProc)(const char* name, void* userData);
bool SForEachEntry(const char* folder, SEntryProc proc, void* userData);

// Path text. Buffers are NUL-terminated; sizes include the terminator.
void SNormalizeSlashes(char* text);
// Copies at most size - 1 bytes of source, terminates, and turns every "\" into "/".
void SCopyPathNormalized(const char* source, char* dest, std::size_t size);
// Joins name to the text in path with exactly one "/" between them, then turns every "\" into
// "/". An empty path text stays empty. When the result would not fit in size bytes the buffer is
// left unchanged and false is returned.
bool SPathAppend(char* path, std::size_t size, const char* name);
// Copies the text before the last "/"; false when there is no "/" or it does not fit.
bool SGetParentDir(const char* path, char* dest, std::size_t size);
void SStrLower(char* text);
// Normalises, in place, a path into the form by which pak entries and update-store files are
// keyed: a leading "./" or ".\" (or a lone leading ".") is dropped, CR and LF are dropped, "\"
// becomes "/", A-Z become a-z, and with dropTrailingSlash one trailing "/" is dropped.
void SNormalizePakPath(char* text, bool dropTrailingSlash);
// Signed 64-bit value of the leading decimal number (0 for null or no number).
int64_t SAToI64(const char* text);
// Two upper-case hex digits per byte plus a NUL; dest needs 2 * length + 1 bytes. Returns
// 2 * length, or 0 (writing only the NUL) for a length of 0 or less.
int SToHexString(const void* bytes, char* dest, int length);
