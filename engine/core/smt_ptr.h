// A holder of one reference to a reference-counted engine interface (IZenvor).
#pragma once

// Holds one reference to an IZenvor object: releases it when destroyed, reset or assigned
// another object, so every reference a holder takes is given back once.
template <class T>
class SSmtPtr {
public:
    SSmtPtr() = default;
    // Adopts a reference the caller already holds (as returned by Get... and New... calls).
    static SSmtPtr Adopt(T* p) {
        SSmtPtr s;
        s.m_P = p;
        return s;
    }
    explicit SSmtPtr(T* p) : m_P(p) {
        if (m_P) m_P->AddRef();
    }
    SSmtPtr(const SSmtPtr& o) : SSmtPtr(o.m_P) {}
    SSmtPtr(SSmtPtr&& o) noexcept : m_P(o.m_P) { o.m_P = nullptr; }
    ~SSmtPtr() { Reset(); }
    SSmtPtr& operator=(const SSmtPtr& o) {
        if (o.m_P) o.m_P->AddRef();
        Reset();
        m_P = o.m_P;
        return *this;
    }
    SSmtPtr& operator=(SSmtPtr&& o) noexcept {
        if (this != &o) {
            Reset();
            m_P = o.m_P;
            o.m_P = nullptr;
        }
        return *this;
    }
    void Reset() {
        if (m_P) m_P->Release();
        m_P = nullptr;
    }
    T* Get() const { return m_P; }
    T* operator->() const { return m_P; }
    explicit operator bool() const { return m_P != nullptr; }

private:
    T* m_P = nullptr;
};
