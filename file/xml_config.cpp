// XML key/value configuration files over the element tree.
#include "file/xml_config.h"

#include <cstdio>

namespace {

// Holds configuration values in one element tree under m_Root and gives typed access to them. Load
// and Save pass that tree through a short-lived SXMLDoc. Lookups go through FindSection, and
// FindKey then searches only below the section found. The number setters format their value and
// end in SetStr, which creates missing elements; the getters read the "Value" attribute back.
// Changes stay in memory until Save is called.
bool IsName(const char* name)
{
    return name != nullptr && name[0] != 0;
}

}  // namespace

SXMLConfigs::SXMLConfigs()
{
    m_Root.SetName("Root");
}

SXMLConfigs::~SXMLConfigs() = default;

int SXMLConfigs::Release()
{
    m_Root.Clear();
    delete this;
    return 0;
}

bool SXMLConfigs::Load(const char* path, bool keepPath, void* context)
{
    // LoadFile appends to the element it is given, so a second load would mix two files in one
    // tree. The new path is ignored here.
    if (m_Loaded)
        return true;
    if (path == nullptr)
        return false;
    SXMLDoc doc;
    m_Loaded = doc.LoadFile(path, &m_Root, nullptr);
    if (keepPath || m_Loaded)
        m_Path = path;
    return m_Loaded;
}

bool SXMLConfigs::Save(const char* path, bool utf8Mark)
{
    const bool given = IsName(path);
    if (!given && m_Path.empty())
        return false;
    const std::string target = given ? std::string(path) : m_Path;
    SXMLDoc doc;
    if (!doc.SaveFile(target.c_str(), &m_Root, utf8Mark))
        return false;
    // Remembered only after the write succeeded, so a failed save leaves the earlier path in
    // place.
    m_Path = target;
    return true;
}

void SXMLConfigs::Clear()
{
    m_Root.Clear();
    // Clearing the root also empties its name, which Save writes as the document's outermost tag.
    m_Root.SetName("Root");
}

SXMLElem* SXMLConfigs::FindSection(const char* section)
{
    if (!IsName(section))
        return nullptr;
    SXMLDoc doc;
    doc.SetRoot(&m_Root);
    // The shallowest match wins, and within one level the first in search order; later sections of
    // the same name are not reached.
    return doc.FindFirstByAttr("Section", "Name", section);
}

SXMLElem* SXMLConfigs::FindKey(const char* section, const char* key)
{
    if (!IsName(key))
        return nullptr;
    SXMLElem* sec = FindSection(section);
    if (sec == nullptr)
        return nullptr;
    SXMLDoc doc;
    doc.SetRoot(sec);
    return doc.FindFirstByAttr("Key", "Name", key);
}

bool SXMLConfigs::GetUInt(const char* section, const char* key, uint32_t& value)
{
    SXMLElem* k = FindKey(section, key);
    if (k == nullptr)
        return false;
    // A key without "Value", or with an empty one, still counts as found and gives 0.
    value = k->GetAttrUInt("Value", 0);
    return true;
}

uint32_t SXMLConfigs::GetUInt(const char* section, const char* key)
{
    uint32_t value = 0;
    // The result is dropped on purpose of the signature: a missing key leaves the 0 set above,
    // which looks the same as a stored 0.
    GetUInt(section, key, value);
    return value;
}

void SXMLConfigs::SetUInt(const char* section, const char* key, uint32_t value)
{
    char text[16];
    snprintf(text, sizeof(text), "%u", value);
    SetStr(section, key, text);
}

bool SXMLConfigs::GetInt(const char* section, const char* key, int32_t& value)
{
    SXMLElem* k = FindKey(section, key);
    if (k == nullptr)
        return false;
    value = k->GetAttrInt("Value", 0);
    return true;
}

int32_t SXMLConfigs::GetInt(const char* section, const char* key)
{
    int32_t value = 0;
    GetInt(section, key, value);
    return value;
}

void SXMLConfigs::SetInt(const char* section, const char* key, int32_t value)
{
    // The longest text, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    SetStr(section, key, text);
}

bool SXMLConfigs::GetStr(const char* section, const char* key, std::string& value)
{
    SXMLElem* k = FindKey(section, key);
    if (k == nullptr)
        return false;
    value = k->GetAttr("Value", "");
    return true;
}

std::string SXMLConfigs::GetStr(const char* section, const char* key)
{
    std::string value;
    GetStr(section, key, value);
    return value;
}

void SXMLConfigs::SetStr(const char* section, const char* key, const char* value)
{
    if (!IsName(section) || !IsName(key))
        return;
    const std::string text = value ? value : "";
    SXMLElem* k = FindKey(section, key);
    if (k == nullptr) {
        // The section can exist without the key, so it is looked up separately; otherwise each new
        // key would open another section of the same name.
        SXMLElem* sec = FindSection(section);
        if (sec == nullptr) {
            sec = new SXMLElem();
            sec->SetName("Section");
            sec->SetAttr("Name", section);
            m_Root.AddChild(sec);
        }
        k = new SXMLElem();
        k->SetName("Key");
        k->SetAttr("Name", key);
        sec->AddChild(k);
    }
    k->SetAttr("Value", text);
}

bool SXMLConfigs::IsSecExist(const char* section)
{
    return FindSection(section) != nullptr;
}

bool SXMLConfigs::IsKeyExist(const char* section, const char* key)
{
    return FindKey(section, key) != nullptr;
}

void SXMLConfigs::GetSection(const char* section, std::map<std::string, std::string>& values)
{
    SXMLElem* sec = FindSection(section);
    if (sec == nullptr)
        return;
    for (int i = 0; i < sec->GetChildNum(); ++i) {
        const SXMLElem* child = sec->GetChild(i);
        // The child's tag is not checked. Of two children with the same "Name" the later one wins,
        // one without a name lands under "", and other entries already in the map stay.
        values[child->GetAttr("Name", "")] = child->GetAttr("Value", "");
    }
}
