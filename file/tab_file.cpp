// Tab-separated tables: CR or CR LF lines, TAB-separated cells, row 1 stripped of blanks.
#include "file/tab_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "file/io_util.h"
#include "file/whole_file.h"
#include "system/sysinfo.h"

namespace {

using znvfile::CopyCut;

// Empty cells may point at this shared constant, so code that edits cells in place must touch only
// pool copies.
const char kEmpty[] = "";

// One line of the NUL-terminated text from p: [line, line + len) without its end; p moves past
// CR or CR LF, or onto the terminator. A line longer than STAB_LINE_MAX is cut (reported once
// through `cut`). The text is walked once: its length is never measured first.
void NextLine(const char*& p, const char*& line, size_t& len, bool& cut)
{
    const char* lineEnd = strchrnul(p, '\r');
    line = p;
    len = static_cast<size_t>(lineEnd - p);
    // The excess is dropped, not carried over into another line, because p still moves to the real
    // line end below.
    if (len > STAB_LINE_MAX) {
        len = STAB_LINE_MAX;
        cut = true;
    }
    p = lineEnd;
    // "a\r\n\r\nb" gives "a", "" and "b". A lone LF does not end a line and stays in its cell.
    if (*p == '\r' && *++p == '\n')
        ++p;
}

// Pool copy of a whole line, terminated, so its cells can be cut in place; null for an empty
// line or when the pool is refused memory.
char* CopyLine(SLinearMemPool& pool, const char* line, size_t len)
{
    if (len == 0)
        return nullptr;
    char* copy = static_cast<char*>(pool.Alloc(static_cast<int>(len + 1)));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, line, len);
    copy[len] = 0;
    return copy;
}

// Cuts a pooled line copy at its TABs, each becoming a terminator, and records where the cells
// start, at most `max` (>= 1) of them; returns how many it recorded. TABs after the last recorded
// cell's end are left alone.
size_t SplitCells(char* line, size_t len, const char** starts, size_t max)
{
    size_t count = 0;
    starts[count++] = line;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes per step: cells are a few bytes long, too short for a call per cell.
    const __m128i tab = _mm_set1_epi8('\t');
    // Stepping only while 16 whole bytes remain keeps the load inside the copy. The plain loop
    // below takes the rest, or the whole line without SSE2.
    for (; i + 16 <= len; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            // The TAB is cut before the limit is tested so that the last recorded cell still gets
            // its terminator: "a\tb\tc" with max 2 records "a" and "b" and leaves "c" unrecorded.
            line[at] = 0;
            if (count == max)
                return count;
            starts[count++] = line + at + 1;
        }
    }
#endif
    for (; i < len; ++i) {
        if (line[i] != '\t')
            continue;
        line[i] = 0;
        if (count == max)
            return count;
        starts[count++] = line + i + 1;
    }
    return count;
}

// The end of the cell at `cell` within a line ending at lineEnd: its TAB, or lineEnd.
const char* CellEnd(const char* cell, const char* lineEnd)
{
    // The text may be the original, which has no terminator at the line end, so the search has to
    // be bounded by lineEnd.
    const char* tab = static_cast<const char*>(memchr(cell, '\t', static_cast<size_t>(lineEnd - cell)));
    return tab ? tab : lineEnd;
}

size_t CountTabs(const char* line, size_t len)
{
    size_t n = 0;
    // q steps past each TAB found, so the search length shrinks towards 0 at the line end.
    // "a\t\tb" gives 2, hence 3 cells.
    for (const char* q = line; (q = static_cast<const char*>(memchr(q, '\t', static_cast<size_t>(line + len - q)))); ++q)
        ++n;
    return n;
}

