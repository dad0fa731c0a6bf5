// The timestamped line log: pieces collect in a pending line that EndLine writes to the file.
#pragma once

#include <fstream>
#include <string>

#include "base/output.h"
#include "system/thread.h"

// A file line reads "yyyy-mm-dd hh:mm:ss -> text"; a continuation line has 19 blanks in place of
// the time stamp. Every line is flushed when it ends, so a crash loses at most the pending line.
//
// Any thread: ToDevice, Format, EndLine and Reopen hold one recursive mutex, so a line is written
// and its pending text cleared as one step. The pending line itself is shared: pieces added by
// two threads at the same time land in the same line. Format writes one whole line at once.
//
// A file that cannot be opened leaves the log working with its lines lost; a mutex that cannot be
// created leaves it working without locking.
class SLog : public SStrOutput {
public:
    // truncate 0: append to the file; otherwise empty it. A null or empty path opens no file.
    explicit SLog(const char* path = nullptr, int truncate = 0);
    ~SLog() override;

    // Flushes and closes the file, then opens path (when non-empty) with the same mode rule.
    // True when a file is open afterwards.
    bool Reopen(const char* path, int truncate);
    bool IsOpen() const { return m_File.is_open(); }

    // Appends text to the pending line (up to its NUL); not held back by the enabled flag.
    unsigned int ToDevice(const char* data, unsigned int len) override;

    // Out writes nothing on a log: lines are built with operator<< or Format.
    SOutput& Out(const char* s) override;
    SOutput& Out(const std::string& s) override;
    // Formats one complete line (the program's own formats only, never outside text).
    __attribute__((format(printf, 2, 3))) SOutput& Format(const char* fmt, ...) override;

    // The text of a string object up to its first NUL.
    SOutput& operator<<(const std::string& s) override;
    SOutput& operator<<(const char* s) override;
    SOutput& operator<<(char v) override;
    SOutput& operator<<(unsigned char v) override;
    SOutput& operator<<(short v) override;
    SOutput& operator<<(unsigned short v) override;
    SOutput& operator<<(int v) override;
    SOutput& operator<<(unsigned int v) override;
    SOutput& operator<<(long long v) override;
    SOutput& operator<<(unsigned long long v) override;
    SOutput& operator<<(float v) override;
    SOutput& operator<<(SOBin bin) override;

    // Writes the pending line with its time stamp (or 19 blanks when continuation is non-zero),
    // flushes the file and clears the pending line.
    SOutput& EndLine(int continuation = 0) override;

private:
    class Guard;

    void Open(const char* path, int truncate);

    std::ofstream m_File;
    SMutex m_Mutex;
    bool m_bMutexOk = false;
    // Echo of finished lines to the diagnostic output, only while SIsDebugEcho() is true.
    SDebugOutput m_Echo;
    bool m_bEnabled = true;
};
