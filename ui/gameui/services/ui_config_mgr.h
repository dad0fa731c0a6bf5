// The reader of the UI configuration file "uiconfigs.cfg": per resource group the folder, group
// and file names, the UI scale by screen size and the alternative fonts. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/xml_element.h"

class SUIConfigMgr {
public:
    struct SResolutionCfg {
        int32_t nWidth;
        int32_t nHeight;
        float fValue;
    };

    // The one reader, made empty on first use.
    static SUIConfigMgr* Instance();

    // Once a load succeeded, later calls answer true and read nothing.
    bool Load(const std::string& path, void* reserved = nullptr);
    bool IsLoaded() const { return m_bLoaded; }

    // The "Value" of the first child named `name` of the first element (breadth first) whose
    // "FileIdentifyName" is `group`; empty when there is none.
    std::string GetFileIdentifyValue(const std::string& group, const std::string& name);
    // 1.0 when the table holds no entry of that size.
    float GetResolutionValue(int32_t width, int32_t height) const;
    int32_t GetAlternativeFontCount();
    std::string GetAlternativeFontName(unsigned index);

    // The file names listed in `section` of a key/value list file ("imagesetlist.cfg" section
    // "Imageset", "fontlist.cfg" section "Font"), in ascending byte order of their key names.
    // False when the file does not load.
    static bool ReadFileList(const std::string& path, const std::string& section, std::vector<std::string>& files);

    // Forgets the loaded file, so that the next Load reads one again: a UI started over another
    // data root (the sample maker's) leaves the process as it found it.
    void Unload();
    // Forgets the loaded file, as at process start (tests).
    void ResetForTests() { Unload(); }

    // Builds a fresh reader (tests); the process uses Instance().
    SUIConfigMgr() = default;
    SUIConfigMgr(const SUIConfigMgr&) = delete;
    SUIConfigMgr& operator=(const SUIConfigMgr&) = delete;

private:
    void BuildResolutions();

    bool m_bLoaded = false;
    SXMLElem m_Tree;
    std::vector<SResolutionCfg> m_Resolutions;
};
