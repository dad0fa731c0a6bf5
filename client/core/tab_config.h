// Tab configuration tables: a creator declares a table's file and typed columns; the loaded
// table keeps its rows packed in one block and answers cells by row and column.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"

enum : int32_t {
    TABCFG_COL_INT = 0,
    TABCFG_COL_STR = 1,
    TABCFG_COL_FLOAT = 2,
    TABCFG_COL_SIZE = 5,  // bytes per cell in a row record: a 4-byte value and one unused byte
    TABCFG_DEF_STR_MAXLEN = 64,
};

struct STabConfigCol {
    std::string m_Name;
    int32_t m_Size = TABCFG_COL_SIZE;
    int32_t m_Type = TABCFG_COL_INT;
    int32_t m_Offset = 0;
};

// One column of a declaration list (see STabConfigCreator's list constructor).
struct STabColDec {
    const char* m_Name;
    int32_t m_Type;
};
inline STabColDec STabInt(const char* name) { return {name, TABCFG_COL_INT}; }
// The maximum length is documentation only: a string keeps its full length.
inline STabColDec STabStr(const char* name, int32_t /*maxLen*/ = TABCFG_DEF_STR_MAXLEN) { return {name, TABCFG_COL_STR}; }
inline STabColDec STabFloat(const char* name) { return {name, TABCFG_COL_FLOAT}; }

class STabConfigHelper;

class STabConfigCreator : public ILogicCfgCreator {
public:
    explicit STabConfigCreator(const char* path);
    // Declares the columns of the list in order.
    STabConfigCreator(const char* path, std::initializer_list<STabColDec> cols);
    ~STabConfigCreator() override = default;

    // An unloaded STabConfigHelper; owners' creators make their own table class.
    ILogicCfg* CreateCfg() override;

    // Each appends a column (a null name is ignored).
    void DecColInt(const char* name);
    void DecColStr(const char* name, int32_t maxLen = TABCFG_DEF_STR_MAXLEN);
    void DecColFloat(const char* name);
    void SetFilePath(const char* path);
    // Makes, preloads and loads a table without an earlier copy; on success hands it to the
    // process-wide registry to be released at UnloadAll. Null without a registry, or on a failed
    // load, which writes "<path> Cfg Load Failed" to the client log.
    STabConfigHelper* DoCreate();

    const char* GetPath() const { return m_Path.c_str(); }
    int32_t GetRowSize() const { return m_RowSize; }
    const std::vector<STabConfigCol>& GetCols() const { return m_Cols; }

private:
    void DecCol(const char* name, int32_t type);

    int32_t m_RowSize = 0;
    std::vector<STabConfigCol> m_Cols;
    std::string m_Path;
};

// A creator whose tables are of class TTable (a STabConfigHelper taking the creator in its
// constructor). The usual declaration of a module's table:
//   static STabConfigCreatorT<SMovieCfg> s_MovieCreator("./settings/movie/movie.txt",
//       {STabInt("id"), STabStr("name", 64), STabFloat("speed")});
template <class TTable>
class STabConfigCreatorT : public STabConfigCreator {
public:
    using STabConfigCreator::STabConfigCreator;
    ILogicCfg* CreateCfg() override { return new (std::nothrow) TTable(*this); }
};

// Accessor of one row, valid while the table that bound it is loaded and not replaced.
class STabConfigQueryer {
public:
    STabConfigQueryer() = default;
    bool IsValid() const { return m_Table != nullptr && m_Row != nullptr; }
    // -1 when unbound, the column is out of range or not an integer column.
    int32_t GetInt(int32_t col) const;
    // "" likewise for string columns.
    const char* GetStr(int32_t col) const;
    // 0.0 likewise for float columns.
    float GetFloat(int32_t col) const;

private:
    friend class STabConfigHelper;
    const STabConfigHelper* m_Table = nullptr;
    const unsigned char* m_Row = nullptr;
};

class STabConfigHelper : public ILogicCfg {
public:
    // Takes the creator's path; the layout stays the creator's (the creator outlives the table).
    explicit STabConfigHelper(const STabConfigCreator& creator);

    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    // Parses the preloaded text; columns flagged other than 1 in line 2 keep the earlier copy's
    // values for the rows it had. False keeps the rows loaded before.
    bool Load(ILogicCfg* earlier) override;
    void Preload() override;
    size_t GetMemUsed() override;

    int32_t GetRowNum() const { return m_RowNum; }
    // Rows and columns from 0; -1, "", 0.0 for a row or column out of range or another type.
    int32_t GetInt(int32_t row, int32_t col) const;
    const char* GetStr(int32_t row, int32_t col) const;
    float GetFloat(int32_t row, int32_t col) const;
    void SetInt(int32_t row, int32_t col, int32_t value);
    // Binds the queryer to a row in 0..GetRowNum()-1; false leaves it untouched.
    bool GetQueryer(int32_t row, STabConfigQueryer& queryer) const;

    const char* GetPath() const { return m_Path.c_str(); }
    const STabConfigCreator& GetCreator() const { return m_Creator; }
    // Columns and row size the rows were loaded with.
    int32_t GetColNum() const { return m_ColNum; }
    int32_t GetRowSize() const { return m_RowSize; }

protected:
    ~STabConfigHelper() override;

private:
    friend class STabConfigQueryer;
    // The cell of a loaded row, or null when the column is out of range or of another type.
    const unsigned char* Cell(const unsigned char* row, int32_t col, int32_t type) const;
    const unsigned char* Row(int32_t row) const;

    unsigned char* m_Records = nullptr;
    int32_t m_RowNum = 0;
    int32_t m_ColNum = 0;
    int32_t m_RowSize = 0;
    char* m_Text = nullptr;
    bool m_OwnText = false;
    std::string m_Path;
    const STabConfigCreator& m_Creator;
    std::atomic<int32_t> m_Ref{1};
};

// A heap creator handed to the process-wide registry (destroyed at UnloadAll); null without one.
STabConfigCreator* SCreateAutoDelTabCfgCreator(const char* path);
// The configuration registered under the name, when it is a table; null otherwise.
STabConfigHelper* SGetCfgAsTab(const char* name);
// The creator registered under the name, when it is a table creator; null otherwise.
STabConfigCreator* SGetCreatorAsTab(const char* name);
