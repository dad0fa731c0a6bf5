// The sample data root writer.
#include "tools/sample-data/sample_data.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/ini_config.h"
#include "client/core/logic_cfg.h"
#include "client/core/small_text_tables.h"
#include "client/core/tab_config.h"
#include "client/core/text_filter.h"

namespace {

bool MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool WriteText(const std::string& root, const std::string& relPath, const std::string& text) {
    std::string rel = relPath.compare(0, 2, "./") == 0 ? relPath.substr(2) : relPath;
    std::string full = root + "/" + rel;
    size_t slash = full.rfind('/');
    if (slash != std::string::npos && !MakeDirs(full.substr(0, slash))) return false;
    FILE* f = std::fopen(full.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Name row, updatable-flag row and one data row of a declared table.
std::string TabText(const STabConfigCreator& c) {
    std::string names, flags, row;
    for (size_t i = 0; i < c.GetCols().size(); ++i) {
        const STabConfigCol& col = c.GetCols()[i];
        const char* sep = i ? "\t" : "";
        names += sep + col.m_Name;
        flags += std::string(sep) + "0";
        row += sep;
        row += col.m_Type == TABCFG_COL_INT ? "1" : col.m_Type == TABCFG_COL_FLOAT ? "1.5" : "sample";
    }
    return names + "\r\n" + flags + "\r\n" + row + "\r\n";
}

std::string IniText(const SIniConfigCreator& c) {
    std::string text;
    for (const SIniConfigSectionDec& s : c.GetSections()) {
        text += "[" + s.m_Name + "]\r\n";
        for (const SIniConfigKeyValDec& k : s.m_Keys)
            text += k.m_Name + "=" + (k.m_Type == INICFG_KEY_STR ? "sample" : "1") + "\r\n";
    }
    return text;
}

}  // namespace

bool SWriteSampleDataRoot(const char* rootArg) {
    if (!rootArg || !*rootArg) return false;
    const std::string root(rootArg);
    if (!MakeDirs(root)) return false;
    bool ok = true;

    // Every table of the client's registration lists, as its creator declares it.
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    if (!mgr) return false;
    for (int32_t list = 1; list <= 8; ++list) {
        SRegisterCfgList(mgr, list);
        for (const std::string& name : SGetCfgListNames(list)) {
            ILogicCfgCreator* c = mgr->GetCreator(name.c_str());
            if (auto* tab = dynamic_cast<STabConfigCreator*>(c)) {
                ok = WriteText(root, tab->GetPath(), TabText(*tab)) && ok;
            } else if (auto* ini = dynamic_cast<SIniConfigCreator*>(c)) {
                ok = WriteText(root, ini->GetPath(), IniText(*ini)) && ok;
            }
        }
    }
    mgr->Release();

    // Loaders of their own: the text filter (kind, word, category) and one script text file.
    ok = WriteText(root, "./settings/chat/textfilter.txt",
                   "kind\tword\tcategory\r\n0\t0\t0\r\n0\tbadword\t0\r\n") && ok;
    ok = WriteText(root, "./settings/scriptres/dlg_1_res.txt", "id\ttext\r\n0\t0\r\n1\tHello\r\n") && ok;
    // Random-name word tables 1 to 3.
    for (int i = 1; i <= 3; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "./settings/player/names/gen%d.txt", i);
        ok = WriteText(root, path, "namgen_keyword\r\n0\r\nword" + std::to_string(i) + "\r\n") && ok;
    }
    // Start-up INI files.
    ok = WriteText(root, "./version.ini",
                   "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=0\r\nBuildVersion=1\r\n") && ok;
    ok = WriteText(root, "./gamesettings.ini", "[Game]\r\nDumpURL=\r\nErrorDir=error\r\nScreenshot=screenshot\r\n") && ok;
    return ok;
}
