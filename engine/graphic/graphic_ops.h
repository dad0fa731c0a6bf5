// The queued-operation pattern of the facade's operation files: the worker runs at once in
// single-threaded mode; otherwise the arguments cross the command ring in a flat record whose
// executor runs the same worker on the render thread.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/graphic/graphic.h"

namespace SGraphicOps {

// Bounded copy with the last byte forced to NUL; a null text gives an empty field.
template <size_t N>
void CopyText(char (&dst)[N], const char* src)
{
    if (!src) {
        dst[0] = 0;
        return;
    }
    // The rest of the field is zeroed: records are compared and copied whole.
    const size_t n = strnlen(src, N - 1);
    memcpy(dst, src, n);
    memset(dst + n, 0, N - n);
}

// Holds an SMutex for a scope.
class SLockGuard {
public:
    explicit SLockGuard(SMutex& m) : m_M(m) { m_M.Lock(); }
    ~SLockGuard() { m_M.Unlock(); }
    SLockGuard(const SLockGuard&) = delete;
    SLockGuard& operator=(const SLockGuard&) = delete;

private:
    SMutex& m_M;
};

template <class Args>
struct SArgsRecord {
    SCommandHeader h;
    Args a;
};

template <class Args, void (*Worker)(SGraphic*, const Args&)>
void ExecArgs(void* consumer, const void* data)
{
    SArgsRecord<Args> r = SLoadRecord<SArgsRecord<Args>>(data);
    Worker(static_cast<SGraphic*>(consumer), r.a);
}

template <class Args, void (*Worker)(SGraphic*, const Args&)>
void Dispatch(SGraphic* g, const Args& args, const char* name, int blocking = 0)
{
    static_assert(std::is_trivially_copyable<Args>::value, "arguments are flat copies");
    if (!g->IsMultiThread()) {
        Worker(g, args);
        return;
    }
    SArgsRecord<Args> r;
    memset(&r, 0, sizeof(r));
    r.h.pfnExec = &ExecArgs<Args, Worker>;
    r.a = args;
    g->QueueCommand(r, name, blocking);
}

}  // namespace SGraphicOps
