// The configuration registry: named configurations, their readers and writers, the shared
// configuration string pool and the start-up registration lists.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/smt_ptr.h"

class SOutput;
class ILogicCfgUpdater;

// One loaded configuration. Reference-counted; the last Release destroys it.
class ILogicCfg : public IZenvor {
public:
    // Loads the preloaded text, given the copy it replaces (or null). True when loaded.
    virtual bool Load(ILogicCfg* earlier) = 0;
    // Reads the file text for the following Load. The base reads nothing.
    virtual void Preload() {}
    // Bytes held.
    virtual size_t GetMemUsed() = 0;

protected:
    virtual ~ILogicCfg() = default;
};

// The factory of one configuration, normally a static object of the owning module.
class ILogicCfgCreator {
public:
    virtual ~ILogicCfgCreator() = default;
    // A new, unloaded configuration holding one reference, or null.
    virtual ILogicCfg* CreateCfg() = 0;
};

// How code uses one named configuration: the copy it took stays valid until Refresh.
class ILogicCfgReader : public IZenvor {
public:
    // The copy this reader took; call at every use, never keep the result.
    virtual ILogicCfg* GetCfg() = 0;
    // True when the registry holds a newer copy than the one taken.
    virtual bool IsChanged() = 0;
    // Takes the registry's current copy when it differs from the one taken.
    virtual void Refresh() = 0;

protected:
    ~ILogicCfgReader() = default;
};

// Builds a new copy of one named configuration and installs it.
class ILogicCfgWriter : public IZenvor {
public:
    // A new preloaded copy from the entry's creator, or null.
    virtual ILogicCfg* Create() = 0;
    // Loads the new copy over the current one and installs it. False (new copy released) on failure.
    virtual bool Commit() = 0;
    virtual bool AllReadersSwitched() = 0;
    // Releases the replaced copy once every reader has switched. Always true.
    virtual bool ReleaseOld() = 0;
    // Puts the replaced copy back unless a reader already took the new one.
    virtual bool Rollback() = 0;

protected:
    ~ILogicCfgWriter() = default;
};

// What LoadAll reports to: the log for the failure lines and the loading tick, called every
// 500 ms with its argument. Null entries report nothing. The registry keeps its own copy.
typedef int (*SCfgLoadingTick)(int32_t arg);
struct SCfgLoadHooks {
    SOutput* pLog = nullptr;
    SCfgLoadingTick pfnTick = nullptr;
    int32_t tickArg = 0;
};

class ILogicCfgMgr : public IZenvor {
public:
    // False for a null name or one already registered. The creator is not owned.
    virtual bool RegisterCfg(const char* name, ILogicCfgCreator* creator, int32_t flag) = 0;
    virtual void UnregisterCfg(const char* name) = 0;
    // A new reader (one reference) that took the current copy, or null for an unknown name.
    virtual ILogicCfgReader* GetReader(const char* name) = 0;
    virtual ILogicCfgWriter* GetWriter(const char* name) = 0;
    virtual ILogicCfgUpdater* NewUpdater(int32_t withPakList) = 0;
    // Loads every registered configuration in registration order; stops at the first failure.
    virtual bool LoadAll() = 0;
    virtual size_t GetMemUsed() = 0;
    // Drops every entry and registration, the auto-delete lists and the string pool.
    // Readers and writers must be released before.
    virtual void UnloadAll() = 0;
    virtual void AddAutoDelCfg(ILogicCfg* cfg) = 0;
    virtual void AddAutoDelCreator(ILogicCfgCreator* creator) = 0;
    virtual ILogicCfgCreator* GetCreator(const char* name) = 0;
    // The hooks the registry was made with.
    virtual const SCfgLoadHooks& GetLoadHooks() const = 0;

protected:
    ~ILogicCfgMgr() = default;
};

// One registered name.
struct SLogicCfgItem {
    std::atomic<ILogicCfg*> m_Cfg{nullptr};
    std::atomic<int32_t> m_ReaderCount{0};
    std::atomic<int32_t> m_SwitchedCount{0};
    int32_t m_Flag = 0;
    ILogicCfgCreator* m_Creator = nullptr;
    std::string m_Name;
    // Orders the install, roll-back and reader switch steps of this entry between the updater's
    // worker and the main thread, so a reader never takes a copy that a roll-back then frees.
    std::mutex m_Switch;
};

