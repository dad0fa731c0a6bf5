// Handles on code modules and the scheme seam that asks one to register window factories.
// Every factory is built into the program here, so no code module is ever loaded.
#pragma once

#include "zgui/string.h"

namespace ZGUI {

class DynamicModule {
public:
    explicit DynamicModule(const String& name) : d_moduleName(name), d_handle(nullptr) {}
    // Releases the name; no code is unloaded.
    ~DynamicModule() {}
    DynamicModule(const DynamicModule&) = delete;
    DynamicModule& operator=(const DynamicModule&) = delete;

    const String& getModuleName() const { return d_moduleName; }
    // Null: nothing is loaded, so no symbol can be found.
    void* getSymbolAddress(const String& symbol) const;

private:
    String d_moduleName;
    void* d_handle;
};

class FactoryModule {
public:
    typedef void (*FactoryRegisterFunction)(const String&);
    typedef uint (*RegisterAllFunction)();

    // The module name is kept only for messages; no module is opened.
    explicit FactoryModule(const String& filename);
    virtual ~FactoryModule();
    FactoryModule(const FactoryModule&) = delete;
    FactoryModule& operator=(const FactoryModule&) = delete;

    void registerFactory(const String& type) const;
    uint registerAllFactories() const;

private:
    FactoryRegisterFunction d_regFunc;
    RegisterAllFunction d_registerAllFunc;
    DynamicModule* d_module;
};

}  // namespace ZGUI
