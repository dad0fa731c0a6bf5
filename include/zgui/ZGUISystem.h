// The one object through which the game UI framework starts, drives and stops the toolkit.
// Main (UI) thread only.
#pragma once

#include "zgui/ZGUIEventSet.h"
#include "zgui/ZGUISingleton.h"
#include "zgui/ZGUIString.h"

namespace ZGUI {

class Logger;
class ResourceProvider;
class ScriptModule;

class System : public Singleton<System>, public EventSet {
public:
    // A System without rendering, for loading data.
    static System& create(ResourceProvider* resourceProvider, ScriptModule* scriptModule);
    static void destroy();

    ResourceProvider* getResourceProvider() const { return d_resourceProvider; }
    ScriptModule* getScriptingModule() const { return d_scriptModule; }
    void setScriptingModule(ScriptModule* scriptModule);

    // Writes "Zenvor GameUI " + message to the log sink at level 2; nothing without a sink.
    void logEvent(const String& message);
    void setLogSink(Logger* sink) { d_logSink = sink; }
    Logger* getLogSink() const { return d_logSink; }

    // 0 when min < value < max; otherwise logs `message` and returns 1.
    int checkRange(int min, int max, int value, const String& message);
    static uint combineNumbers(uint a, uint b, uint c, uint d) { return (a << 24) | (b << 16) | (c << 8) | d; }

    // Name of the local code page for the toolkit's Ansi conversions; written by the framework.
    String d_codePage;

private:
    System(ResourceProvider* resourceProvider, ScriptModule* scriptModule);
    ~System() override;

    ResourceProvider* d_resourceProvider;
    ScriptModule* d_scriptModule;
    Logger* d_logSink;
};

}  // namespace ZGUI
