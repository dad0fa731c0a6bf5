// A shared owner with a plain (non-atomic) heap count: UI thread only.
#pragma once

namespace ZGUI {

// Each copy shares the object and its count, and the copy that brings the count to zero deletes
// both. A null pointer gets no count, so an empty owner costs no allocation. Hand a raw pointer
// over once and copy the owner after that, since a second owner built from the same pointer would
// start its own count and delete the object twice.
template <typename T>
class RefCounted {
public:
    RefCounted() : d_object(nullptr), d_count(nullptr) {}
    explicit RefCounted(T* ob) : d_object(ob), d_count(ob ? new unsigned(1) : nullptr) {}
    RefCounted(const RefCounted& other) : d_object(other.d_object), d_count(other.d_count) { addRef(); }
    ~RefCounted() { release(); }

    RefCounted& operator=(const RefCounted& other) {
        // Without this test self-assignment would lose the object, because release() nulls both
        // members before they are read back.
        if (this != &other) {
            other.addRef();
            release();
            d_object = other.d_object;
            d_count = other.d_count;
        }
        return *this;
    }

    bool operator==(const RefCounted& other) const { return d_object == other.d_object; }
    bool operator!=(const RefCounted& other) const { return d_object != other.d_object; }
    T& operator*() const { return *d_object; }
    T* operator->() const { return d_object; }
    T* get() const { return d_object; }
    bool isValid() const { return d_object != nullptr; }

private:
    void addRef() const {
        if (d_count) ++*d_count;
    }
    void release() {
        if (d_count && --*d_count == 0) {
            // With two owners the first release leaves 1 and the second reaches 0 and gets here.
            // The members are cleared before the delete, so a destructor that reaches back to this
            // owner finds it empty.
            T* ob = d_object;
            delete d_count;
            d_object = nullptr;
            d_count = nullptr;
            delete ob;
        }
        d_object = nullptr;
        d_count = nullptr;
    }

    T* d_object;
    unsigned* d_count;
};

}  // namespace ZGUI
