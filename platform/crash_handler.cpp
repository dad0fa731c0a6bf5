// Crash handler: a minidump writer that runs inside the signal handler with signal-safe calls only.
#include "platform/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/filesys.h"

namespace plat {

namespace {

// Minidump constants (the format's own values).
constexpr uint32_t kMdSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kMdVersion = 0xa793;
constexpr uint32_t kStreamThreadList = 3;
constexpr uint32_t kStreamMemoryList = 5;
constexpr uint32_t kStreamException = 6;
constexpr uint32_t kStreamSystemInfo = 7;
constexpr uint32_t kStreamLinuxMaps = 0x47670009;  // text of /proc/self/maps
constexpr uint32_t kOsLinux = 0x8201;
constexpr uint32_t kStreamCount = 5;

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirEntrySize = 12;
constexpr uint32_t kSystemInfoSize = 56;
constexpr uint32_t kExceptionSize = 168;
constexpr uint32_t kThreadSize = 48;
constexpr uint32_t kMemDescSize = 16;

#if defined(__x86_64__)
constexpr uint16_t kArch = 9;  // AMD64
constexpr uint32_t kContextSize = 1232;
constexpr uint32_t kContextFlags = 0x0010000f;  // AMD64: control, integer, segments, floating point
#elif defined(__aarch64__)
constexpr uint16_t kArch = 12;
constexpr uint32_t kContextSize = 0;  // registers are not recorded on this CPU
#elif defined(__arm__)
constexpr uint16_t kArch = 5;
constexpr uint32_t kContextSize = 0;
#elif defined(__i386__)
constexpr uint16_t kArch = 0;
constexpr uint32_t kContextSize = 0;
#else
constexpr uint16_t kArch = 0xffff;
constexpr uint32_t kContextSize = 0;
#endif

constexpr size_t kStackBytes = 32 * 1024;     // of the crashing thread, from its stack pointer up
constexpr int kStackSearchPages = 256;        // pages above an unmapped stack pointer
constexpr size_t kMapsBytes = 1024 * 1024;    // cap of the memory map text
constexpr size_t kCsdMax = 255;               // characters of the system description
constexpr size_t kAltStackSize = 64 * 1024;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Everything the handler needs, filled at install so the handler itself asks the system little.
struct HandlerState {
    bool installed = false;
    char dumpDir[kMaxDumpDirLength + 1] = {};
    size_t dumpDirLen = 0;
    MinidumpCallback callback = nullptr;
    void* context = nullptr;
    struct sigaction previous[kSignalCount];
    stack_t previousStack{};
    bool stackSet = false;
    size_t pageSize = 4096;
    uint8_t cpuCount = 1;
    uint32_t osMajor = 0, osMinor = 0, osBuild = 0;
    char csd[kCsdMax + 1] = {};
    size_t csdLen = 0;
};

HandlerState g_State;
std::atomic<int> g_Handling{0};
alignas(16) char g_AltStack[kAltStackSize];

uint32_t Align8(uint32_t v) { return (v + 7u) & ~7u; }

// Little-endian field writer over a fixed buffer.
class Fields {
public:
    Fields(uint8_t* base, size_t cap) : m_Base(base), m_Cap(cap) {}
    void At(uint32_t offset) { m_Pos = offset; }
    void U8(uint8_t v) { Byte(v); }
    void U16(uint16_t v) { for (int i = 0; i < 2; ++i) Byte(uint8_t(v >> (8 * i))); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) Byte(uint8_t(v >> (8 * i))); }
    void U64(uint64_t v) { for (int i = 0; i < 8; ++i) Byte(uint8_t(v >> (8 * i))); }
    void Zero(size_t n) { while (n--) Byte(0); }
    void Bytes(const void* p, size_t n) { const uint8_t* b = static_cast<const uint8_t*>(p); while (n--) Byte(*b++); }
    uint32_t Pos() const { return uint32_t(m_Pos); }
    bool Ok() const { return m_Ok; }

private:
    // Kept out of line: inlined into the long record writers it trips a false overflow warning.
    __attribute__((noinline)) void Byte(uint8_t v)
    {
        if (m_Pos < m_Cap)
            m_Base[m_Pos] = v;
        else
            m_Ok = false;
        ++m_Pos;
    }
    uint8_t* m_Base;
    size_t m_Cap;
    size_t m_Pos = 0;
    bool m_Ok = true;
};

// write(2) through the raw system call: memory checkers hook write() and would flag the reads
// of stack red zones; the kernel reports unmapped memory with EFAULT instead of faulting.
ssize_t RawWrite(int fd, const void* data, size_t len)
{
    return static_cast<ssize_t>(syscall(SYS_write, fd, data, len));
}

bool WriteAll(int fd, const void* data, size_t len)
{
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = RawWrite(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= size_t(n);
    }
    return true;
}

// Copies memory from start upwards, page by page, until max bytes or the first unmapped page.
uint32_t CopyMemory(int fd, uintptr_t start, size_t max)
{
    size_t total = 0;
    uintptr_t p = start;
    while (total < max) {
        size_t toPageEnd = g_State.pageSize - (p % g_State.pageSize);
        size_t chunk = toPageEnd < max - total ? toPageEnd : max - total;
        ssize_t n = RawWrite(fd, reinterpret_cast<const void*>(p), chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += size_t(n);
        p += size_t(n);
        if (size_t(n) < chunk)
            break;
    }
    return uint32_t(total);
}

// Copies /proc/self/maps (up to kMapsBytes) to fd; the number of bytes written.
uint32_t CopyMaps(int fd)
{
    int in = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 0;
    char buf[2048];
    size_t total = 0;
    while (total < kMapsBytes) {
        ssize_t n = read(in, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size_t take = size_t(n) < kMapsBytes - total ? size_t(n) : kMapsBytes - total;
        if (!WriteAll(fd, buf, take))
            break;
        total += take;
    }
    close(in);
    return uint32_t(total);
}

// A random UUID (version 4) as 36 lower-case characters and a NUL.
void MakeId(char* out)
{
    uint8_t b[16] = {};
    bool got = false;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        got = read(fd, b, sizeof(b)) == ssize_t(sizeof(b));
        close(fd);
    }
    if (!got) {
        struct timespec ts {};
        clock_gettime(CLOCK_REALTIME, &ts);
        uint64_t x = uint64_t(ts.tv_sec) * 1000000007ull ^ uint64_t(ts.tv_nsec) ^ (uint64_t(getpid()) << 32);
        for (int i = 0; i < 16; ++i) {
            x += 0x9e3779b97f4a7c15ull;  // splitmix64 step
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            b[i] = uint8_t(z ^ (z >> 31));
        }
    }
    b[6] = uint8_t((b[6] & 0x0f) | 0x40);
    b[8] = uint8_t((b[8] & 0x3f) | 0x80);
    static const char kHex[] = "0123456789abcdef";
    size_t o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = '-';
        out[o++] = kHex[b[i] >> 4];
        out[o++] = kHex[b[i] & 15];
    }
    out[o] = 0;
}

uintptr_t StackPointer(const ucontext_t* uc)
{
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.sp);
#elif defined(__arm__)
    return uintptr_t(uc->uc_mcontext.arm_sp);
#elif defined(__i386__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_ESP]);
#else
    (void)uc;
    return 0;
#endif
}

