// The toolkit's System: singleton, services and the log.
#include "zgui/ZGUISystem.h"

#include "zgui/ZGUILogger.h"
#include "zgui/ZGUIScriptModule.h"

#include <clocale>

namespace ZGUI {

System& System::create(ResourceProvider* resourceProvider, ScriptModule* scriptModule) {
    return *new System(resourceProvider, scriptModule);
}

void System::destroy() { delete getSingletonPtr(); }

System::System(ResourceProvider* resourceProvider, ScriptModule* scriptModule)
    : d_resourceProvider(resourceProvider), d_scriptModule(scriptModule), d_logSink(nullptr) {
    // Numbers in the toolkit's files use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    new GlobalEventSet();
    if (d_scriptModule) d_scriptModule->createBindings();
}

System::~System() {
    if (d_scriptModule) d_scriptModule->destroyBindings();
    delete GlobalEventSet::getSingletonPtr();
}

void System::setScriptingModule(ScriptModule* scriptModule) {
    if (d_scriptModule) d_scriptModule->destroyBindings();
    d_scriptModule = scriptModule;
    if (d_scriptModule) d_scriptModule->createBindings();
}

void System::logEvent(const String& message) {
    if (d_logSink) d_logSink->logEvent(String("Zenvor GameUI ") + message, 2);
}

int System::checkRange(int min, int max, int value, const String& message) {
    if (min < value && value < max) return 0;
    logEvent(message);
    return 1;
}

}  // namespace ZGUI
