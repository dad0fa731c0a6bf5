// INI configuration objects: a creator declares sections and typed keys; the loaded object copies
// every declared value into one flat block read by section and key number.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"

enum : int32_t {
    INICFG_KEY_INT = 0,
    INICFG_KEY_STR = 1,
    INICFG_KEY_FLOAT = 2,
    ZNV_INICFG_DEF_STR_VAL_MAXLEN = 64,
    INICFG_STR_MAXLEN_LIMIT = 65535,  // longest declarable string value
};

struct SIniConfigKeyValDec {
    std::string m_Name;
    int32_t m_Size = 0;
    int32_t m_Type = INICFG_KEY_INT;
    int32_t m_Offset = 0;
};

struct SIniConfigSectionDec {
    int32_t m_Size = 0;
    int32_t m_Offset = 0;
    std::string m_Name;
    std::vector<SIniConfigKeyValDec> m_Keys;
};

class SIniConfigHelper;

class SIniConfigCreator : public ILogicCfgCreator {
public:
    explicit SIniConfigCreator(const char* path);
    ~SIniConfigCreator() override = default;

    // An unloaded SIniConfigHelper; owners' creators make their own class.
    ILogicCfg* CreateCfg() override;

    // Appends a section and makes it current (a null name is refused).
    void BeginDecSection(const char* name);
    // Append a key to the current section; ignored without one or for a null or empty name.
    void DecKeyInt(const char* name);
    void DecKeyFloat(const char* name);
    // A slot of maxLen + 1 bytes; a length outside 0..INICFG_STR_MAXLEN_LIMIT is refused.
    void DecKeyStr(const char* name, int32_t maxLen = ZNV_INICFG_DEF_STR_VAL_MAXLEN);
    // Moves the sections after the current one behind it and clears the current section.
    void EndDecSection();
    // Makes the first declared section of that name current again.
    bool LocateDecSection(const char* name);
    void SetFilePath(const char* path);
    // Makes, preloads and loads the object without an earlier copy; on success hands it to the
    // process-wide registry to be released at UnloadAll. Null without a registry, or on a failed
    // load, which writes "<path> Cfg Load Failed" to the client log.
    SIniConfigHelper* DoCreate();

    const char* GetPath() const { return m_Path.c_str(); }
    const std::vector<SIniConfigSectionDec>& GetSections() const { return m_Sections; }
    // Sum of the section sizes.
    int32_t GetTotalSize() const;

private:
    void DecKey(const char* name, int32_t type, int32_t size);

    std::string m_Path;
    std::vector<SIniConfigSectionDec> m_Sections;
    int32_t m_Current = -1;  // index of the current section, -1 for none
};

// A creator whose objects are of class TCfg (a SIniConfigHelper taking the creator).
template <class TCfg>
class SIniConfigCreatorT : public SIniConfigCreator {
public:
    using SIniConfigCreator::SIniConfigCreator;
    ILogicCfg* CreateCfg() override { return new (std::nothrow) TCfg(*this); }
};

class SIniConfigHelper : public ILogicCfg {
public:
    explicit SIniConfigHelper(const SIniConfigCreator& creator);

    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    // Keys whose "<key>Updatable" companion is 0 or missing keep the earlier copy's value.
    // False keeps the values loaded before.
    bool Load(ILogicCfg* earlier) override;
    void Preload() override;
    // The block size rounded up to a multiple of 1024.
    size_t GetMemUsed() override;

    // Sections and keys from 0 in declaration order; -1, 0.0, "" when nothing is loaded or an
    // index is out of range. A number is read from any slot of 4 bytes or more (a string key's
    // first bytes); a string only from a string key.
    int32_t GetInt(int32_t section, int32_t key) const;
    float GetFloat(int32_t section, int32_t key) const;
    const char* GetStr(int32_t section, int32_t key) const;
    void SetInt(int32_t section, int32_t key, int32_t value);

    const char* GetPath() const { return m_Path.c_str(); }

protected:
    ~SIniConfigHelper() override;

private:
    // The key's place in the block with its declared size, or null.
    unsigned char* Place(int32_t section, int32_t key, int32_t* size = nullptr) const;

    unsigned char* m_Values = nullptr;
    int32_t m_ValueSize = 0;
    std::atomic<int32_t> m_Ref{1};
    const SIniConfigCreator& m_Creator;
    std::string m_Path;
    char* m_Text = nullptr;
    bool m_OwnText = false;
};

// A heap creator handed to the process-wide registry (destroyed at UnloadAll); null without one.
SIniConfigCreator* SCreateAutoDelIniCfgCreator(const char* path);
// The configuration registered under the name, when it is an INI configuration; null otherwise.
SIniConfigHelper* SGetCfgAsIni(const char* name);
SIniConfigCreator* SGetCreatorAsIni(const char* name);
