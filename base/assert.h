// ZNV_ASSERT: a rule an interface's caller must keep. Broken, it stops the program in every build
// (the crash handler writes its dump), naming the check, its file and line and why it holds:
// a caller's bug never becomes a silent early return. Outside input gets an error, not this.
#pragma once

[[noreturn]] void SAssertFailed(const char* expr, const char* why, const char* file, int line);

#define ZNV_ASSERT(cond, why) \
    ((cond) ? static_cast<void>(0) : ::SAssertFailed(#cond, why, __FILE__, __LINE__))
