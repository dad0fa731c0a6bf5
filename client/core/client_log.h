// The client log: the line sink every start-up, connection and teardown message of the client goes to.
#pragma once

#include <cstdint>

#include "base/output.h"

// Sets where the client channel (and the trace and NPC debug channels) write (null: lines are
// dropped). The shell hands it over once at start-up; tests install a string sink. Main thread only.
void SSetClientLog(SOutput* log);
// The calling thread's front of the client channel: pieces gather until EndLine hands the line
// to the log sink.
SOutput& SGetClientLog();
// One line of the program's own text to the client log (never outside text as a format).
void SClientLogLine(const char* text);
// Empty or null text: nothing; else one line to the client log and to the system log.
void STraceLog(const char* text);
