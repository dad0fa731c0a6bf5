// Tab-separated tables: CR or CR LF lines, TAB-separated cells, row 1 stripped of blanks.
#include "file/tab_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "file/whole_file.h"
#include "system/sysinfo.h"

namespace {

const char kEmpty[] = "";

// One line of the text from p: [line, line + len) without its end; p moves past CR or CR LF.
// A line longer than STAB_LINE_MAX is cut (reported once through `cut`).
void NextLine(const char*& p, const char* end, const char*& line, size_t& len, bool& cut)
{
    const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
    const char* lineEnd = cr ? cr : end;
    line = p;
    len = static_cast<size_t>(lineEnd - p);
    if (len > STAB_LINE_MAX) {
        len = STAB_LINE_MAX;
        cut = true;
    }
    p = cr ? cr + 1 : end;
    if (cr && p < end && *p == '\n')
        ++p;
}

size_t CountTabs(const char* line, size_t len)
{
    size_t n = 0;
    for (const char* q = line; (q = static_cast<const char*>(memchr(q, '\t', static_cast<size_t>(line + len - q)))); ++q)
        ++n;
    return n;
}

void StripBlanks(char* text)
{
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != ' ' && *in != '\t')
            *out++ = *in;
    *out = 0;
}

void ReportCut(bool cut)
{
    if (cut)
        SDebugPrint("Tab table: a line longer than 32767 bytes was cut.");
}

void CopyCut(const char* text, char* buffer, int size)
{
    size_t n = strlen(text);
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memmove(buffer, text, n);
    buffer[n] = 0;
}

