// Engine object model: IZenvor, SObject and the SCRuntime class registry with creation by name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/core/class_list.h"

class SArchive;
class SObject;

// Root of every component interface: only the reference count. Components come from SCreate...
// creator functions, never by class name.
class IZenvor {
public:
    virtual int AddRef() = 0;
    // Destroys the object when the count reaches zero; returns the remaining count.
    virtual int Release() = 0;
    virtual int GetRef() const = 0;

protected:
    ~IZenvor() = default;
};

// Static descriptor of one registered engine class. Descriptors live for the whole process; once
// linked into the registry a descriptor's fields do not change.
struct SCRuntime {
    typedef SObject* (*Factory)();

    const char* m_pszClassName;
    uint32_t m_nObjectSize;       // 0 until its library's registration function binds the body
    Factory m_pfnCreateObject;    // null for the root, abstract classes and classes not built yet
    const SCRuntime* m_pBaseClass;  // the parent named by the descriptor; null only for SObject
    const SCRuntime* m_pNextClass;  // registry list link
    int32_t m_nNotCreatable;
    int32_t m_nAbstract;
    int32_t m_nReserved;

    bool IsCreatable() const
    {
        return m_pfnCreateObject != nullptr && m_nNotCreatable == 0 && m_nAbstract == 0;
    }

    // Head of the registry list (the last class registered).
    static const SCRuntime* GetFirstClass();
    // Any thread. Walks the list until the name index has been built, then answers from it.
    static const SCRuntime* FromName(const char* name);
    // True when desc or one of its ancestors (by descriptor parent links) is base.
    static bool IsDerivedFrom(const SCRuntime* desc, const SCRuntime* base);
    // Null for a null, abstract, not creatable or factory-less descriptor; else the factory's result.
    static SObject* CreateObject(const SCRuntime* desc);
    // Any thread. New object with count 1, or null for an unknown or not creatable name.
    static SObject* CreateObjectByName(const char* name);
    // Number of descriptors in the registry list.
    static int GetClassCount();
};

// Descriptor object of a registered class.
#define ZNV_RUNTIME_CLASS(Class) g_SRuntime_##Class

extern SCRuntime ZNV_RUNTIME_CLASS(SObject);
#define ZNV_DECLARE_RUNTIME_EXTERN(Class, Parent, Abstract, Reserved) \
    extern SCRuntime ZNV_RUNTIME_CLASS(Class);
ZNV_ENGINE_CLASS_LIST(ZNV_DECLARE_RUNTIME_EXTERN)
#undef ZNV_DECLARE_RUNTIME_EXTERN

// Base of every engine object: id, name, cache stamp, atomic reference count, dirty flag.
class SObject : public IZenvor {
public:
    enum { NAME_SIZE = 128 };

    SObject();

    // Any thread: the count is changed only atomically.
    int AddRef() override;
    int Release() override;
    int GetRef() const override;

    virtual const SCRuntime* GetClass() const;
    // Reads or writes the class body; every concrete class supplies one.
    virtual void Serialize(SArchive& archive) = 0;
    virtual ~SObject();
    virtual int IsDirty() const { return m_nDirty; }
    virtual void PostEdit() { m_nDirty = 1; }

    int32_t GetID() const { return m_nID; }
    // For objects whose id was drawn before they were made (the facade's queued creations).
    void SetID(int32_t id) { m_nID = id; }
    const char* GetName() const { return m_szName; }
    // Copies at most 127 characters; a null name empties it.
    void SetName(const char* name);
    uint32_t GetLastUse() const { return m_nLastUse; }
    void SetLastUse(uint32_t stamp) { m_nLastUse = stamp; }
    void ClearDirty() { m_nDirty = 0; }

    bool IsKindOf(const SCRuntime* desc) const
    {
        return SCRuntime::IsDerivedFrom(GetClass(), desc);
    }

    // Any thread. Ids start at 1 and are never reused.
    static int32_t NewObjectID();

    // Any thread. A map's load makes its objects by the hundred and its close frees them, most of
    // them larger than the C library keeps ready per thread: freed blocks are kept by size and
    // handed to the next object of that size (up to a bound, then back to the heap).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}

protected:
    int32_t m_nID;
    char m_szName[NAME_SIZE];
    uint32_t m_nLastUse;  // resource cache hand-out stamp in ms; 0 = not stamped
    std::atomic<int32_t> m_nRef;
    int32_t m_nDirty;
};

