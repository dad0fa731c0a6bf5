// Settings files of the game UI: typed values by section and key, kept as XML under the users
// folder ("<users><sub-folder>/<name>.cfg", Root > Section(Name) > Key(Name, Value)).
// Three process-wide instances: common, user and account. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "file/xml_element.h"

class IGameConfigs : public IZenvor {
public:
    // Reads "<users><folder>/<name>.cfg". While a file is loaded, only force reads another;
    // unsaved values are written to the old file first. Answers whether the file was read.
    virtual uint32_t Load(const char* name, const char* folder = "", uint32_t force = 0) = 0;
    // False without a path (no Load yet) or when the file cannot be written.
    [[nodiscard]] virtual bool Save() = 0;
    // Forgets every section (the tree becomes an empty Root).
    virtual void Clear() = 0;
    // Missing key or empty value: the default.
    virtual int32_t GetInt(const char* section, const char* key, int32_t def) = 0;
    virtual void SetInt(const char* section, const char* key, int32_t value) = 0;
    virtual uint32_t GetUInt(const char* section, const char* key, uint32_t def) = 0;
    virtual void SetUInt(const char* section, const char* key, uint32_t value) = 0;
    // Missing key or value: the default.
    virtual std::string GetString(const char* section, const char* key, const char* def) = 0;
    // Adds the section and key when missing; nothing reaches the disk before Save.
    virtual void SetString(const char* section, const char* key, const char* value) = 0;
    // 1 for the stored text "1", 0 for any other text; the default when missing or empty.
    virtual uint32_t GetBool(const char* section, const char* key, uint32_t def) = 0;
    virtual void SetBool(const char* section, const char* key, uint32_t value) = 0;
    virtual bool HasKey(const char* section, const char* key) = 0;

protected:
    ~IGameConfigs() = default;
};

class SUIGameConfigs final : public IGameConfigs {
public:
    SUIGameConfigs();
    // Saves to the path of the last Load, dirty or not.
    ~SUIGameConfigs();
    SUIGameConfigs(const SUIGameConfigs&) = delete;
    SUIGameConfigs& operator=(const SUIGameConfigs&) = delete;

    int AddRef() override { return 0; }
    int Release() override { return 0; }
    int GetRef() const override { return 0; }

    uint32_t Load(const char* name, const char* folder = "", uint32_t force = 0) override;
    bool Save() override;
    void Clear() override;
    int32_t GetInt(const char* section, const char* key, int32_t def) override;
    void SetInt(const char* section, const char* key, int32_t value) override;
    uint32_t GetUInt(const char* section, const char* key, uint32_t def) override;
    void SetUInt(const char* section, const char* key, uint32_t value) override;
    std::string GetString(const char* section, const char* key, const char* def) override;
    void SetString(const char* section, const char* key, const char* value) override;
    uint32_t GetBool(const char* section, const char* key, uint32_t def) override;
    void SetBool(const char* section, const char* key, uint32_t value) override;
    bool HasKey(const char* section, const char* key) override;

    const std::string& GetPath() const { return m_Path; }
    // Nothing loaded and nothing to save, as at process start (tests).
    void ResetForTests();

    // The three instances, each made on first use.
    static SUIGameConfigs* GetCommonConfigs();
    static SUIGameConfigs* GetUserConfigs();
    static SUIGameConfigs* GetAccountConfigs();

    // Folder under which settings files live: "./users" until the shell sets it at start-up.
    static void SetUserDir(const std::string& folder);
    static const std::string& GetUserDir();

    // Permission bits of every settings file: they may hold the remembered password.
    static constexpr int kFileMode = 0600;

private:
    SXMLElem* FindSection(const char* section);
    SXMLElem* FindKey(const char* section, const char* key);
    // The key's Value, or null.
    const char* FindValue(const char* section, const char* key);

    uint32_t m_nLoaded = 0;
    SXMLElem m_Root;
    std::string m_Path;
    uint32_t m_nDirty = 0;
};

// The common settings, for the application shell; never null.
IGameConfigs* SGetCommonConfigs();
