// ZNV_ASSERT: a rule an interface's caller must keep. Broken, it writes one line through the log
// sink (trace channel: the client log and the system log) naming the check, its file and line,
// why it holds and the values given, then stops the program in every build (the crash handler
// writes its dump): a caller's bug never becomes a silent early return. It costs one branch where
// it holds, so release builds keep it. Outside input gets an error and a log line, never this.
//   ZNV_ASSERT(p != nullptr, "callers pass a node");
//   ZNV_ASSERT(i < n, "an index inside the table", "i=%d n=%d", i, n);
#pragma once

[[noreturn]] void SAssertFailed(const char* expr, const char* file, int line, const char* why);
[[noreturn]] void SAssertFailed(const char* expr, const char* file, int line, const char* why, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

#define ZNV_ASSERT(cond, ...) \
    ((cond) ? static_cast<void>(0) : ::SAssertFailed(#cond, __FILE__, __LINE__, __VA_ARGS__))