// Attaches the body of a listed class to its descriptor. Each library binds its classes in one
// registration function (SRegisterEngineCoreClasses, SRegisterWorldClasses...), called at start-up
// before any loader thread runs; binding again is a no-op, and a body already attached stays (a
// test program's own body, bound before main with SClassBinder).
void SBindClass(SCRuntime& desc, SCRuntime::Factory factory, uint32_t size);

// Test programs only: binds a test's own body before main, ahead of any registration function.
struct SClassBinder {
    SClassBinder(SCRuntime& desc, SCRuntime::Factory factory, uint32_t size);
};

// Binds SObject's engine-core subclasses (scene node, volume, light, camera actions, view
// controller...). Idempotent; the facade's start-up and the higher libraries' registrations call it.
void SRegisterEngineCoreClasses();

// Any thread, any time: links a descriptor that is not in the engine's class list at the head of
// the registry and enters it in the name index. Linking it again changes nothing; false when
// another descriptor already has its name.
bool SRegisterClass(SCRuntime& desc);

// Inside the class body of every registered class.
#define ZNV_DECLARE_CLASS(Class)                        \
public:                                                 \
    const SCRuntime* GetClass() const override;         \
    static const SCRuntime* StaticClass() { return &ZNV_RUNTIME_CLASS(Class); }

// In the .cpp of a creatable class of the engine's list: also defines ZnvBindClass_<Class>(), which
// the library's registration function calls (ZNV_BIND_CLASSES).
#define ZNV_IMPLEMENT_CLASS(Class)                                                   \
    const SCRuntime* Class::GetClass() const { return &ZNV_RUNTIME_CLASS(Class); }  \
    static SObject* ZnvCreate_##Class() { return new (std::nothrow) Class; }         \
    void ZnvBindClass_##Class();                                                     \
    void ZnvBindClass_##Class() { SBindClass(ZNV_RUNTIME_CLASS(Class), &ZnvCreate_##Class, sizeof(Class)); }

// In the .cpp of an abstract class of the engine's list.
#define ZNV_IMPLEMENT_ABSTRACT_CLASS(Class)                                         \
    const SCRuntime* Class::GetClass() const { return &ZNV_RUNTIME_CLASS(Class); } \
    void ZnvBindClass_##Class();                                                    \
    void ZnvBindClass_##Class() { SBindClass(ZNV_RUNTIME_CLASS(Class), nullptr, sizeof(Class)); }

// In a library's registration function: binds every class of an X(Class) list, e.g.
//   #define ZNV_WORLD_CLASSES(X) X(SMap) X(SLightMap)
//   ZNV_DECLARE_CLASS_BINDINGS(ZNV_WORLD_CLASSES)
//   void SRegisterWorldClasses() { ZNV_BIND_CLASSES(ZNV_WORLD_CLASSES) }
#define ZNV_DECLARE_CLASS_BINDING_(Class) void ZnvBindClass_##Class();
#define ZNV_CALL_CLASS_BINDING_(Class) ZnvBindClass_##Class();
#define ZNV_DECLARE_CLASS_BINDINGS(List) List(ZNV_DECLARE_CLASS_BINDING_)
#define ZNV_BIND_CLASSES(List) List(ZNV_CALL_CLASS_BINDING_)

// Declares the descriptor of a class outside the engine's list and its registration function (in
// a header).
#define ZNV_DECLARE_EXTRA_RUNTIME(Class)       \
    extern SCRuntime ZNV_RUNTIME_CLASS(Class); \
    void ZnvBindClass_##Class();

// In the .cpp of a creatable class outside the engine's list: its descriptor and
// ZnvBindClass_<Class>(), which registers it (SRegisterClass) and is called by whoever creates
// the class by name, before the first such creation; calling it again is harmless.
#define ZNV_REGISTER_CLASS(Class, Parent)                                                    \
    static SObject* ZnvCreate_##Class() { return new (std::nothrow) Class; }                 \
    SCRuntime ZNV_RUNTIME_CLASS(Class) = {#Class, sizeof(Class), &ZnvCreate_##Class,         \
                                          &ZNV_RUNTIME_CLASS(Parent), nullptr, 0, 0, 0};     \
    const SCRuntime* Class::GetClass() const { return &ZNV_RUNTIME_CLASS(Class); }          \
    void ZnvBindClass_##Class();                                                             \
    void ZnvBindClass_##Class() { SRegisterClass(ZNV_RUNTIME_CLASS(Class)); }
