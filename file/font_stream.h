// The shared font file handle and the FreeType stream that reads path-based fonts through SFile,
// so fonts in paks and in the update store open like any other file.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

class SFile;

// The UI toolkit's one font file handle, created closed at start-up and kept for the life of the
// process; null before that. Main thread (or whichever thread loads fonts), one stream at a time.
SFile* SGetFontFile();
void SSetFontFile(SFile* file);

// False for a null handle or path, else SFile::Open(path, no pak name, mode 2, 1).
int SFontFileOpen(SFile* file, const char* path);
// 0 for a null buffer or handle, else the byte count SFile::Read reports.
uint32_t SFontFileRead(void* buffer, uint32_t size, SFile* file);
// -1 for a null handle, else SFile::Seek(offset, no high word, whence).
long SFontFileSeek(SFile* file, long offset, int whence);
// 0 for a null handle, else SFile::GetSize without high word.
uint32_t SFontFileSize(SFile* file);

// Fills a FreeType stream record that reads `path` through the shared font file.
// 0 on success; FT_Err_Invalid_Stream_Handle for a null stream; FT_Err_Cannot_Open_Resource when
// there is no shared font file or the open fails (also while another stream holds it).
FT_Error SFontStreamOpen(FT_Stream stream, const char* path);

// Opens a face from `path` through the shared font file (FT_Open_Face with FT_OPEN_STREAM).
// The face must be released with FT_Done_Face before the next one is opened this way.
FT_Error SFontOpenFace(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face);

// A FreeType memory manager over the process heap, for FT_New_Library; free with SFontDoneMemory.
FT_Memory SFontNewMemory();
void SFontDoneMemory(FT_Memory memory);
