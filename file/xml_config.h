// Key/value configuration files kept as XML: Root > Section(Name) > Key(Name, Value).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "file/xml_element.h"

// Sections and keys are found breadth-first at any depth; an empty name counts as no name.
// The first three operations follow the engine's component interface (AddRef, Release, GetRef);
// the file layer sits below the engine, so the interface is repeated here rather than derived.
class IXmlConfigs {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual int GetRef() const = 0;

    // True at once when already loaded; with keepPath set the path is remembered even when the
    // load fails, so that Save can create the file.
    virtual bool Load(const char* path, bool keepPath, void* context) = 0;
    // An empty path saves to the remembered one.
    [[nodiscard]] virtual bool Save(const char* path, bool utf8Mark) = 0;
    virtual void Clear() = 0;
    virtual uint32_t GetUInt(const char* section, const char* key) = 0;
    virtual bool GetUInt(const char* section, const char* key, uint32_t& value) = 0;
    virtual void SetUInt(const char* section, const char* key, uint32_t value) = 0;
    virtual int32_t GetInt(const char* section, const char* key) = 0;
    virtual bool GetInt(const char* section, const char* key, int32_t& value) = 0;
    virtual void SetInt(const char* section, const char* key, int32_t value) = 0;
    virtual std::string GetStr(const char* section, const char* key) = 0;
    virtual bool GetStr(const char* section, const char* key, std::string& value) = 0;
    virtual void SetStr(const char* section, const char* key, const char* value) = 0;
    virtual bool IsSecExist(const char* section) = 0;
    virtual bool IsKeyExist(const char* section, const char* key) = 0;
    // map[child "Name"] = child "Value" for every direct child of the section.
    virtual void GetSection(const char* section, std::map<std::string, std::string>& values) = 0;
    virtual bool IsLoaded() = 0;

protected:
    virtual ~IXmlConfigs() = default;
};

// Not reference-counted: Release destroys it at once. Create with new; one thread at a time.
class SXMLConfigs : public IXmlConfigs {
public:
    SXMLConfigs();
    ~SXMLConfigs() override;

    int AddRef() override { return 0; }
    int Release() override;
    int GetRef() const override { return 0; }

    bool Load(const char* path, bool keepPath, void* context = nullptr) override;
    [[nodiscard]] bool Save(const char* path, bool utf8Mark) override;
    void Clear() override;
    uint32_t GetUInt(const char* section, const char* key) override;
    bool GetUInt(const char* section, const char* key, uint32_t& value) override;
    void SetUInt(const char* section, const char* key, uint32_t value) override;
    int32_t GetInt(const char* section, const char* key) override;
    bool GetInt(const char* section, const char* key, int32_t& value) override;
    void SetInt(const char* section, const char* key, int32_t value) override;
    std::string GetStr(const char* section, const char* key) override;
    bool GetStr(const char* section, const char* key, std::string& value) override;
    void SetStr(const char* section, const char* key, const char* value) override;
    bool IsSecExist(const char* section) override;
    bool IsKeyExist(const char* section, const char* key) override;
    void GetSection(const char* section, std::map<std::string, std::string>& values) override;
    bool IsLoaded() override { return m_Loaded; }

    const SXMLElem& GetRootElem() const { return m_Root; }

private:
    SXMLElem* FindSection(const char* section);
    SXMLElem* FindKey(const char* section, const char* key);

    std::string m_Path;
    bool m_Loaded = false;
    SXMLElem m_Root;
};