uint64_t ProgramCounter(const ucontext_t* uc)
{
#if defined(__x86_64__)
    return uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uint64_t(uc->uc_mcontext.pc);
#elif defined(__arm__)
    return uint64_t(uc->uc_mcontext.arm_pc);
#elif defined(__i386__)
    return uint64_t(uint32_t(uc->uc_mcontext.gregs[REG_EIP]));
#else
    (void)uc;
    return 0;
#endif
}

#if defined(__x86_64__)
// The AMD64 thread context record (1232 bytes) from the signal's machine context.
void PutContext(Fields& f, const ucontext_t* uc)
{
    const greg_t* g = uc->uc_mcontext.gregs;
    const auto* fp = uc->uc_mcontext.fpregs;
    uint64_t csgsfs = uint64_t(g[REG_CSGSFS]);
    f.Zero(6 * 8);  // home addresses
    f.U32(kContextFlags);
    f.U32(fp ? fp->mxcsr : 0);
    f.U16(uint16_t(csgsfs));         // cs
    f.U16(0);                        // ds
    f.U16(0);                        // es
    f.U16(uint16_t(csgsfs >> 32));   // fs
    f.U16(uint16_t(csgsfs >> 16));   // gs
    f.U16(0);                        // ss
    f.U32(uint32_t(g[REG_EFL]));
    f.Zero(6 * 8);  // debug registers
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int r : order)
        f.U64(uint64_t(g[r]));
    f.U64(uint64_t(g[REG_RIP]));
    // The kernel's floating-point save area has the same 512-byte layout as the record's.
    static_assert(sizeof(*fp) == 512, "fxsave area");
    if (fp)
        f.Bytes(fp, 512);
    else
        f.Zero(512);
    f.Zero(26 * 16);  // vector registers
    f.Zero(6 * 8);    // vector control, debug control, last branch and exception addresses
}
#endif

