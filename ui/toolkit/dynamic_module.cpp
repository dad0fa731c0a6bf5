// Code modules: never loaded on this platform, so a FactoryModule registers nothing.
#include "zgui/dynamic_module.h"

#include "zgui/system.h"

namespace ZGUI {

void* DynamicModule::getSymbolAddress(const String&) const { return d_handle; }

// With all three pointers null, registerFactory() returns at its first test and
// registerAllFactories() gives 0.
FactoryModule::FactoryModule(const String&) : d_regFunc(nullptr), d_registerAllFunc(nullptr), d_module(nullptr) {}

// The module is owned by this object; deleting a null pointer does nothing.
FactoryModule::~FactoryModule() { delete d_module; }

// A missing module is passed over in silence, while a module without the export is logged.
void FactoryModule::registerFactory(const String& type) const {
    if (!d_module) return;
    if (d_regFunc) {
        d_regFunc(type);
        return;
    }
    if (System* sys = System::getSingletonPtr())
        sys->logEvent("FactoryModule::registerFactory - Required function export 'void registerFactory(const String& type)' was not found in module '" +
                      d_module->getModuleName() + "'.");
}

// The result is 0 both without a module and without the export, and only the second case is
// logged.
uint FactoryModule::registerAllFactories() const {
    if (!d_module) return 0;
    if (d_registerAllFunc) return d_registerAllFunc();
    if (System* sys = System::getSingletonPtr())
        sys->logEvent("FactoryModule::registerAllFactories - Required function export 'uint registerAllFactories(void)' was not found in module '" +
                      d_module->getModuleName() + "'.");
    return 0;
}

}  // namespace ZGUI