class SLogicCfgReader final : public ILogicCfgReader {
public:
    explicit SLogicCfgReader(std::shared_ptr<SLogicCfgItem> item);
    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    ILogicCfg* GetCfg() override { return m_Cfg; }
    bool IsChanged() override;
    void Refresh() override;

private:
    ~SLogicCfgReader() = default;
    ILogicCfg* m_Cfg = nullptr;
    std::shared_ptr<SLogicCfgItem> m_Item;
    std::atomic<int32_t> m_Ref{1};
};

class SLogicCfgWriter final : public ILogicCfgWriter {
public:
    explicit SLogicCfgWriter(std::shared_ptr<SLogicCfgItem> item);
    int AddRef() override;
    // The last one destroys the writer without releasing the copies it points to.
    int Release() override;
    int GetRef() const override;
    ILogicCfg* Create() override;
    bool Commit() override;
    bool AllReadersSwitched() override;
    bool ReleaseOld() override;
    bool Rollback() override;

    ILogicCfg* GetNewCfg() const { return m_New; }
    ILogicCfg* GetOldCfg() const { return m_Old; }
    // Forgets the replaced copy without releasing it.
    void ForgetOld() { m_Old = nullptr; }
    const std::string& GetName() const { return m_Item->m_Name; }

private:
    ~SLogicCfgWriter() = default;
    std::shared_ptr<SLogicCfgItem> m_Item;
    ILogicCfg* m_New = nullptr;
    ILogicCfg* m_Old = nullptr;
    std::atomic<int32_t> m_Ref{1};
};

class SLogicCfgMgr final : public ILogicCfgMgr {
public:
    enum { kScratchSize = 4194304, kTickPeriodMs = 500 };

    explicit SLogicCfgMgr(const SCfgLoadHooks& hooks) : m_Hooks(hooks) {}
    int AddRef() override;
    // The last one runs UnloadAll and destroys the registry.
    int Release() override;
    int GetRef() const override;

    bool RegisterCfg(const char* name, ILogicCfgCreator* creator, int32_t flag) override;
    void UnregisterCfg(const char* name) override;
    ILogicCfgReader* GetReader(const char* name) override;
    ILogicCfgWriter* GetWriter(const char* name) override;
    ILogicCfgUpdater* NewUpdater(int32_t withPakList) override;
    bool LoadAll() override;
    size_t GetMemUsed() override;
    void UnloadAll() override;
    void AddAutoDelCfg(ILogicCfg* cfg) override;
    void AddAutoDelCreator(ILogicCfgCreator* creator) override;
    ILogicCfgCreator* GetCreator(const char* name) override;
    const SCfgLoadHooks& GetLoadHooks() const override { return m_Hooks; }

    // The registered names in load order.
    const std::vector<std::string>& GetLoadOrder() const { return m_LoadOrder; }
    // The entry of a name, or null (the updater's worker reads entries through this).
    std::shared_ptr<SLogicCfgItem> FindItem(const char* name) const;

private:
    ~SLogicCfgMgr();

    std::atomic<int32_t> m_Ref{1};
    const SCfgLoadHooks m_Hooks;
    std::vector<std::string> m_LoadOrder;
    std::map<std::string, std::shared_ptr<SLogicCfgItem>> m_Items;
    std::vector<ILogicCfg*> m_AutoDelCfgs;
    std::vector<ILogicCfgCreator*> m_AutoDelCreators;
};

// A new registry holding one reference, reporting its loads to the hooks.
ILogicCfgMgr* SCreateLogicCfgMgr(const SCfgLoadHooks& hooks = SCfgLoadHooks());
// The process-wide registry, set once by the client's configuration step (tests set their own).
void SSetLogicCfgMgr(ILogicCfgMgr* mgr);
ILogicCfgMgr* SGetLogicCfgMgr();

// Writes "<name> Cfg Load Failed" as one line to the log of the registry whose LoadAll runs on
// this thread, else to the process-wide registry's log, when there is one.
void SLogCfgLoadFailed(const char* name);

// The scratch buffer that LoadAll provides to the configurations it loads, on the thread that
// runs it; null (size 0) elsewhere.
char* SGetCfgScratchBuffer(size_t* size);

// Reads a configuration file whole through SFile into a NUL-terminated text: into the scratch
// buffer when it exists and the file fits, else into a new[] buffer that the caller owns
// (owned = true). Null for a missing file, one of 4 GiB or more, or a short read.
char* SReadCfgFileText(const char* path, bool& owned);

