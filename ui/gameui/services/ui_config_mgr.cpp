// SUIConfigMgr: every element is found breadth first in the kept tree, so nesting does not matter.
#include "ui/gameui/services/ui_config_mgr.h"

#include <algorithm>
#include <map>

#include "file/xml_config.h"

// Reads one XML configuration file into a kept tree and answers lookups from it: resolution
// factors, values by group and name, and alternative fonts. Load fills the tree once and derives
// the sorted resolution list from it; the other lookups search the tree on each call. Before a
// successful Load they give empty or default answers, and Unload is needed before another file can
// be read. ReadFileList stands apart and touches none of this state.
SUIConfigMgr* SUIConfigMgr::Instance()
{
    static SUIConfigMgr s_Mgr;
    return &s_Mgr;
}

void SUIConfigMgr::Unload()
{
    m_bLoaded = false;
    m_Tree.Clear();
    m_Resolutions.clear();
}

bool SUIConfigMgr::Load(const std::string& path, void* reserved)
{
    if (m_bLoaded) return true;
    // A failed load may have filled part of the tree; a retry starts clean.
    m_Tree.Clear();
    SXMLDoc doc;
    m_bLoaded = doc.LoadFile(path.c_str(), &m_Tree);
    // Runs after a failed load too, so the list always matches the current tree.
    BuildResolutions();
    return m_bLoaded;
}

void SUIConfigMgr::BuildResolutions()
{
    m_Resolutions.clear();
    SXMLDoc doc;
    doc.SetRoot(&m_Tree);
    const SXMLElem* table = doc.FindFirst("Resolution");
    if (!table) return;
    for (int i = 0; i < table->GetChildNum(); ++i) {
        const SXMLElem* e = table->GetChild(i);
        SResolutionCfg cfg;
        cfg.nHeight = e->GetAttrInt("Height", 0);
        cfg.nWidth = e->GetAttrInt("Width", 0);
        cfg.fValue = e->GetAttrFloat("Value", 0.0f);
        m_Resolutions.push_back(cfg);
    }
    // Tallest first, then widest: 1920x1080, 1280x1080, 1280x720. The stable sort keeps equal
    // sizes in file order, so GetResolutionValue returns the value of the one listed first.
    std::stable_sort(m_Resolutions.begin(), m_Resolutions.end(), [](const SResolutionCfg& a, const SResolutionCfg& b) {
        return a.nHeight != b.nHeight ? a.nHeight > b.nHeight : a.nWidth > b.nWidth;
    });
}

std::string SUIConfigMgr::GetFileIdentifyValue(const std::string& group, const std::string& name)
{
    if (group.empty()) return std::string();
    SXMLDoc doc;
    doc.SetRoot(&m_Tree);
    const SXMLElem* elem = doc.FindFirstWithAttr("FileIdentifyName", group);
    if (!elem) return std::string();
    for (int i = 0; i < elem->GetChildNum(); ++i) {
        const SXMLElem* c = elem->GetChild(i);
        const char* n = c->GetAttr("Name", nullptr);
        // An entry without a Name is passed over; comparing a std::string with null would be
        // undefined.
        if (n && name == n) return c->GetAttr("Value", "");
    }
    return std::string();
}

float SUIConfigMgr::GetResolutionValue(int32_t width, int32_t height) const
{
    for (const SResolutionCfg& r : m_Resolutions)
        if (r.nWidth == width && r.nHeight == height) return r.fValue;
    // Only an exact size matches; there is no nearest one, and 1.0 stands for no entry.
    return 1.0f;
}

int32_t SUIConfigMgr::GetAlternativeFontCount()
{
    SXMLDoc doc;
    doc.SetRoot(&m_Tree);
    const SXMLElem* fonts = doc.FindFirst("AlternativeFont");
    return fonts ? fonts->GetAttrInt("Count", 0) : 0;
}

std::string SUIConfigMgr::GetAlternativeFontName(unsigned index)
{
    SXMLDoc doc;
    doc.SetRoot(&m_Tree);
    const SXMLElem* fonts = doc.FindFirst("AlternativeFont");
    // The bound is the number of child elements, not the Count attribute that
    // GetAlternativeFontCount reports, so a Count above it yields empty names.
    if (!fonts || index >= static_cast<unsigned>(fonts->GetChildNum())) return std::string();
    return fonts->GetChild(static_cast<int>(index))->GetAttr("FileName", "");
}

bool SUIConfigMgr::ReadFileList(const std::string& path, const std::string& section, std::vector<std::string>& files)
{
    IXmlConfigs* list = new SXMLConfigs();
    const bool loaded = list->Load(path.c_str(), false, nullptr);
    std::map<std::string, std::string> keys;
    if (loaded) list->GetSection(section.c_str(), keys);
    list->Release();
    // Appends without clearing what the caller had. The map orders by key text, so key "10" comes
    // before key "2".
    for (const auto& k : keys) files.push_back(k.second);
    return loaded;
}
