// SUIGameConfigs: sections and keys are found breadth first, so the first of two same-named
// sections is the one read and written.
#include "ui/gameui/services/game_configs.h"

#include <cstring>

#include "system/filesys.h"

namespace {

// Keeps settings as an XML tree in memory and moves it to and from a file under the users folder.
// Load picks the path and fills the tree, the getters and setters look elements up by section and
// key, and Save writes the whole tree back. The typed setters funnel through SetString, which
// marks the object dirty so that a Load that goes ahead saves first. The users folder is one
// string shared by the instances, so it has to be set before the first Load that should use it.
std::string& UsersDir()
{
    static std::string s_Dir = "./users";
    return s_Dir;
}

// Settings names come from scripts (account names among them): a ".." part would lead the file
// out of the users folder.
bool StaysBelowUsers(const std::string& rel)
{
    size_t start = 0;
    // Each part between slashes is compared whole: "/../x.cfg" splits into "", ".." and "x.cfg"
    // and is refused, while "a..b" passes.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        if (rel.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return rel.find('\\') == std::string::npos;
}

}  // namespace

SUIGameConfigs::SUIGameConfigs() { m_Root.SetName("Root"); }

SUIGameConfigs::~SUIGameConfigs() { Save(); }

uint32_t SUIGameConfigs::Load(const char* name, const char* folder, uint32_t force)
{
    if (m_nLoaded && !force) return 1;
    // Must come before Clear: Save writes the tree as it stands to the path of the previous Load.
    if (m_nDirty) {
        Save();
        m_Path.clear();
    }
    Clear();
    m_nLoaded = 0;
    const std::string sub = folder ? folder : "";
    // No separator is put before the folder, so it brings its own slash: "/bob" and "ui" give
    // "./users/bob/ui.cfg".
    const std::string rel = sub + "/" + (name ? name : "") + ".cfg";
    if (!StaysBelowUsers(rel)) return 0;
    const std::string& users = UsersDir();
    (void)SCreateDirectory(users.c_str(), false);
    if (!sub.empty()) (void)SCreateDirectory((users + sub).c_str(), false);
    const std::string path = users + rel;
    SXMLDoc doc;
    m_nLoaded = doc.LoadFile(path.c_str(), &m_Root) ? 1 : 0;
    if (!m_nLoaded) Clear();
    // Kept even when the file could not be read, so that a later Save can create it.
    m_Path = path;
    return m_nLoaded;
}

bool SUIGameConfigs::Save()
{
    if (m_Path.empty()) return false;
    SXMLDoc doc;
    // A failed write leaves the dirty flag set.
    if (!doc.SaveFile(m_Path.c_str(), &m_Root, false, kFileMode)) return false;
    m_nDirty = 0;
    return true;
}

void SUIGameConfigs::ResetForTests()
{
    Clear();
    m_nLoaded = 0;
    m_Path.clear();
    m_nDirty = 0;
}

void SUIGameConfigs::Clear()
{
    m_Root.Clear();
    m_Root.SetName("Root");
}

SXMLElem* SUIGameConfigs::FindSection(const char* section)
{
    if (!section) return nullptr;
    SXMLDoc doc;
    // The document only serves the search; the element found belongs to m_Root and is used after
    // the document is gone. Clear and a new Load invalidate it.
    doc.SetRoot(&m_Root);
    return doc.FindFirstByAttr("Section", "Name", section);
}

SXMLElem* SUIGameConfigs::FindKey(const char* section, const char* key)
{
    SXMLElem* sec = key ? FindSection(section) : nullptr;
    if (!sec) return nullptr;
    SXMLDoc doc;
    // Searching from the section keeps a same-named key of another section from matching.
    doc.SetRoot(sec);
    return doc.FindFirstByAttr("Key", "Name", key);
}

const char* SUIGameConfigs::FindValue(const char* section, const char* key)
{
    const SXMLElem* k = FindKey(section, key);
    // Null marks a missing Value, apart from a stored empty text: GetString returns the empty
    // text, GetBool falls back to its default.
    return k ? k->GetAttr("Value", nullptr) : nullptr;
}

int32_t SUIGameConfigs::GetInt(const char* section, const char* key, int32_t def)
{
    const SXMLElem* k = FindKey(section, key);
    return k ? k->GetAttrInt("Value", def) : def;
}

uint32_t SUIGameConfigs::GetUInt(const char* section, const char* key, uint32_t def)
{
    const SXMLElem* k = FindKey(section, key);
    return k ? k->GetAttrUInt("Value", def) : def;
}

std::string SUIGameConfigs::GetString(const char* section, const char* key, const char* def)
{
    const char* v = FindValue(section, key);
    // A null default becomes "" because a std::string cannot be built from null.
    return v ? v : (def ? def : "");
}

uint32_t SUIGameConfigs::GetBool(const char* section, const char* key, uint32_t def)
{
    const char* v = FindValue(section, key);
    if (!v || !*v) return def;
    return strcmp(v, "1") == 0 ? 1 : 0;
}

bool SUIGameConfigs::HasKey(const char* section, const char* key) { return FindKey(section, key) != nullptr; }

void SUIGameConfigs::SetString(const char* section, const char* key, const char* value)
{
    if (!section || !key) return;
    const char* text = value ? value : "";
    if (SXMLElem* k = FindKey(section, key)) {
        k->SetAttr("Value", text);
    } else {
        SXMLElem* sec = FindSection(section);
        if (!sec) {
            sec = new SXMLElem();
            sec->SetName("Section");
            sec->SetAttr("Name", section);
            // Nothing here deletes the new elements; the tree is relied on to free them.
            m_Root.AddChild(sec);
        }
        SXMLElem* k2 = new SXMLElem();
        k2->SetName("Key");
        k2->SetAttr("Name", key);
        k2->SetAttr("Value", text);
        sec->AddChild(k2);
    }
    m_nDirty = 1;
}

void SUIGameConfigs::SetInt(const char* section, const char* key, int32_t value)
{
    SetString(section, key, std::to_string(value).c_str());
}

void SUIGameConfigs::SetUInt(const char* section, const char* key, uint32_t value)
{
    SetString(section, key, std::to_string(value).c_str());
}

// The number is stored as given and GetBool takes only "1" as true, so pass 0 or 1: a 2 would read
// back as 0.
void SUIGameConfigs::SetBool(const char* section, const char* key, uint32_t value)
{
    SetString(section, key, std::to_string(value).c_str());
}

SUIGameConfigs* SUIGameConfigs::GetCommonConfigs()
{
    static SUIGameConfigs s_Common;
    return &s_Common;
}

SUIGameConfigs* SUIGameConfigs::GetUserConfigs()
{
    static SUIGameConfigs s_User;
    return &s_User;
}

SUIGameConfigs* SUIGameConfigs::GetAccountConfigs()
{
    static SUIGameConfigs s_Account;
    return &s_Account;
}

// Affects later Loads only; an instance already loaded keeps saving to the full path it stored.
void SUIGameConfigs::SetUserDir(const std::string& folder) { UsersDir() = folder; }
const std::string& SUIGameConfigs::GetUserDir() { return UsersDir(); }

IGameConfigs* SGetCommonConfigs() { return SUIGameConfigs::GetCommonConfigs(); }