// Pool copy of a cell; null when the pool is refused memory.
char* CopyCell(SLinearMemPool& pool, const char* text, size_t len)
{
    char* p = static_cast<char*>(pool.Alloc(static_cast<int>(len + 1)));
    if (p == nullptr)
        return nullptr;
    memcpy(p, text, len);
    p[len] = 0;
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// STabCtrl

STabCtrl::STabCtrl() : m_Pool(STAB_POOL_BLOCK) {}

STabCtrl::~STabCtrl() = default;

void STabCtrl::Clear()
{
    m_Rows.clear();
    m_Pool.FreeAll();
}

int STabCtrl::GetWidth() const
{
    return m_Rows.empty() ? 0 : static_cast<int>(m_Rows[0].size());
}

const char* STabCtrl::PoolCopy(const char* text, size_t len)
{
    return CopyCell(m_Pool, text, len);
}

bool STabCtrl::Parse(const char* text)
{
    if (text == nullptr)
        return true;
    const char* p = text;
    const char* end = text + strlen(text);
    bool cut = false;
    while (p < end) {
        const char* line;
        size_t len;
        NextLine(p, end, line, len, cut);
        std::vector<STABLINEDATA> row;
        row.reserve(CountTabs(line, len) + 1);
        const char* cell = line;
        const char* lineEnd = line + len;
        const bool first = m_Rows.empty();
        for (;;) {
            const char* tab = static_cast<const char*>(memchr(cell, '\t', static_cast<size_t>(lineEnd - cell)));
            const char* cellEnd = tab ? tab : lineEnd;
            const size_t n = static_cast<size_t>(cellEnd - cell);
            STABLINEDATA data;
            char* copy = CopyCell(m_Pool, cell, n);
            if (copy != nullptr) {
                if (first)
                    StripBlanks(copy);
                data.m_Text = copy;
                data.m_Size = static_cast<int32_t>(n + 1);
            } else {
                data.m_Text = kEmpty;
                data.m_Size = 1;
            }
            row.push_back(data);
            if (tab == nullptr)
                break;
            cell = tab + 1;
        }
        m_Rows.push_back(std::move(row));
    }
    ReportCut(cut);
    return true;
}

const char* STabCtrl::GetStr(int row, int col) const
{
    if (row < 1 || row > GetHeight())
        return nullptr;
    const std::vector<STABLINEDATA>& cells = m_Rows[static_cast<size_t>(row - 1)];
    if (col < 1 || static_cast<size_t>(col) > cells.size())
        return nullptr;
    return cells[static_cast<size_t>(col - 1)].m_Text;
}

bool STabCtrl::GetStr(int row, int col, const char*& text, int* size) const
{
    if (size)
        *size = 0;
    if (row < 1 || row > GetHeight())
        return false;
    const std::vector<STABLINEDATA>& cells = m_Rows[static_cast<size_t>(row - 1)];
    if (col < 1 || static_cast<size_t>(col) > cells.size())
        return false;
    const STABLINEDATA& cell = cells[static_cast<size_t>(col - 1)];
    if (cell.m_Text == nullptr || cell.m_Text[0] == 0) {
        text = kEmpty;
        return false;
    }
    text = cell.m_Text;
    if (size)
        *size = cell.m_Size;
    return true;
}

int STabCtrl::GetInt(int row, int col, int def) const
{
    const char* text = nullptr;
    if (!GetStr(row, col, text))
        return def;
    return znvfile::AtoiSat(text);
}

bool STabCtrl::SetStr(int row, int col, const char* text, int length, bool grow)
{
    if (row < 1 || col < 1 || text == nullptr)
        return false;
    if (length < 0)
        length = static_cast<int>(strnlen(text, STAB_LINE_MAX + 1));
    if (length > STAB_LINE_MAX)
        return false;
    const size_t r = static_cast<size_t>(row);
    const size_t c = static_cast<size_t>(col);
    if (!grow && (r > m_Rows.size() || c > m_Rows[r - 1].size()))
        return false;
    char* copy = static_cast<char*>(m_Pool.Alloc(length + 1));
    if (copy == nullptr)
        return false;
    const size_t n = strnlen(text, static_cast<size_t>(length));
    memcpy(copy, text, n);
    memset(copy + n, 0, static_cast<size_t>(length) + 1 - n);
    if (m_Rows.size() < r)
        m_Rows.resize(r);
    std::vector<STABLINEDATA>& cells = m_Rows[r - 1];
    while (cells.size() < c) {
        STABLINEDATA empty;
        empty.m_Text = kEmpty;
        empty.m_Size = 1;
        cells.push_back(empty);
    }
    cells[c - 1].m_Text = copy;
    cells[c - 1].m_Size = length + 1;
    return true;
}

bool STabCtrl::InsertRowAfter(int row)
{
    if (row < 1 || row > GetHeight())
        return false;
    m_Rows.insert(m_Rows.begin() + row, std::vector<STABLINEDATA>());
    return true;
}

bool STabCtrl::InsertBefore(int row)
{
    if (row < 1 || row > GetHeight())
        return false;
    m_Rows.insert(m_Rows.begin() + (row - 1), std::vector<STABLINEDATA>());
    return true;
}

bool STabCtrl::RemoveRow(int row)
{
    if (row < 1 || row > GetHeight())
        return false;
    m_Rows.erase(m_Rows.begin() + (row - 1));
    return true;
}

void STabCtrl::ToText(std::string& text) const
{
    text.clear();
    const size_t width = static_cast<size_t>(GetWidth());
    if (width == 0)
        return;
    for (const std::vector<STABLINEDATA>& cells : m_Rows) {
        for (size_t c = 0; c < width; ++c) {
            if (c > 0)
                text += '\t';
            if (c < cells.size() && cells[c].m_Text)
                text += cells[c].m_Text;
        }
        text += "\r\n";
    }
}

bool STabFile::Load(const char* path)
{
    std::string text;
    if (!znvfile::ReadWholeFile(path, text))
        return false;
    return Parse(text.c_str());
}

bool STabFile::Save(const char* path)
{
    if (path == nullptr)
        return false;
    std::string text;
    ToText(text);
    return znvfile::WriteWholeFile(path, text);
}

// ---------------------------------------------------------------------------------------------
// STabReadCtrl

STabReadCtrl::STabReadCtrl() : m_Pool(STAB_POOL_BLOCK) {}

STabReadCtrl::~STabReadCtrl() = default;

bool STabReadCtrl::Parse(const char* text)
{
    if (text == nullptr)
        return true;
    const char* p = text;
    const char* end = text + strlen(text);
    bool cut = false;
    // The width is taken once: rows of a later parse must fit the row blocks sized by the first.
    if (m_Width == 0 && p < end) {
        const char* scan = p;
        const char* line;
        size_t len;
        bool ignored = false;
        NextLine(scan, end, line, len, ignored);
        m_Width = static_cast<int32_t>(CountTabs(line, len) + 1);
    }
    if (m_Width == 0)
        return true;
    const size_t rowBytes = static_cast<size_t>(m_Width) * sizeof(const char*);
    if (m_RowPool.GetBlockSize() == 0)
        m_RowPool.SetBlockSize(static_cast<int>((rowBytes + 4095) / 4096 * 4096));
    if (static_cast<size_t>(m_RowPool.GetBlockSize()) < rowBytes)
        return true;  // cannot happen while the width is fixed

    m_Rows.reserve(m_Rows.size() + 128);
    while (p < end) {
        const char* line;
        size_t len;
        NextLine(p, end, line, len, cut);
        const size_t cells = std::min(CountTabs(line, len) + 1, static_cast<size_t>(m_Width));
        const size_t bytes = cells * sizeof(const char*);
        auto** row = static_cast<const char**>(m_RowPool.Alloc(static_cast<int>(bytes)));
        if (row == nullptr) {
            SDebugPrint("Tab table: out of memory, the rest of the table was dropped.");
            break;
        }
        memset(row, 0, bytes);
        m_Rows.push_back(SRow{row, static_cast<int32_t>(cells)});
        const bool first = m_Rows.size() == 1;
        const char* cell = line;
        const char* lineEnd = line + len;
        for (size_t c = 0; c < cells; ++c) {
            const char* tab = static_cast<const char*>(memchr(cell, '\t', static_cast<size_t>(lineEnd - cell)));
            const char* cellEnd = tab ? tab : lineEnd;
            const size_t n = static_cast<size_t>(cellEnd - cell);
            if (n == 0) {
                row[c] = kEmpty;
            } else if (char* copy = CopyCell(m_Pool, cell, n)) {
                if (first)
                    StripBlanks(copy);
                row[c] = copy;
            }
            if (tab == nullptr)
                break;
            cell = tab + 1;
        }
    }
    ReportCut(cut);
    return true;
}

int STabReadCtrl::FindCol(const char* name) const
{
    if (name == nullptr || m_Rows.empty() || m_Width == 0)
        return -1;
    const SRow& row = m_Rows[0];
    for (int32_t c = 0; c < row.m_Count; ++c)
        if (row.m_Cells[c] != nullptr && strcmp(row.m_Cells[c], name) == 0)
            return c + 1;
    return -1;
}

bool STabReadCtrl::GetCell(int row, int col, const char*& text, int* size) const
{
    if (size)
        *size = 0;
    if (row < 1 || row > GetHeight() || col < 1 || col > m_Width)
        return false;
    const SRow& cells = m_Rows[static_cast<size_t>(row - 1)];
    const char* cell = col <= cells.m_Count ? cells.m_Cells[col - 1] : nullptr;
    if (cell == nullptr || cell[0] == 0) {
        text = kEmpty;
        return false;
    }
    text = cell;
    if (size)
        *size = static_cast<int>(strlen(cell) + 1);
    return true;
}

bool STabReadCtrl::GetStr(int row, int col, const char* def, char* buffer, int size) const
{
    if (buffer == nullptr || size < 1)
        return false;
    const char* text = nullptr;
    if (GetCell(row, col, text)) {
        CopyCut(text, buffer, size);
        return true;
    }
    CopyCut(def ? def : kEmpty, buffer, size);
    return false;
}

bool STabReadCtrl::GetStr(int row, const char* colName, const char* def, char* buffer, int size) const
{
    return GetStr(row, FindCol(colName), def, buffer, size);
}

bool STabReadCtrl::GetInt(int row, int col, int def, int& value) const
{
    const char* text = nullptr;
    if (!GetCell(row, col, text)) {
        value = def;
        return false;
    }
    value = znvfile::AtoiSat(text);
    return true;
}

bool STabReadCtrl::GetInt(int row, const char* colName, int def, int& value) const
{
    return GetInt(row, FindCol(colName), def, value);
}

bool STabReadCtrl::GetFloat(int row, int col, float def, float& value) const
{
    const char* text = nullptr;
    if (!GetCell(row, col, text)) {
        value = def;
        return false;
    }
    value = static_cast<float>(atof(text));
    return true;
}

int STabReadCtrl::GetStrLen(int row, int col) const
{
    const char* text = nullptr;
    int size = 0;
    if (!GetCell(row, col, text, &size))
        return 0;
    return size - 1;
}

bool STabRFile::Load(const char* path)
{
    std::string text;
    if (!znvfile::ReadWholeFile(path, text))
        return false;
    return Parse(text.c_str());
}
