// Descriptor reads for the file layer where a failed read (count -1) is a failure, never data.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/filesys.h"

namespace znvfile {

// text into buffer of size bytes, cut to fit, always ended by a zero; text and buffer may overlap.
inline void CopyCut(const char* text, char* buffer, int size)
{
    size_t n = strlen(text);
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memmove(buffer, text, n);
    buffer[n] = 0;
}

// Bytes read (> 0), 0 at the end of the file, -1 on a read error or a bad descriptor.
inline long long ReadSome(int fd, void* buffer, unsigned int size)
{
    if (fd < 0 || buffer == nullptr)
        return -1;
    if (size == 0)
        return 0;
    int64_t count = 0;
    if (!SReadFile(fd, buffer, size, &count))
        return count < 0 ? -1 : 0;
    return count < 0 ? -1 : static_cast<long long>(count);
}

// True when exactly `size` bytes were read; a short file or a read error is false.
inline bool ReadAll(int fd, void* buffer, size_t size)
{
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        const unsigned int piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
        const long long got = ReadSome(fd, p, piece);
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace znvfile
