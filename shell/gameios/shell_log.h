// The shell's one way to write a log line: a channel of the log sink (the client log, or the
// system log's kLogSystem) or one of its own files, and the program's own format. Any thread.
#pragma once

#include "base/log_sink.h"

// Trailing line feeds and blanks are dropped: a line is one sink line. Outside text goes in as a
// "%s" argument, never as the format.
void SShellLog(const char* channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// One line, as formatted, to a log file the shell owns (the launcher's and the updater's), through
// the sink's update channel.
void SShellLog(SOutput& file, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
