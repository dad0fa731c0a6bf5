// The heap wrappers of the script packages, with the record of the blocks they handed out.
#include "script/script_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Blocks handed out to scripts, with their sizes: a script may pass any userdata back, and
// only these may be freed or copied from.
std::mutex g_BlockMutex;
std::unordered_map<void*, size_t>& Blocks()
{
    static std::unordered_map<void*, size_t> blocks;
    return blocks;
}

void* NewBlock(size_t size)
{
    if (size == 0)
        return nullptr;
    void* p = malloc(size);
    if (p == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_BlockMutex);
    Blocks()[p] = size;
    return p;
}

// Looks p up in the record, removing it when forget is set; false (and nothing freed) when it is
// not one of ours.
bool LookUpBlock(void* p, size_t* size, bool forget)
{
    if (p == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(g_BlockMutex);
    auto it = Blocks().find(p);
    if (it == Blocks().end())
        return false;
    if (size)
        *size = it->second;
    if (forget)
        Blocks().erase(it);
    return true;
}

bool ForgetBlock(void* p, size_t* size) { return LookUpBlock(p, size, true); }
bool FindBlock(void* p, size_t* size) { return LookUpBlock(p, size, false); }

}  // namespace

void* SScriptCMalloc(size_t* size)
{
    return size ? NewBlock(*size) : nullptr;
}

void* SScriptCRealloc(void* p, size_t* size)
{
    if (ForgetBlock(p, nullptr))
        free(p);
    return size ? NewBlock(*size) : nullptr;
}

void* SScriptCReallocKeep(void* p, size_t* size, size_t* keep)
{
    const size_t newSize = size ? *size : 0;
    if (newSize == 0) {
        if (ForgetBlock(p, nullptr))
            free(p);
        return nullptr;
    }
    void* q = NewBlock(newSize);
    if (q == nullptr)
        return nullptr;  // the old block stays
    size_t oldSize = 0;
    if (FindBlock(p, &oldSize)) {
        const size_t n = std::min({keep ? *keep : 0, newSize, oldSize});
        if (n)
            memcpy(q, p, n);
        ForgetBlock(p, nullptr);
        free(p);
    }
    return q;
}

void SScriptCFree(void* p)
{
    if (ForgetBlock(p, nullptr))
        free(p);
}

size_t SScriptCBlockCount()
{
    std::lock_guard<std::mutex> lock(g_BlockMutex);
    return Blocks().size();
}