// The configuration string pool: texts of all configurations, 2048-byte blocks, emptied only by
// UnloadAll. A text is kept under a 32-bit handle (so table rows keep their 4-byte cells);
// handle 0 is "". Adding runs on one thread at a time; reading a handle that a published
// configuration holds is safe from any thread.
namespace SCfgStrPool {
enum { kBlockSize = 2048, kMaxLen = kBlockSize - 1 };
// Copies at most kMaxLen bytes of the text (longer texts are cut) and gives its handle; 0 for
// an empty text or when the pool cannot grow.
uint32_t Add(const char* text, size_t len);
inline uint32_t Add(const char* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return Add(text, n);
}
// The text of a handle; "" for 0 or a handle the pool does not hold.
const char* Get(uint32_t handle);
void FreeAll();
size_t GetMemUsed();
}  // namespace SCfgStrPool

// Start-up registration lists. A module declares its creator once as a static object and adds a
// static SLogicCfgAutoReg beside it; the client's configuration step then registers each list
// in order with SRegisterCfgList. Entries of one list register in ascending `order` (ties in the
// order their objects were built). An entry listed without a creator takes its creator from the
// table of creators that the layer above hands to SRegisterCfgList.
//
//   static STabConfigCreatorT<SChatImageSet> s_ChatFace("./settings/chat/chatface.txt",
//       {STabInt("id"), STabStr("image", 64)});
//   static SLogicCfgAutoReg s_ChatFaceReg(1, 5, "ChatFace", &s_ChatFace, 0);
//
// The library that holds such objects must be an OBJECT library, or the linker drops them.
class SLogicCfgAutoReg {
public:
    SLogicCfgAutoReg(int32_t list, int32_t order, const char* name, ILogicCfgCreator* creator, int32_t flag);
};

// Registers the families of numbered tables that follow a list (the per-map tables); false
// fails the list.
typedef bool (*SCfgListRegistrar)(ILogicCfgMgr* mgr);

// One entry that a layer above adds to the end of a list under a name of its own.
struct SCfgListEntry {
    int32_t list = 0;
    const char* pName = nullptr;
    ILogicCfgCreator* pCreator = nullptr;
    int32_t flag = 0;
};

// The configuration creators a layer above the core supplies to the start-up lists: the real
// creator of each entry the core lists by name (it replaces the entry's own), the entries it adds,
// and the registrars run after a list. The creators are not owned and outlive every registration.
struct SCfgListCreators {
    std::map<std::string, ILogicCfgCreator*> m_Creators;
    std::vector<SCfgListEntry> m_Entries;
    std::map<int32_t, SCfgListRegistrar> m_Registrars;

    // The creator a list entry of that name registers with: the table's, else its own.
    ILogicCfgCreator* Find(const char* name, ILogicCfgCreator* own) const;
};

// Registers every entry of the list with the registry, then the table's entries of the list and
// its registrar. False at the first failed registration (the entries after it are not
// registered); an entry with no creator fails it, logging "missing part: <name>" to the
// registry's log.
bool SRegisterCfgList(ILogicCfgMgr* mgr, int32_t list, const SCfgListCreators& creators);
// The names of a list with the table's entries, in registration order (for checks and tools).
std::vector<std::string> SGetCfgListNames(int32_t list, const SCfgListCreators& creators);

// Shared bodies of the typed helpers that tab tables and INI objects publish to scripts.

// A creator owned by the registry (deleted when it unloads everything); null without a registry.
template <class TCreator>
TCreator* SCreateAutoDelCfgCreator(const char* path)
{
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    if (!mgr)
        return nullptr;
    auto* creator = new (std::nothrow) TCreator(path);
    if (creator)
        mgr->AddAutoDelCreator(creator);
    return creator;
}

// The current copy of a named configuration as the wanted type, or null.
template <class TCfg>
TCfg* SGetCfgAs(const char* name)
{
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    if (!mgr)
        return nullptr;
    ILogicCfgReader* reader = mgr->GetReader(name);
    if (!reader)
        return nullptr;
    auto* cfg = dynamic_cast<TCfg*>(reader->GetCfg());
    // A reader kept here would never switch, holding every later reload of the name back.
    reader->Release();
    return cfg;
}

// The creator registered under a name as the wanted type, or null.
template <class TCreator>
TCreator* SGetCreatorAs(const char* name)
{
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    return mgr ? dynamic_cast<TCreator*>(mgr->GetCreator(name)) : nullptr;
}