// Writes the whole minidump to fd. False when any part could not be written.
bool WriteDump(int fd, int sig, const siginfo_t* info, const ucontext_t* uc)
{
    const uint32_t tid = uint32_t(syscall(SYS_gettid));
    const uintptr_t sp = uc ? StackPointer(uc) : 0;
    const uint64_t pc = uc ? ProgramCounter(uc) : 0;

    const uint32_t dirRva = kHeaderSize;
    const uint32_t sysRva = Align8(dirRva + kStreamCount * kDirEntrySize);
    const uint32_t csdRva = Align8(sysRva + kSystemInfoSize);
    const uint32_t csdSize = uint32_t(4 + 2 * g_State.csdLen + 2);
    const uint32_t excRva = Align8(csdRva + csdSize);
    const uint32_t thrRva = Align8(excRva + kExceptionSize);
    const uint32_t thrSize = 4 + kThreadSize;
    const uint32_t memRva = Align8(thrRva + thrSize);
    const uint32_t ctxRva = Align8(memRva + 4 + kMemDescSize);
    const uint32_t ctxSize = uc ? kContextSize : 0;
    const uint32_t stackRva = Align8(ctxRva + ctxSize);

    bool ok = true;
    uint32_t stackSize = 0;
    uintptr_t stackStart = sp;
    if (sp != 0) {
        ok = lseek(fd, stackRva, SEEK_SET) == off_t(stackRva);
        if (ok)
            stackSize = CopyMemory(fd, sp, kStackBytes);
        // A stack overflow leaves the pointer below the mapped stack: start at the first
        // mapped page above it.
        for (int page = 1; ok && stackSize == 0 && page <= kStackSearchPages; ++page) {
            stackStart = sp - sp % g_State.pageSize + size_t(page) * g_State.pageSize;
            stackSize = CopyMemory(fd, stackStart, kStackBytes);
        }
    }
    const uint32_t mapsRva = Align8(stackRva + stackSize);
    uint32_t mapsSize = 0;
    if (ok && lseek(fd, mapsRva, SEEK_SET) == off_t(mapsRva))
        mapsSize = CopyMaps(fd);

    uint8_t head[4096];
    memset(head, 0, sizeof(head));
    Fields f(head, sizeof(head));

    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    f.U32(kMdSignature);
    f.U32(kMdVersion);
    f.U32(kStreamCount);
    f.U32(dirRva);
    f.U32(0);  // checksum
    f.U32(uint32_t(now.tv_sec));
    f.U64(0);  // flags

    const uint32_t dir[kStreamCount][3] = {
        {kStreamSystemInfo, kSystemInfoSize, sysRva},
        {kStreamException, kExceptionSize, excRva},
        {kStreamThreadList, thrSize, thrRva},
        {kStreamMemoryList, stackSize ? 4 + kMemDescSize : 4, memRva},
        {kStreamLinuxMaps, mapsSize, mapsSize ? mapsRva : 0},
    };
    f.At(dirRva);
    for (const auto& d : dir) {
        f.U32(d[0]);
        f.U32(d[1]);
        f.U32(d[2]);
    }

    f.At(sysRva);
    f.U16(kArch);
    f.U16(0);  // processor level
    f.U16(0);  // processor revision
    f.U8(g_State.cpuCount);
    f.U8(0);  // product type
    f.U32(g_State.osMajor);
    f.U32(g_State.osMinor);
    f.U32(g_State.osBuild);
    f.U32(kOsLinux);
    f.U32(csdRva);
    f.U16(0);  // suite mask
    f.U16(0);
    f.Zero(24);  // processor features

    f.At(csdRva);
    f.U32(uint32_t(2 * g_State.csdLen));
    for (size_t i = 0; i < g_State.csdLen; ++i)
        f.U16(uint8_t(g_State.csd[i]));
    f.U16(0);

    // Exception: the signal as code, si_code as flags, the fault address (or the program
    // counter for signals that carry none).
    const bool fault = info && info->si_code > 0 && sig != SIGABRT;
    const uint64_t address = fault ? uint64_t(uintptr_t(info->si_addr)) : pc;
    f.At(excRva);
    f.U32(tid);
    f.U32(0);
    f.U32(uint32_t(sig));
    f.U32(info ? uint32_t(info->si_code) : 0);
    f.U64(0);  // nested record
    f.U64(address);
    f.U32(0);  // parameter count
    f.U32(0);
    f.Zero(15 * 8);
    f.U32(ctxSize);
    f.U32(ctxSize ? ctxRva : 0);

    f.At(thrRva);
    f.U32(1);
    f.U32(tid);
    f.U32(0);  // suspend count
    f.U32(0);  // priority class
    f.U32(0);  // priority
    f.U64(0);  // thread environment block
    f.U64(uint64_t(stackStart));
    f.U32(stackSize);
    f.U32(stackSize ? stackRva : 0);
    f.U32(ctxSize);
    f.U32(ctxSize ? ctxRva : 0);

    f.At(memRva);
    f.U32(stackSize ? 1 : 0);
    if (stackSize) {
        f.U64(uint64_t(stackStart));
        f.U32(stackSize);
        f.U32(stackRva);
    }

#if defined(__x86_64__)
    if (ctxSize) {
        f.At(ctxRva);
        PutContext(f, uc);
    }
#endif

    if (!f.Ok())
        return false;
    if (lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, head, stackRva))
        return false;
    return ok;
}

