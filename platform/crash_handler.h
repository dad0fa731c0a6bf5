// Crash handler: writes a minidump file on a fatal signal and tells a callback about it.
#pragma once

#include <cstddef>

namespace plat {

// Called after a dump was attempted, still inside the signal handler: it must use only
// async-signal-safe calls (no malloc, no stdio, no locks). dumpDir is the installed folder,
// minidumpId the dump's fresh id (the file is dumpDir + "/" + minidumpId + ".dmp"),
// succeeded whether the whole file was written. The result is not used.
using MinidumpCallback = bool (*)(const char* dumpDir, const char* minidumpId, void* context, bool succeeded);

// Length of a minidump id: a random UUID in its 36-character text form.
constexpr std::size_t kMinidumpIdLength = 36;
// Longest dump folder accepted by InstallCrashHandler.
constexpr std::size_t kMaxDumpDirLength = 400;

// True when another process traces this one (a debugger): TracerPid of /proc/self/status is
// not 0. False when the file cannot be read.
bool IsDebuggerAttached();

// Installs the process's handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, with an
// alternate signal stack for the calling thread (so a stack overflow on that thread is still
// caught). On a fatal signal it writes dumpDir/<id>.dmp (MDMP: header, stream directory,
// system info, exception, the crashing thread with its registers and stack, memory list and
// the process's memory map), calls callback (may be null), puts back the handlers that were
// there before and lets the signal take its course.
// False when a handler is installed already, dumpDir is empty or longer than
// kMaxDumpDirLength, or the signals cannot be set. The folder is not created here.
// Main thread, at start, before other threads exist.
bool InstallCrashHandler(const char* dumpDir, MinidumpCallback callback, void* context);

// Puts back the previous handlers (and the previous alternate stack). Same thread rule.
void UninstallCrashHandler();
bool IsCrashHandlerInstalled();

// The launch rule: while a debugger is attached nothing is installed (the debugger should see
// the fault). Otherwise creates the dump folder "dmp" below appDataPath and installs the
// handler for it. True when a handler is installed.
bool InstallCrashHandlerAtLaunch(const char* appDataPath, MinidumpCallback callback, void* context);

}  // namespace plat
