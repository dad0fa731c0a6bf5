// Reads a whole file through SFile (update store, paks or disk) into memory, bounded by its size.
#pragma once

#include <string>

namespace znvfile {

// atoi of a text with out-of-range values saturated instead of undefined.
int AtoiSat(const char* text);

// Files of 4 GiB or more are refused.
enum : unsigned long long { kMaxWholeFile = 0xFFFFFFFFull };

// The file's bytes in `text` (text.c_str() is then NUL-terminated). False, with `text` untouched,
// for a null path, an open failure, a size of 4 GiB or more, a short read or a refused allocation.
// `opened`, when given, tells whether the file could be opened at all.
bool ReadWholeFile(const char* path, std::string& text, bool* opened = nullptr);

// Replaces a plain file with the bytes (SReplaceFile), creating missing parent folders; true
// when all were written. On failure the old file is untouched.
[[nodiscard]] bool WriteWholeFile(const char* path, const std::string& bytes);

}  // namespace znvfile