void RestorePrevious()
{
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_State.previous[i], nullptr);
}

// Appends s to out (NUL-terminated, cap bytes); false when it does not fit.
bool Append(char* out, size_t cap, size_t* len, const char* s)
{
    size_t n = strlen(s);
    if (*len + n + 1 > cap)
        return false;
    memcpy(out + *len, s, n + 1);
    *len += n;
    return true;
}

void OnFatalSignal(int sig, siginfo_t* info, void* ucv)
{
    int expected = 0;
    if (!g_Handling.compare_exchange_strong(expected, 1)) {
        // Another thread is writing the dump and ends the process when done; give it time,
        // then let this fault take its course with the handlers it restored.
        for (int i = 0; i < 100 && g_Handling.load() == 1; ++i) {
            struct timespec ts {0, 20 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
        return;
    }
    const int savedErrno = errno;

    char id[kMinidumpIdLength + 1];
    MakeId(id);
    char path[kMaxDumpDirLength + kMinidumpIdLength + 8];
    size_t len = 0;
    path[0] = 0;
    bool ok = Append(path, sizeof(path), &len, g_State.dumpDir) && Append(path, sizeof(path), &len, "/") &&
              Append(path, sizeof(path), &len, id) && Append(path, sizeof(path), &len, ".dmp");
    if (ok) {
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ok = fd >= 0;
        if (ok) {
            ok = WriteDump(fd, sig, info, static_cast<const ucontext_t*>(ucv));
            if (close(fd) != 0)
                ok = false;
        }
    }
    if (g_State.callback)
        g_State.callback(g_State.dumpDir, id, g_State.context, ok);

    RestorePrevious();
    g_Handling.store(2);
    errno = savedErrno;
    // A fault repeats when the instruction runs again and then meets the previous handler;
    // a signal that was sent (kill, raise, abort) is sent again.
    if (!info || info->si_code <= 0 || sig == SIGABRT)
        raise(sig);
}

// Facts for the system-info stream, gathered once at install.
void GatherSystemFacts()
{
    g_State.pageSize = size_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    g_State.cpuCount = uint8_t(cpus < 1 ? 1 : cpus > 255 ? 255 : cpus);
    struct utsname u {};
    g_State.csdLen = 0;
    g_State.csd[0] = 0;
    if (uname(&u) != 0)
        return;
    unsigned a = 0, b = 0, c = 0;
    if (sscanf(u.release, "%u.%u.%u", &a, &b, &c) >= 1) {
        g_State.osMajor = a;
        g_State.osMinor = b;
        g_State.osBuild = c;
    }
    std::string text = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
    if (text.size() > kCsdMax)
        text.resize(kCsdMax);
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            ch = '?';
    memcpy(g_State.csd, text.c_str(), text.size() + 1);
    g_State.csdLen = text.size();
}

}  // namespace

bool IsDebuggerAttached()
{
    FILE* f = fopen("/proc/self/status", "re");
    if (!f)
        return false;
    char line[256];
    bool traced = false;
    while (fgets(line, sizeof(line), f)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            traced = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(f);
    return traced;
}

bool InstallCrashHandler(const char* dumpDir, MinidumpCallback callback, void* context)
{
    if (g_State.installed || !dumpDir)
        return false;
    size_t len = strlen(dumpDir);
    if (len == 0 || len > kMaxDumpDirLength)
        return false;
    memcpy(g_State.dumpDir, dumpDir, len + 1);
    g_State.dumpDirLen = len;
    g_State.callback = callback;
    g_State.context = context;
    GatherSystemFacts();
    g_Handling.store(0);

    stack_t ss{};
    ss.ss_sp = g_AltStack;
    ss.ss_size = sizeof(g_AltStack);
    ss.ss_flags = 0;
    g_State.stackSet = sigaltstack(&ss, &g_State.previousStack) == 0;

    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        sigaddset(&sa.sa_mask, s);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &sa, &g_State.previous[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kSignals[j], &g_State.previous[j], nullptr);
            if (g_State.stackSet)
                sigaltstack(&g_State.previousStack, nullptr);
            g_State.stackSet = false;
            return false;
        }
    }
    g_State.installed = true;
    return true;
}

void UninstallCrashHandler()
{
    if (!g_State.installed)
        return;
    RestorePrevious();
    if (g_State.stackSet)
        sigaltstack(&g_State.previousStack, nullptr);
    g_State.stackSet = false;
    g_State.installed = false;
}

bool IsCrashHandlerInstalled() { return g_State.installed; }

bool InstallCrashHandlerAtLaunch(const char* appDataPath, MinidumpCallback callback, void* context)
{
    if (!appDataPath || IsDebuggerAttached())
        return false;
    std::string dir = std::string(appDataPath) + "/dmp";
    if (!SCreateDirectory(dir.c_str(), false))
        return false;
    return InstallCrashHandler(dir.c_str(), callback, context);
}

}  // namespace plat
