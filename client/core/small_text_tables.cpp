// Small text resources: creators, the script text loader and the lookups.
#include "client/core/small_text_tables.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "client/core/client_cfg_data.h"
#include "file/file_probe.h"
#include "file/sfile.h"
#include "file/tab_file.h"
#include "script/script_env.h"

namespace {

// Declares the columns of three kinds of small table, registers the numbered name tables, loads
// the script texts and answers lookups over them. SToolTxt::GetText finds nothing until Preload
// has filled a slot per file that points to a block of lines, whose characters sit in one pool.
// The free lookup functions fetch their table by a getter on each call and fall back to "" or 0
// when it is absent. These creators are static because the manager is handed their addresses.
SNameGenAttrCreator g_NameGenCreators[NAMEGEN_TABLE_COUNT];

// Indexed by category - 1, so the order fixes the file names: category 2 with number 7 is
// task_7_res.txt.
const char* const kToolTxtWords[SToolTxt::CATEGORY_COUNT] = {"dlg", "task", "ai", "status", "movie", "func"};

}  // namespace

// Declaration order gives the column index: multival_id is 0, multival_desc 1 and multival_0 is 2,
// which FIRST_VALUE_COLUMN relies on.
SMultivalCfgCreator::SMultivalCfgCreator() : STabConfigCreatorT<SMultivalCfg>("./settings/multivaluecfg.txt") {
    DecColInt("multival_id");
    DecColStr("multival_desc", 64);
    for (int k = 0; k < SMultivalCfg::VALUE_COLUMNS; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "multival_%d", k);
        DecColStr(name, k < 2 ? 1024 : 512);
    }
}

SNameGenAttrCreator::SNameGenAttrCreator() : STabConfigCreatorT<SNameGenCfg>("", {STabStr("namgen_keyword", 64)}) {}

SRepresentStyleCreator::SRepresentStyleCreator()
    : STabConfigCreatorT<SRepresentStyle>("./settings/representstyle.txt", {STabStr("STYLE", 256)}) {}

bool SRegisterNameGenCfgs(ILogicCfgMgr* mgr) {
    if (!mgr) return false;
    for (int i = 1; i <= NAMEGEN_TABLE_COUNT; ++i) {
        char path[64], name[32];
        std::snprintf(path, sizeof path, "./settings/player/names/gen%d.txt", i);
        {
            SFile f;
            // The first gap ends the loop: with gen1, gen2 and gen4 present, only namegen1 and
            // namegen2 are registered.
            if (!f.Open(path)) return true;
        }
        std::snprintf(name, sizeof name, "namegen%d", i);
        g_NameGenCreators[i - 1].SetFilePath(path);
        if (!mgr->RegisterCfg(name, &g_NameGenCreators[i - 1], 0)) return false;
    }
    return true;
}

SToolTxt::SToolTxt(const char* folder)
    : m_Files(static_cast<size_t>(CATEGORY_COUNT) * FILE_COUNT, 0), m_Pool(POOL_BLOCK),
      m_Folder(folder ? folder : "") {}
SToolTxt::~SToolTxt() = default;

int SToolTxt::AddRef() { return m_Ref.fetch_add(1, std::memory_order_acq_rel) + 1; }
int SToolTxt::Release() {
    int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
}
int SToolTxt::GetRef() const { return m_Ref.load(std::memory_order_acquire); }

