// Tab configuration tables: declaration, loading over an earlier copy, cell access.
#include "client/core/tab_config.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "file/tab_file.h"

namespace {

// Turns tab-separated text into one block of fixed-size records and reads typed cells back from
// it. A creator holds the path and the column layout; DoCreate makes a table, runs Preload to read
// the text and then Load to parse it, and only a loaded table reaches the manager. Load can carry
// values over from an earlier copy, column by column. Cell access goes through Row and Cell, which
// check range and type, so a wrong index or type gives a default instead of stray memory. String
// cells hold handles into a shared pool.
int32_t LoadI32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t LoadU32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float LoadF32(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Copying bytes keeps access valid at offsets that are not aligned for T. The size check stops a
// wider type from running into the rest of the cell.
template <class T>
void Store(unsigned char* p, T v)
{
    static_assert(sizeof(T) == 4, "cells hold 4-byte values");
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creator

STabConfigCreator::STabConfigCreator(const char* path) : m_Path(path ? path : "") {}

STabConfigCreator::STabConfigCreator(const char* path, std::initializer_list<STabColDec> cols)
    : STabConfigCreator(path)
{
    // The list order becomes the column index used by GetInt, GetStr and GetFloat.
    for (const STabColDec& c : cols)
        DecCol(c.m_Name, c.m_Type);
}

ILogicCfg* STabConfigCreator::CreateCfg() { return new (std::nothrow) STabConfigHelper(*this); }

void STabConfigCreator::DecCol(const char* name, int32_t type)
{
    // A null name is skipped without a trace, which moves the columns declared after it down by
    // one index. The second test keeps the row size from overflowing.
    if (!name || m_RowSize > INT32_MAX - TABCFG_COL_SIZE)
        return;
    STabConfigCol col;
    col.m_Name = name;
    col.m_Type = type;
    col.m_Size = TABCFG_COL_SIZE;
    // Columns are packed one after another, so an offset is the end of the column before it.
    col.m_Offset = m_Cols.empty() ? 0 : m_Cols.back().m_Offset + m_Cols.back().m_Size;
    m_Cols.push_back(std::move(col));
    m_RowSize += TABCFG_COL_SIZE;
}

void STabConfigCreator::DecColInt(const char* name) { DecCol(name, TABCFG_COL_INT); }
// The length is not used: a string cell holds a 4-byte pool handle, whatever the size of the text.
void STabConfigCreator::DecColStr(const char* name, int32_t) { DecCol(name, TABCFG_COL_STR); }
void STabConfigCreator::DecColFloat(const char* name) { DecCol(name, TABCFG_COL_FLOAT); }
void STabConfigCreator::SetFilePath(const char* path) { m_Path = path ? path : ""; }

STabConfigHelper* STabConfigCreator::DoCreate()
{
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    if (!mgr)
        return nullptr;
    ILogicCfg* cfg = CreateCfg();
    auto* table = dynamic_cast<STabConfigHelper*>(cfg);
    if (!table) {
        // CreateCfg can return an object of another kind; its reference is given back here, as
        // nobody else would do so.
        if (cfg)
            cfg->Release();
        return nullptr;
    }
    // Must come before Load, which fails without the text that this reads.
    table->Preload();
    if (!table->Load(nullptr)) {
        // Releasing the last table can free an auto-delete creator, so log while it still exists.
        SLogCfgLoadFailed(m_Path.c_str());
        table->Release();
        return nullptr;
    }
    mgr->AddAutoDelCfg(table);
    return table;
}

// ---------------------------------------------------------------------------------------------
// Queryer

int32_t STabConfigQueryer::GetInt(int32_t col) const
{
    if (!IsValid())
        return -1;
    // The row pointer was resolved by GetQueryer, so only column and type are checked here. A cell
    // that really holds -1 looks the same as a missing one.
    const unsigned char* cell = m_Table->Cell(m_Row, col, TABCFG_COL_INT);
    return cell ? LoadI32(cell) : -1;
}

const char* STabConfigQueryer::GetStr(int32_t col) const
{
    if (!IsValid())
        return "";
    const unsigned char* cell = m_Table->Cell(m_Row, col, TABCFG_COL_STR);
    return cell ? SCfgStrPool::Get(LoadU32(cell)) : "";
}

float STabConfigQueryer::GetFloat(int32_t col) const
{
    if (!IsValid())
        return 0.0f;
    const unsigned char* cell = m_Table->Cell(m_Row, col, TABCFG_COL_FLOAT);
    return cell ? LoadF32(cell) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Table

STabConfigHelper::STabConfigHelper(const STabConfigCreator& creator)
    : m_Path(creator.GetPath()), m_Creator(creator)
{
}

STabConfigHelper::~STabConfigHelper()
{
    std::free(m_Records);
    if (m_OwnText)
        delete[] m_Text;
}

int STabConfigHelper::AddRef() { return m_Ref.fetch_add(1, std::memory_order_relaxed) + 1; }

int STabConfigHelper::Release()
{
    // Release ordering makes the other threads' earlier use of the table visible before the last
    // holder deletes it.
    const int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

int STabConfigHelper::GetRef() const { return m_Ref.load(std::memory_order_relaxed); }

// Reading is kept apart from parsing. A repeated call first frees the text it replaces, if owned;
// SReadCfgFileText then sets whether the new one is.
void STabConfigHelper::Preload()
{
    if (m_OwnText)
        delete[] m_Text;
    m_Text = SReadCfgFileText(m_Path.c_str(), m_OwnText);
}

// Counts the records only, not the column map behind them or the pooled strings.
size_t STabConfigHelper::GetMemUsed()
{
    return static_cast<size_t>(m_RowNum) * static_cast<size_t>(m_RowSize);
}

bool STabConfigHelper::Load(ILogicCfg* earlier)
{
    // Load uses up the text, so a second Load needs another Preload; without it the records
    // already held stay as they are.
    if (!m_Text)
        return false;
    STabReadCtrl tab;
    tab.Parse(m_Text);
    if (m_OwnText)
        delete[] m_Text;
    m_Text = nullptr;
    m_OwnText = false;

    const std::vector<STabConfigCol>& cols = m_Creator.GetCols();
    const auto colNum = static_cast<int32_t>(cols.size());
    const int32_t rowSize = m_Creator.GetRowSize();
    const int32_t rows = tab.GetHeight() - 2;
    if (rows < 0 || (rows == 0 && colNum == 0))
        return false;
    // Worked out in 64 bits so that a huge table is refused below and does not wrap to a small
    // allocation.
    const uint64_t bytes =
        static_cast<uint64_t>(rows) * static_cast<uint64_t>(rowSize) + 4u * static_cast<uint64_t>(colNum);
    if (bytes > static_cast<uint64_t>(INT32_MAX))
        return false;
    // malloc(0) may return null, which would look like a failure, so at least one byte is asked
    // for.
    auto* block = static_cast<unsigned char*>(std::malloc(bytes ? static_cast<size_t>(bytes) : 1));
    if (!block)
        return false;

    // File column of each declared column, kept after the rows.
    unsigned char* map = block + static_cast<size_t>(rows) * static_cast<size_t>(rowSize);
    std::vector<int32_t> fileCol(static_cast<size_t>(colNum));
    std::vector<int32_t> flag(static_cast<size_t>(colNum));
    std::vector<const char*> names(static_cast<size_t>(colNum));
    for (int32_t k = 0; k < colNum; ++k)
        names[k] = cols[k].m_Name.c_str();
    tab.FindCols(names.data(), names.size(), fileCol.data());
    for (int32_t k = 0; k < colNum; ++k) {
        Store(map + 4 * k, fileCol[k]);
        int v = 0;
        tab.GetInt(2, fileCol[k], 0, v);
        flag[k] = v;
    }

    // Null for a first load and also for an earlier object that is not a table; then all cells
    // come from the file.
    const auto* prev = dynamic_cast<const STabConfigHelper*>(earlier);
    const int32_t prevRows = prev ? prev->m_RowNum : 0;
    for (int32_t i = 0; i < rows; ++i) {
        unsigned char* row = block + static_cast<size_t>(i) * static_cast<size_t>(rowSize);
        const int32_t line = i + 3;
        for (int32_t k = 0; k < colNum; ++k) {
            const STabConfigCol& col = cols[k];
            unsigned char* cell = row + col.m_Offset;
            // The value fills bytes 0 to 3 only, and malloc leaves the block unset, so this byte
            // is cleared separately.
            cell[4] = 0;
            // Rows are matched by position, not by key. With 10 earlier rows and 12 new ones, an
            // unflagged column keeps rows 0 to 9 and reads rows 10 and 11 from the file.
            if (flag[k] != 1 && prev && i < prevRows) {
                // Columns the earlier copy did not have, or had of another type, come from the file.
                if (const unsigned char* old = prev->Cell(prev->Row(i), k, col.m_Type)) {
                    // For a string column this copies the handle, so both tables share one pooled
                    // text.
                    std::memcpy(cell, old, 4);
                    continue;
                }
            }
            if (col.m_Type == TABCFG_COL_INT) {
                int v = -1;
                tab.GetInt(line, fileCol[k], -1, v);
                Store(cell, static_cast<int32_t>(v));
            } else if (col.m_Type == TABCFG_COL_FLOAT) {
                float v = 0.0f;
                tab.GetFloat(line, fileCol[k], 0.0f, v);
                Store(cell, v);
            } else {
                const char* text = nullptr;
                int size = 0;
                uint32_t handle = 0;
                // The size counts one more than the characters: 4 means 3 are added. Empty or
                // missing text keeps handle 0.
                if (tab.GetCell(line, fileCol[k], text, &size) && size > 1)
                    handle = SCfgStrPool::Add(text, static_cast<size_t>(size - 1));
                Store(cell, handle);
            }
        }
    }

    // The old block goes only now, after the copying, so an earlier failure leaves the table
    // usable and the earlier copy may even be this table.
    std::free(m_Records);
    m_Records = block;
    m_RowNum = rows;
    m_ColNum = colNum;
    m_RowSize = rowSize;
    return true;
}

const unsigned char* STabConfigHelper::Row(int32_t row) const
{
    if (!m_Records || row < 0 || row >= m_RowNum)
        return nullptr;
    return m_Records + static_cast<size_t>(row) * static_cast<size_t>(m_RowSize);
}

const unsigned char* STabConfigHelper::Cell(const unsigned char* row, int32_t col, int32_t type) const
{
    if (!row || col < 0 || col >= m_ColNum)
        return nullptr;
    // The column test above uses the count of the last Load, not the creator's, which may have
    // gained columns since.
    const STabConfigCol& c = m_Creator.GetCols()[static_cast<size_t>(col)];
    if (c.m_Type != type)
        return nullptr;
    return row + c.m_Offset;
}

int32_t STabConfigHelper::GetInt(int32_t row, int32_t col) const
{
    const unsigned char* cell = Cell(Row(row), col, TABCFG_COL_INT);
    return cell ? LoadI32(cell) : -1;
}

const char* STabConfigHelper::GetStr(int32_t row, int32_t col) const
{
    const unsigned char* cell = Cell(Row(row), col, TABCFG_COL_STR);
    return cell ? SCfgStrPool::Get(LoadU32(cell)) : "";
}

float STabConfigHelper::GetFloat(int32_t row, int32_t col) const
{
    const unsigned char* cell = Cell(Row(row), col, TABCFG_COL_FLOAT);
    return cell ? LoadF32(cell) : 0.0f;
}

// Changes memory only and ignores a bad row, column or type. The value survives a reload from this
// copy if the column is not flagged 1 and its row still exists.
void STabConfigHelper::SetInt(int32_t row, int32_t col, int32_t value)
{
    const unsigned char* cell = Cell(Row(row), col, TABCFG_COL_INT);
    if (cell)
        Store(const_cast<unsigned char*>(cell), value);
}

bool STabConfigHelper::GetQueryer(int32_t row, STabConfigQueryer& queryer) const
{
    const unsigned char* r = Row(row);
    if (!r)
        return false;
    queryer.m_Table = this;
    // Points into m_Records, which the next successful Load on this table frees; fetch the queryer
    // again after that.
    queryer.m_Row = r;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Free helpers

STabConfigCreator* SCreateAutoDelTabCfgCreator(const char* path) { return SCreateAutoDelCfgCreator<STabConfigCreator>(path); }
STabConfigHelper* SGetCfgAsTab(const char* name) { return SGetCfgAs<STabConfigHelper>(name); }
STabConfigCreator* SGetCreatorAsTab(const char* name) { return SGetCreatorAs<STabConfigCreator>(name); }
