// The toolkit's singleton base: one registered instance per class, checked in every build.
#pragma once

#include "base/assert.h"

#define ZGUI_SINGLETON_CHECK(cond) ZNV_ASSERT(cond, "one instance of each singleton class")

namespace ZGUI {

template <typename T>
class Singleton {
protected:
    // Kept as the base: the derived object is not built yet when the base registers it.
    static Singleton* ms_Singleton;

public:
    Singleton() {
        ZGUI_SINGLETON_CHECK(!ms_Singleton);
        ms_Singleton = this;
    }
    ~Singleton() {
        ZGUI_SINGLETON_CHECK(ms_Singleton);
        ms_Singleton = nullptr;
    }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton() {
        ZGUI_SINGLETON_CHECK(ms_Singleton);
        return static_cast<T&>(*ms_Singleton);
    }
    static T* getSingletonPtr() { return static_cast<T*>(ms_Singleton); }
};

template <typename T>
Singleton<T>* Singleton<T>::ms_Singleton = nullptr;

}  // namespace ZGUI
