// Tab-separated table files: a read-write table (STabFile) and a fixed-width read-only one (STabRFile).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/mempool.h"

// One cell of the read-write table.
struct STABLINEDATA {
    const char* m_Text = nullptr;  // NUL-terminated, in the table's pool
    int32_t m_Size = 0;            // bytes taken when stored: length plus one
};

// Limits of the text format shared by both tables.
enum {
    STAB_POOL_BLOCK = 32768,
    STAB_LINE_MAX = 32767,  // bytes of one line; the rest of a longer line is dropped
};

// Read-write table; rows and columns count from 1. Owned by one thread at a time.
class STabCtrl {
public:
    STabCtrl();
    virtual ~STabCtrl();
    STabCtrl(const STabCtrl&) = delete;
    STabCtrl& operator=(const STabCtrl&) = delete;

    // Appends the rows of the text (NUL-terminated). Always true.
    bool Parse(const char* text);
    void Clear();

    // Cells of row 1; 0 without rows.
    int GetWidth() const;
    int GetHeight() const { return static_cast<int>(m_Rows.size()); }

    // The cell's text ("" for an empty cell), or null for a missing row or cell.
    const char* GetStr(int row, int col) const;
    // True with the text and its stored size for a non-empty cell; an empty cell gives "" and
    // false; a missing one false with `text` untouched. `size`, when given, is first set to 0.
    bool GetStr(int row, int col, const char*& text, int* size = nullptr) const;
    // atoi of the cell; the default when the cell is missing or empty.
    int GetInt(int row, int col, int def) const;

    // Stores `length` bytes of the text (up to its terminator) plus a terminator; a negative
    // length takes the text's own length. With `grow` missing rows and cells are appended
    // (empty rows, "" cells); without it a missing cell gives false. Texts over
    // STAB_LINE_MAX bytes are refused.
    bool SetStr(int row, int col, const char* text, int length, bool grow);
    bool WriteVal(int row, int col, const char* text) { return SetStr(row, col, text, -1, true); }

    bool InsertRowAfter(int row);
    bool InsertBefore(int row);
    bool RemoveRow(int row);

    // The written form: every row as GetWidth() cells joined by TAB, each row ended by CR LF.
    void ToText(std::string& text) const;

private:
    // A row's cells. A parsed row keeps them in the pool next to their texts; a row that grows
    // (SetStr) or is too long for one pool block holds them in its own vector.
    struct SRow {
        STABLINEDATA* m_Pooled = nullptr;
        size_t m_PooledCount = 0;
        std::vector<STABLINEDATA> m_Own;

        bool Owns() const { return !m_Own.empty(); }
        size_t size() const { return Owns() ? m_Own.size() : m_PooledCount; }
        STABLINEDATA* data() { return Owns() ? m_Own.data() : m_Pooled; }
        const STABLINEDATA* data() const { return Owns() ? m_Own.data() : m_Pooled; }
    };

    const SRow* FindRow(int row) const;

    SLinearMemPool m_Pool;
    std::vector<SRow> m_Rows;
    std::vector<const char*> m_Scratch;  // cell starts of the line being parsed
};

// Script-visible read-write table file.
class STabFile : public STabCtrl {
public:
    // Reads the file whole through SFile and appends its rows; a failed read changes nothing.
    bool Load(const char* path);
    // Creates or truncates the file, then writes the written form in one call.
    [[nodiscard]] bool Save(const char* path);
};

// Read-only table with a width fixed by the first line of the first parse; a cell is two
// index operations away. Rows and columns count from 1. Owned by one thread at a time.
class STabReadCtrl {
public:
    STabReadCtrl();
    virtual ~STabReadCtrl();
    STabReadCtrl(const STabReadCtrl&) = delete;
    STabReadCtrl& operator=(const STabReadCtrl&) = delete;

    // Appends the rows of the text (NUL-terminated). Always true. Cells beyond the width are
    // dropped; the width never changes once set.
    bool Parse(const char* text);

    int GetHeight() const { return static_cast<int>(m_Rows.size()); }
    int GetWidth() const { return m_Width; }

    // First column whose row-1 text equals the name, or -1.
    int FindCol(const char* name) const;
    // FindCol of each of `count` names into `cols`, the first row sorted once instead of walked
    // for every name (a table of a few hundred columns asked for each of them).
    void FindCols(const char* const* names, size_t count, int32_t* cols) const;

    // True with the text and its size (length plus one) for a non-empty cell. A row or column
    // out of range gives false with `text` untouched; a missing or empty cell "" and false.
    // `size`, when given, is first set to 0.
    bool GetCell(int row, int col, const char*& text, int* size = nullptr) const;
    // On true copies the cell cut to size - 1 bytes, on false the default the same way.
    bool GetStr(int row, int col, const char* def, char* buffer, int size) const;
    bool GetStr(int row, const char* colName, const char* def, char* buffer, int size) const;
    bool GetInt(int row, int col, int def, int& value) const;
    bool GetInt(int row, const char* colName, int def, int& value) const;
    bool GetFloat(int row, int col, float def, float& value) const;
    // Length of the cell's text; 0 when it is missing.
    int GetStrLen(int row, int col) const;

private:
    // A row holds the cells its line has, up to the width: a wide first line followed by many
    // short lines must not cost the width for every line.
    struct SRow {
        const char** m_Cells;
        int32_t m_Count;
    };

    int32_t m_Width = 0;
    SLinearMemPool m_Pool;
    SLinearMemPool m_RowPool;
    std::vector<SRow> m_Rows;
    std::vector<const char*> m_Scratch;  // cell starts of the line being parsed
};

// Read-only table loaded from a file.
class STabRFile : public STabReadCtrl {
public:
    // Reads the file whole through SFile and parses it; a failed read changes nothing.
    bool Load(const char* path);
};