void StripBlanks(char* text)
{
    // Compacts in place: out never runs ahead of in, so no unread character is overwritten. " Item
    // Id " becomes "ItemId".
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// STabCtrl

STabCtrl::STabCtrl() : m_Pool(STAB_POOL_BLOCK) {}

STabCtrl::~STabCtrl() = default;

void STabCtrl::Clear()
{
    // The rows point into the pool, so both are emptied together; texts handed out by GetStr
    // before this must not be used any more.
    m_Rows.clear();
    m_Pool.FreeAll();
}

int STabCtrl::GetWidth() const
{
    return m_Rows.empty() ? 0 : static_cast<int>(m_Rows[0].size());
}

bool STabCtrl::Parse(const char* text)
{
    if (text == nullptr)
        return true;
    const char* p = text;
    bool cut = false;
    while (*p) {
        const char* line;
        size_t len;
        NextLine(p, line, len, cut);
        // One pool copy per line; its TABs become the cells' terminators.
        char* copy = CopyLine(m_Pool, line, len);
        // Taken before the append below. Parse adds to the rows already there, so a second parse
        // without Clear strips no heading row.
        const bool first = m_Rows.empty();
        SRow& row = m_Rows.emplace_back();
        if (copy == nullptr) {
            // An empty line, or no memory: cells of "" at the line's TABs.
            const char* lineEnd = line + len;
            // An empty line still makes a row with one cell, which keeps row numbers in step with
            // the lines. "a\tb" without memory gives two empty cells.
            for (const char* cell = line;; ++cell) {
                row.m_Own.push_back(STABLINEDATA{kEmpty, 1});
                cell = CellEnd(cell, lineEnd);
                if (cell == lineEnd)
                    break;
            }
            continue;
        }
        // A line of len bytes has at most len + 1 cells.
        if (m_Scratch.size() < len + 1)
            m_Scratch.resize(len + 1);
        const char** starts = m_Scratch.data();
        const size_t count = SplitCells(copy, len, starts, len + 1);
        const size_t bytes = count * sizeof(STABLINEDATA);
        auto* cells = bytes <= static_cast<size_t>(STAB_POOL_BLOCK)
                          ? static_cast<STABLINEDATA*>(m_Pool.Alloc(static_cast<int>(bytes)))
                          : nullptr;
        // An array larger than one pool block, or one the pool refuses, goes into the row's own
        // vector instead.
        if (cells == nullptr) {
            row.m_Own.resize(count);
            cells = row.m_Own.data();
        } else {
            row.m_Pooled = cells;
            row.m_PooledCount = count;
        }
        for (size_t c = 0; c < count; ++c) {
            // Sizes include the terminator: for "ab\tc" the starts are at 0 and 3 and the end is
            // at 5, giving sizes 3 and 2.
            const char* next = c + 1 < count ? starts[c + 1] : copy + len + 1;
            cells[c].m_Text = starts[c];
            cells[c].m_Size = static_cast<int32_t>(next - starts[c]);
            if (first)
                StripBlanks(const_cast<char*>(starts[c]));
        }
    }
    ReportCut(cut);
    return true;
}

const STabCtrl::SRow* STabCtrl::FindRow(int row) const
{
    if (row < 1 || row > GetHeight())
        return nullptr;
    return &m_Rows[static_cast<size_t>(row - 1)];
}

const char* STabCtrl::GetStr(int row, int col) const
{
    const SRow* cells = FindRow(row);
    if (cells == nullptr || col < 1 || static_cast<size_t>(col) > cells->size())
        return nullptr;
    return cells->data()[col - 1].m_Text;
}

bool STabCtrl::GetStr(int row, int col, const char*& text, int* size) const
{
    if (size)
        *size = 0;
    const SRow* cells = FindRow(row);
    // A missing cell leaves text as the caller set it, while an empty one sets it to ""; both
    // return false.
    if (cells == nullptr || col < 1 || static_cast<size_t>(col) > cells->size())
        return false;
    const STABLINEDATA& cell = cells->data()[col - 1];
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
    // Measuring one byte beyond the limit lets the next test refuse an overlong text instead of
    // cutting it.
    if (length < 0)
        length = static_cast<int>(strnlen(text, STAB_LINE_MAX + 1));
    if (length > STAB_LINE_MAX)
        return false;
    const size_t r = static_cast<size_t>(row);
    const size_t c = static_cast<size_t>(col);
    if (!grow && (r > m_Rows.size() || c > m_Rows[r - 1].size()))
        return false;
    // Copied before any row is added, so a refused allocation leaves the table unchanged. The text
    // being replaced stays in the pool until Clear.
    char* copy = static_cast<char*>(m_Pool.Alloc(length + 1));
    if (copy == nullptr)
        return false;
    // The given length may run past the text's own end: "ab" with length 5 copies 2 bytes, zeroes
    // 4 and records size 6.
    const size_t n = strnlen(text, static_cast<size_t>(length));
    memcpy(copy, text, n);
    memset(copy + n, 0, static_cast<size_t>(length) + 1 - n);
    if (m_Rows.size() < r)
        m_Rows.resize(r);
    SRow& cells = m_Rows[r - 1];
    if (cells.size() < c) {
        // A pooled array cannot grow, so its cells move to the row's vector first. Setting column
        // 5 of a 3-cell row copies 3 cells, adds 2 empty ones and then replaces the fifth.
        if (!cells.Owns())
            cells.m_Own.assign(cells.m_Pooled, cells.m_Pooled + cells.m_PooledCount);
        cells.m_Own.resize(c, STABLINEDATA{kEmpty, 1});
    }
    STABLINEDATA& cell = cells.data()[c - 1];
    cell.m_Text = copy;
    cell.m_Size = length + 1;
    return true;
}

bool STabCtrl::InsertRowAfter(int row)
{
    if (row < 1 || row > GetHeight())
        return false;
    // Rows count from 1, so begin() + row is the place right after the given row; for the last row
    // that is the end of the table.
    m_Rows.insert(m_Rows.begin() + row, SRow());
    return true;
}

bool STabCtrl::InsertBefore(int row)
{
    if (row < 1 || row > GetHeight())
        return false;
    // Before row 1, the new row becomes the one GetWidth reads, and ToText follows that width.
    m_Rows.insert(m_Rows.begin() + (row - 1), SRow());
    return true;
}

bool STabCtrl::RemoveRow(int row)
{
    if (row < 1 || row > GetHeight())
        return false;
    // Later rows move down by one number. The removed texts stay in the pool until Clear.
    m_Rows.erase(m_Rows.begin() + (row - 1));
    return true;
}

void STabCtrl::ToText(std::string& text) const
{
    text.clear();
    const size_t width = static_cast<size_t>(GetWidth());
    if (width == 0)
        return;
    // Rows are written with exactly width cells: with width 3, a row of "a" and "b" becomes
    // "a\tb\t" plus CR LF, and cells past the third are left out.
    for (const SRow& row : m_Rows) {
        const STABLINEDATA* cells = row.data();
        for (size_t c = 0; c < width; ++c) {
            if (c > 0)
                text += '\t';
            if (c < row.size() && cells[c].m_Text)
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
    // Parse copies what it keeps into the pool, so the local text may go away. It also appends:
    // call Clear first to replace a table.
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
    bool cut = false;
    // The width is taken once: rows of a later parse must fit the row blocks sized by the first.
    if (m_Width == 0 && *p) {
        // A separate pointer measures the first line, so p stays put and the loop below still
        // reads that line as row 1 and notes a cut there.
        const char* scan = p;
        const char* line;
        size_t len;
        bool ignored = false;
        NextLine(scan, line, len, ignored);
        m_Width = static_cast<int32_t>(CountTabs(line, len) + 1);
    }
    if (m_Width == 0)
        return true;
    const size_t width = static_cast<size_t>(m_Width);
    const size_t rowBytes = width * sizeof(const char*);
    // Rounds a full row up to a multiple of 4096: a width of 600 with 8-byte pointers needs 4800
    // bytes and gets 8192.
    if (m_RowPool.GetBlockSize() == 0)
        m_RowPool.SetBlockSize(static_cast<int>((rowBytes + 4095) / 4096 * 4096));
    if (static_cast<size_t>(m_RowPool.GetBlockSize()) < rowBytes)
        return true;  // cannot happen while the width is fixed

    while (*p) {
        const char* line;
        size_t len;
        NextLine(p, line, len, cut);
        // One pool copy per line (cells beyond the width included); its TABs become the cells'
        // terminators. Without it (an empty line, no memory) only empty cells are filled.
        char* copy = CopyLine(m_Pool, line, len);
        size_t count;
        if (copy != nullptr) {
            if (m_Scratch.size() < std::min(len + 1, width))
                m_Scratch.resize(std::min(len + 1, width));
            count = SplitCells(copy, len, m_Scratch.data(), width);
        } else {
            count = std::min(CountTabs(line, len) + 1, width);
        }
        const size_t bytes = count * sizeof(const char*);
        auto** row = static_cast<const char**>(m_RowPool.Alloc(static_cast<int>(bytes)));
        // The rows stored so far stay usable, and the parse still returns true.
        if (row == nullptr) {
            SDebugPrint("Tab table: out of memory, the rest of the table was dropped.");
            break;
        }
        m_Rows.push_back(SRow{row, static_cast<int32_t>(count)});
        const bool first = m_Rows.size() == 1;
        if (copy == nullptr) {
            // Null marks a cell whose text could not be copied, "" one that really is empty:
            // "a\t\tb" gives null, "" and null. FindCol skips the nulls, and GetCell treats both
            // as empty.
            memset(row, 0, bytes);
            const char* lineEnd = line + len;
            const char* cell = line;
            for (size_t c = 0; c < count; ++c) {
                const char* cellEnd = CellEnd(cell, lineEnd);
                if (cellEnd == cell)
                    row[c] = kEmpty;
                if (cellEnd == lineEnd)
                    break;
                cell = cellEnd + 1;
            }
            continue;
        }
        for (size_t c = 0; c < count; ++c) {
            const char* cell = m_Scratch[c];
            if (cell[0] == 0) {
                row[c] = kEmpty;
            } else {
                if (first)
                    StripBlanks(const_cast<char*>(cell));
                row[c] = cell;
            }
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
    // The match is exact and case-sensitive, against texts already stripped of blanks, so the
    // heading "Item Id" is found as "ItemId".
    for (int32_t c = 0; c < row.m_Count; ++c)
        if (row.m_Cells[c] != nullptr && strcmp(row.m_Cells[c], name) == 0)
            return c + 1;
    // -1 fails the column test in GetCell, so the getters by name fall back to their default.
    return -1;
}

void STabReadCtrl::FindCols(const char* const* names, size_t count, int32_t* cols) const
{
    if (names == nullptr || cols == nullptr || count == 0)
        return;
    if (m_Rows.empty() || m_Width == 0) {
        std::fill(cols, cols + count, -1);
        return;
    }
    // The first row's texts with their columns, in text order and, among equal texts, column
    // order: the first of equal texts is the one FindCol gives.
    const SRow& row = m_Rows[0];
    std::vector<std::pair<const char*, int32_t>> sorted;
    sorted.reserve(static_cast<size_t>(row.m_Count));
    for (int32_t c = 0; c < row.m_Count; ++c)
        if (row.m_Cells[c] != nullptr)
            sorted.emplace_back(row.m_Cells[c], c + 1);
    const auto before = [](const std::pair<const char*, int32_t>& a, const std::pair<const char*, int32_t>& b) {
        const int order = strcmp(a.first, b.first);
        return order < 0 || (order == 0 && a.second < b.second);
    };
    std::sort(sorted.begin(), sorted.end(), before);
    for (size_t i = 0; i < count; ++i) {
        cols[i] = -1;
        if (names[i] == nullptr)
            continue;
        // For headings "Id", "Name", "Id" the sorted pairs are (Id, 1), (Id, 3), (Name, 2), and
        // "Id" lands on column 1. An absent name lands on the next larger text or the end, hence
        // the test below.
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), names[i],
                                         [](const std::pair<const char*, int32_t>& a, const char* name) {
                                             return strcmp(a.first, name) < 0;
                                         });
        if (at != sorted.end() && strcmp(at->first, names[i]) == 0)
            cols[i] = at->second;
    }
}

bool STabReadCtrl::GetCell(int row, int col, const char*& text, int* size) const
{
    if (size)
        *size = 0;
    if (row < 1 || row > GetHeight() || col < 1 || col > m_Width)
        return false;
    const SRow& cells = m_Rows[static_cast<size_t>(row - 1)];
    // A row keeps only the cells its line had, so a column inside the table's width can still lie
    // past this row's end.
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
    // With a valid buffer, false still means that the buffer was given the default, or "" for a
    // null one.
    CopyCut(def ? def : kEmpty, buffer, size);
    return false;
}

bool STabReadCtrl::GetStr(int row, const char* colName, const char* def, char* buffer, int size) const
{
    // Searches row 1 on each call, so a loop over many rows does better to look the column up
    // once.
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
    // Text that is not a number gives 0 and true, not def, as atof reports no errors.
    value = static_cast<float>(atof(text));
    return true;
}

int STabReadCtrl::GetStrLen(int row, int col) const
{
    const char* text = nullptr;
    int size = 0;
    if (!GetCell(row, col, text, &size))
        return 0;
    // GetCell counts the terminator, which is taken off here; empty and missing cells have already
    // returned 0.
    return size - 1;
}

bool STabRFile::Load(const char* path)
{
    std::string text;
    if (!znvfile::ReadWholeFile(path, text))
        return false;
    // A second Load appends its rows and keeps the width of the first, so wider lines lose their
    // extra cells.
    return Parse(text.c_str());
}
