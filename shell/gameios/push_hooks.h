// The shell's side of the push script environment "SPush": its record, the push logger, the
// schedule step and the delegate's background and activation hooks.
#pragma once

#include "script/script_env.h"
#include "bindings/ui/push_api.h"

// Prints the push environment's script output as lines of its log ("./push/sys.log").
class SPushLoger : public IScriptPrinter {
public:
    void Print(const char* text) override;
};

// The schedule step: calls G_Push:Schedule() of the environment, protected; errors are reported
// by the script host and change nothing else. Nothing for a null environment.
void G_Push(IScriptEnv* env);

// The push environment record (the G_Push service object), or null before the launcher made it.
// The hooks below only see it once its script has run, so a background step never races the
// launcher thread's first run.
SPushService* SGetPushEnv();

// Builds the push environment on the launcher thread: frees an earlier one, creates "SPush",
// registers the push API, sets G_Push and g_OSType and publishes the record; when appDataPath
// is a folder it can change into, opens "./push/sys.log" (emptied) on the first run, runs
// appDataPath + "/push/pushstrategy.lua" and logs around the run. False when the environment
// could not be created (the record is published all the same, without an environment).
bool SStartPushEnv(const char* appDataPath);

// Frees the record (process end, tests).
void SReleasePushEnv();

// Delegate hooks, main thread. Entering the background runs the schedule step; becoming active
// cancels every planned local notification. Both do nothing without a record.
void SPushOnEnterBackground();
void SPushOnBecomeActive();
