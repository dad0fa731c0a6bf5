// Small text resources: multi-value texts, random-name word tables, representation style texts
// and the script text resources of dialogues, tasks, AI, statuses, movies and functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "client/core/tab_config.h"

class IScriptEnv;

// "./settings/multivaluecfg.txt": multival_id, multival_desc, multival_0..multival_9.
class SMultivalCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    enum { VALUE_COLUMNS = 10, FIRST_VALUE_COLUMN = 2 };
};
class SMultivalCfgCreator : public STabConfigCreatorT<SMultivalCfg> {
public:
    SMultivalCfgCreator();
};

// "./settings/player/names/gen%d.txt": namgen_keyword.
class SNameGenCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SNameGenAttrCreator : public STabConfigCreatorT<SNameGenCfg> {
public:
    SNameGenAttrCreator();
};

// "./settings/representstyle.txt": STYLE.
class SRepresentStyle : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SRepresentStyleCreator : public STabConfigCreatorT<SRepresentStyle> {
public:
    SRepresentStyleCreator();
};

// Script text resources "./settings/scriptres/<word>_<n>_res.txt", read whole at preload.
class SToolTxt : public ILogicCfg {
public:
    enum { CATEGORY_COUNT = 6, FILE_COUNT = 3200, LINE_COUNT = 32, POOL_BLOCK = 1024 };

    explicit SToolTxt(const char* folder = "./settings/scriptres");
    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    bool Load(ILogicCfg*) override { return true; }
    // Reads every file of categories 1..6 and numbers 1..3199 that exists.
    void Preload() override;
    size_t GetMemUsed() override { return 0; }

    // The text, or "" outside the ranges or where nothing was loaded.
    const char* GetText(int32_t category, int32_t fileNo, int32_t line) const;

protected:
    ~SToolTxt() override;

private:
    static size_t FileSlot(int32_t category, int32_t fileNo) {
        return static_cast<size_t>(category - 1) * FILE_COUNT + static_cast<size_t>(fileNo - 1);
    }

    std::atomic<int32_t> m_Ref{1};
    // Of each file slot, 0 when nothing was loaded, else one more than its block of LINE_COUNT
    // lines in m_Lines: few numbers have a file, and a line of every slot made 4.9 MB a start.
    std::vector<uint32_t> m_Files;
    std::vector<const char*> m_Lines;
    SLinearMemPool m_Pool;
    std::string m_Folder;
};

class SToolTxtCreator : public ILogicCfgCreator {
public:
    ILogicCfg* CreateCfg() override;
};

enum { NAMEGEN_TABLE_COUNT = 32 };

// Registers "namegen1", "namegen2", ... for the name files that open, stopping at the first
// missing one (that is success). False when a registration fails.
bool SRegisterNameGenCfgs(ILogicCfgMgr* mgr);

// Through the client configuration data; "" / 0 / nothing without it.
const char* SIdToMultiVal(uint32_t id, uint32_t k);
const char* SIdToStyle(uint32_t id);
const char* STransToolTxt(int32_t category, int32_t fileNo, int32_t line);
const char* GetNewroleName(int32_t table, int32_t n);
int32_t GetNewroleTbWordCnt(int32_t table);
// Publishes a new table of the name table's words (every other row, in order) as the global of
// the given name in the environment.
void GainAllNewroleWord(int32_t table, const char* globalName, IScriptEnv* env);
