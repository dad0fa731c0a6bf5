// 7z extraction: unpacks a whole archive below a target folder and lists the extracted files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Any thread; no shared state. Nothing is logged here: callers log a failure.

// Extracts every entry of the 7z archive. With fullPaths (1) the entry's folders are recreated
// below destDir, otherwise only the file name is kept. destDir may be null (current folder);
// when given it ends in "/" and is used as a plain prefix. The name of every file entry (not the
// folders), as stored in the archive ("/" separated, UTF-8), is appended to names in archive
// order. An entry whose name fails SIsSafeRelativePath below destDir, a link entry, or a name (or
// destDir + name) longer than 255 bytes fails the extraction and writes nothing for that entry.
// Each file is written to a temporary file next to it and renamed into place when complete, so
// a damaged entry never replaces a good file. Files extracted before a failure stay on disk and
// in the list. True when every entry was extracted.
bool SExtract7zFiles(const char* archive, std::vector<std::string>* names, int fullPaths, const char* destDir);

// The codec layer's entry point: SExtract7zFiles with the flag normalised to 0 or 1.
bool SExtract7zArchive(const char* archive, std::vector<std::string>* names, int flag, const char* destDir);

// UTF-16 to UTF-8 (a surrogate pair becomes one 4-byte sequence; an unpaired surrogate fails);
// writes no terminator. With dest null only measures. *destLen: on entry the capacity of dest
// (ignored when dest is null), on return the length of the UTF-8 text. False when the text is
// invalid or does not fit.
bool SUtf16ToUtf8(char* dest, std::size_t* destLen, const uint16_t* text, std::size_t count);

// Creates the folder named by a NUL-terminated UTF-16 path (and its missing parents); true when
// the folder exists afterwards (an existing folder counts).
[[nodiscard]] bool SCreateFolder7z(const uint16_t* path);