void SToolTxt::Preload() {
    std::vector<char> copy;
    // Few of the numbers have a file: the folder is listed once, not probed per name.
    SFileProbe probe;
    for (int c = 1; c <= CATEGORY_COUNT; ++c) {
        for (int n = 1; n < FILE_COUNT; ++n) {
            char path[512];
            std::snprintf(path, sizeof path, "%s/%s_%d_res.txt", m_Folder.c_str(), kToolTxtWords[c - 1], n);
            if (!probe.MayExist(path)) continue;
            STabRFile file;
            if (!file.Load(path)) continue;
            const size_t block = m_Lines.size();
            m_Lines.resize(block + LINE_COUNT, nullptr);
            m_Files[FileSlot(c, n)] = static_cast<uint32_t>(block / LINE_COUNT + 1);
            for (int row = 3, line = 0; row <= file.GetHeight() && line < LINE_COUNT; ++row, ++line) {
                const char* text = "";
                file.GetCell(row, 2, text);
                size_t len = std::strlen(text);
                // A text longer than a pool block cannot be held; it is cut to one block.
                if (len > POOL_BLOCK - 1) len = POOL_BLOCK - 1;
                char* dst = static_cast<char*>(m_Pool.Alloc(static_cast<int>(len + 1)));
                if (!dst) return;
                std::memcpy(dst, text, len);
                dst[len] = '\0';
                m_Lines[block + static_cast<size_t>(line)] = dst;
            }
        }
    }
}

const char* SToolTxt::GetText(int32_t category, int32_t fileNo, int32_t line) const {
    // File number 3200 passes and has a slot, but Preload stops at 3199, so it gets the "" of an
    // empty slot.
    if (category < 1 || category > CATEGORY_COUNT || fileNo < 1 || fileNo > FILE_COUNT || line < 0 ||
        line >= LINE_COUNT)
        return "";
    const uint32_t file = m_Files[FileSlot(category, fileNo)];
    if (file == 0) return "";
    const char* t = m_Lines[static_cast<size_t>(file - 1) * LINE_COUNT + static_cast<size_t>(line)];
    return t ? t : "";
}

ILogicCfg* SToolTxtCreator::CreateCfg() { return new (std::nothrow) SToolTxt(); }

// The id is the 1-based row position, not a match on the multival_id column: id 5 with k 3 reads
// row 4, column 5. An id past the end gets "" from GetStr.
const char* SIdToMultiVal(uint32_t id, uint32_t k) {
    SMultivalCfg* cfg = SGetMultivalCfg();
    if (!cfg || k >= SMultivalCfg::VALUE_COLUMNS || id == 0) return "";
    return cfg->GetStr(static_cast<int32_t>(id - 1), SMultivalCfg::FIRST_VALUE_COLUMN + static_cast<int32_t>(k));
}

const char* SIdToStyle(uint32_t id) {
    SRepresentStyle* cfg = SGetRepresentStyle();
    if (!cfg || id == 0) return "";
    return cfg->GetStr(static_cast<int32_t>(id - 1), 0);
}

const char* STransToolTxt(int32_t category, int32_t fileNo, int32_t line) {
    SToolTxt* cfg = SGetScriptRes();
    return cfg ? cfg->GetText(category, fileNo, line) : "";
}

const char* GetNewroleName(int32_t table, int32_t n) {
    SNameGenCfg* cfg = SGetNameGenCfg(table);
    if (!cfg) return "";
    return cfg->GetStr(n - 1, 0);
}

int32_t GetNewroleTbWordCnt(int32_t table) {
    SNameGenCfg* cfg = SGetNameGenCfg(table);
    return cfg ? cfg->GetRowNum() : 0;
}

void GainAllNewroleWord(int32_t table, const char* globalName, IScriptEnv* env) {
    SNameGenCfg* cfg = SGetNameGenCfg(table);
    if (!env || !cfg || !globalName) return;
    const int top = env->GetTop();
    if (!env->NewTable()) return;
    int key = 1;
    // Takes rows 0, 2, 4 and so on under keys without gaps: five rows give keys 1 to 3.
    for (int32_t row = 0; row < cfg->GetRowNum(); row += 2) {
        env->SetTabelField(-1, key++, cfg->GetStr(row, 0));
    }
    env->SetByPath(globalName);
    // Puts the stack back to its height on entry, so the new table does not stay on it.
    env->SetTop(top);
}
