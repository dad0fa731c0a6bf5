// The heap wrappers as scripts see them (SCMalloc, SCRealloc, SCReallocKeep, SCFree): sizes come
// as size_t objects, blocks go back as light userdata. Only blocks these functions handed out
// are ever freed or copied from; any other pointer a script passes is ignored.
// Any thread; the record of blocks is locked.
#pragma once

#include <cstddef>

void* SScriptCMalloc(size_t* size);
void* SScriptCRealloc(void* p, size_t* size);
void* SScriptCReallocKeep(void* p, size_t* size, size_t* keep);
void SScriptCFree(void* p);
// Number of blocks handed out and not freed (tests).
size_t SScriptCBlockCount();
