// The client log: the line sink every start-up, connection and teardown message of the client goes to.
#pragma once

#include <cstdint>

#include "base/log_sink.h"
#include "base/output.h"

// Sets where the client channel (and the trace and NPC debug channels) write (null: lines are
// dropped). The shell hands it over once at start-up; tests install a string sink. Main thread only.
void SSetClientLog(SOutput* log);
// The client layer's one way to write a log line: a channel of the log sink (kLogClient; kLogTrace,
// the client log and the system log; kLogNpc; kLogSystem, the system log only) and the program's
// own format. Outside text goes in as a "%s" argument, never as the format. An empty line is not
// written. Any thread: a line is formatted whole before it reaches the sink.
void SClientLog(const char* channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The scripts' trace: empty or null text, nothing; else one line to the client log and to the
// system log.
void STraceLog(const char* text);
