// The toolkit's singleton base: one registered instance per class, checked in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace ZGUI {

// Stops the program when a singleton rule is broken (also in release builds).
[[noreturn]] inline void singletonAssertFailed(const char* expr, int line) {
    std::fprintf(stderr, "../../include/zgui/ZGUISingleton:%d: Assertion `%s' failed.\n", line, expr);
    std::fflush(stderr);
    std::abort();
}

template <typename T>
class Singleton {
protected:
    // Kept as the base: the derived object is not built yet when the base registers it.
    static Singleton* ms_Singleton;

public:
    Singleton() {
        if (ms_Singleton) singletonAssertFailed("!ms_Singleton", 73);
        ms_Singleton = this;
    }
    ~Singleton() {
        if (!ms_Singleton) singletonAssertFailed("ms_Singleton", 77);
        ms_Singleton = nullptr;
    }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton() {
        if (!ms_Singleton) singletonAssertFailed("ms_Singleton", 80);
        return static_cast<T&>(*ms_Singleton);
    }
    static T* getSingletonPtr() { return static_cast<T*>(ms_Singleton); }
};

template <typename T>
Singleton<T>* Singleton<T>::ms_Singleton = nullptr;

}  // namespace ZGUI
