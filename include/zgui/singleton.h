// The toolkit's singleton base: one registered instance per class, checked in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace ZGUI {

// Stops the program when a singleton rule is broken (also in release builds), naming the check's
// own file and line.
[[noreturn]] inline void singletonAssertFailed(const char* expr, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, expr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace ZGUI

#define ZGUI_SINGLETON_CHECK(cond) \
    ((cond) ? static_cast<void>(0) : ::ZGUI::singletonAssertFailed(#cond, __FILE__, __LINE__))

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
