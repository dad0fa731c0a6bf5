// FreeType stream over the shared font file handle and a heap memory manager for FreeType.
#include "file/font_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "file/sfile.h"

namespace {

SFile* g_FontFile = nullptr;

// The shared handle serves one path-based stream at a time, so one record suffices; FreeType
// does not free a stream it was handed.
FT_StreamRec g_FontStream;

unsigned long StreamRead(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    SFile* file = static_cast<SFile*>(stream->descriptor.pointer);
    if (file == nullptr)
        return count == 0 ? 1 : 0;
    if (count == 0 && offset > stream->size)
        return 1;
    if (offset > stream->size)
        return 0;
    // Compare with the handle's own position: a backward seek of a deflated font entry restarts
    // its inflate, so seeks are issued only when needed.
    if (file->Tell() != offset && SFontFileSeek(file, static_cast<long>(offset), 0) != static_cast<long>(offset))
        return 0;
    if (count == 0)
        return 0;
    unsigned long done = 0;
    while (done < count) {
        const uint32_t piece = count - done > 0x40000000ul ? 0x40000000u : static_cast<uint32_t>(count - done);
        const uint32_t got = SFontFileRead(buffer + done, piece, file);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void StreamClose(FT_Stream stream)
{
    if (SFile* file = static_cast<SFile*>(stream->descriptor.pointer))
        file->Close();
    stream->descriptor.pointer = nullptr;
    stream->base = nullptr;
    stream->size = 0;
}

void* HeapAlloc(FT_Memory, long size) { return malloc(static_cast<size_t>(size)); }
void HeapFree(FT_Memory, void* block) { free(block); }
void* HeapRealloc(FT_Memory, long, long newSize, void* block) { return realloc(block, static_cast<size_t>(newSize)); }

}  // namespace

SFile* SGetFontFile() { return g_FontFile; }

void SSetFontFile(SFile* file) { g_FontFile = file; }

int SFontFileOpen(SFile* file, const char* path)
{
    if (file == nullptr || path == nullptr)
        return 0;
    return file->Open(path, nullptr, 2, 1);
}

uint32_t SFontFileRead(void* buffer, uint32_t size, SFile* file)
{
    if (buffer == nullptr || file == nullptr)
        return 0;
    uint32_t count = 0;
    file->Read(buffer, size, &count);
    return count;
}

long SFontFileSeek(SFile* file, long offset, int whence)
{
    if (file == nullptr)
        return -1;
    const uint32_t pos = file->Seek(static_cast<int32_t>(offset), nullptr, whence);
    return pos == SFile::kInvalid ? -1 : static_cast<long>(pos);
}

uint32_t SFontFileSize(SFile* file) { return file ? file->GetSize() : 0; }

FT_Error SFontStreamOpen(FT_Stream stream, const char* path)
{
    if (stream == nullptr)
        return FT_Err_Invalid_Stream_Handle;
    SFile* file = SGetFontFile();
    if (file == nullptr || !SFontFileOpen(file, path))
        return FT_Err_Cannot_Open_Resource;
    const uint32_t size = SFontFileSize(file);
    if (size == SFile::kInvalid) {
        file->Close();
        return FT_Err_Cannot_Open_Resource;
    }
    stream->size = size;
    stream->pos = 0;
    stream->base = nullptr;
    stream->descriptor.pointer = file;
    stream->pathname.pointer = const_cast<char*>(path);
    stream->read = StreamRead;
    stream->close = StreamClose;
    return 0;
}

FT_Error SFontOpenFace(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face)
{
    // The record belongs to the face that holds the shared file until FT_Done_Face.
    SFile* file = SGetFontFile();
    if (file == nullptr || file->IsOpen())
        return FT_Err_Cannot_Open_Resource;
    memset(&g_FontStream, 0, sizeof(g_FontStream));
    const FT_Error err = SFontStreamOpen(&g_FontStream, path);
    if (err)
        return err;
    // The path pointer is the caller's; the record keeps no copy beyond this call's needs.
    g_FontStream.pathname.pointer = nullptr;
    FT_Open_Args args;
    memset(&args, 0, sizeof(args));
    args.flags = FT_OPEN_STREAM;
    args.stream = &g_FontStream;
    return FT_Open_Face(library, &args, faceIndex, face);
}

FT_Memory SFontNewMemory()
{
    FT_Memory memory = static_cast<FT_Memory>(malloc(sizeof(*memory)));
    if (memory == nullptr)
        return nullptr;
    memory->user = nullptr;
    memory->alloc = HeapAlloc;
    memory->free = HeapFree;
    memory->realloc = HeapRealloc;
    return memory;
}

void SFontDoneMemory(FT_Memory memory) { free(memory); }
