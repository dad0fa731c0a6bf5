// Callables that events call: member functions and copied functors behind one slot type.
#pragma once

#include "zgui/event_args.h"

#include <utility>

namespace ZGUI {

class SlotFunctorBase {
public:
    virtual ~SlotFunctorBase() {}
    // True when the event was handled.
    virtual bool operator()(const EventArgs& args) = 0;
};

template <typename T>
class MemberFunctionSlot : public SlotFunctorBase {
public:
    typedef bool (T::*MemberFunctionType)(const EventArgs&);

    MemberFunctionSlot(MemberFunctionType func, T* obj) : d_function(func), d_object(obj) {}
    bool operator()(const EventArgs& args) override { return (d_object->*d_function)(args); }

private:
    MemberFunctionType d_function;
    T* d_object;
};

template <typename T>
class FunctorCopySlot : public SlotFunctorBase {
public:
    explicit FunctorCopySlot(const T& functor) : d_functor(functor) {}
    bool operator()(const EventArgs& args) override { return d_functor(args); }

private:
    T d_functor;
};

// One pointer to a heap callable; copies share it, and only `cleanup` deletes it.
class SubscriberSlot {
public:
    SubscriberSlot() : d_functor_impl(nullptr) {}
    explicit SubscriberSlot(SlotFunctorBase* functor) : d_functor_impl(functor) {}
    template <typename T>
    SubscriberSlot(bool (T::*function)(const EventArgs&), T* obj)
        : d_functor_impl(new MemberFunctionSlot<T>(function, obj)) {}
    // Any callable taking `const EventArgs&` and returning bool, copied.
    template <typename F>
    static SubscriberSlot fromFunctor(const F& functor) {
        return SubscriberSlot(new FunctorCopySlot<F>(functor));
    }

    bool operator()(const EventArgs& args) const { return (*d_functor_impl)(args); }
    bool connected() const { return d_functor_impl != nullptr; }
    void cleanup() {
        delete d_functor_impl;
        d_functor_impl = nullptr;
    }

private:
    SlotFunctorBase* d_functor_impl;
};

}  // namespace ZGUI
