// The text of a table file over a creator's columns, as the game's tables are written: the column
// names, the update-flags row, then the data rows; cells apart by tabs, lines ended by CR LF.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "client/core/tab_config.h"
#include "tests/support/temp_dir.h"

namespace znvtest {

// What a cell a row leaves out holds: "0" in every column, or "" in text columns and "0" in the
// others.
enum class TableBlank { Zero, ByType };

inline const char* TableBlankCell(const STabConfigCol& col, TableBlank blank)
{
    return blank == TableBlank::ByType && col.m_Type == TABCFG_COL_STR ? "" : "0";
}

// The names row and the flags row (`flag` in every column).
inline std::string TableHead(const std::vector<STabConfigCol>& cols, const char* flag = "0")
{
    std::string names, flags;
    for (size_t i = 0; i < cols.size(); ++i) {
        names += (i ? "\t" : "") + cols[i].m_Name;
        flags += (i ? "\t" : "") + std::string(flag);
    }
    return names + "\r\n" + flags + "\r\n";
}

// Rows of cells in column order; a short row ends in blanks.
inline std::string TableText(const STabConfigCreator& creator, const std::vector<std::vector<std::string>>& rows,
                             TableBlank blank = TableBlank::Zero, const char* flag = "0")
{
    const std::vector<STabConfigCol>& cols = creator.GetCols();
    std::string text = TableHead(cols, flag);
    for (const std::vector<std::string>& row : rows) {
        EXPECT_LE(row.size(), cols.size()) << "a row of more cells than the table has columns";
        for (size_t i = 0; i < cols.size(); ++i)
            text += (i ? "\t" : "") + (i < row.size() ? row[i] : std::string(TableBlankCell(cols[i], blank)));
        text += "\r\n";
    }
    return text;
}

// The cells of a row by column number; the columns a row does not name are blank by type.
using TableCells = std::vector<std::pair<int, std::string>>;

inline std::string TableTextByColumn(const STabConfigCreator& creator, const std::vector<TableCells>& rows)
{
    const std::vector<STabConfigCol>& cols = creator.GetCols();
    std::vector<std::vector<std::string>> full;
    for (const TableCells& row : rows) {
        std::vector<std::string> cells;
        for (const STabConfigCol& col : cols) cells.push_back(TableBlankCell(col, TableBlank::ByType));
        for (const auto& cell : row) {
            if (cell.first < 0 || static_cast<size_t>(cell.first) >= cells.size()) {
                ADD_FAILURE() << "no column " << cell.first << " in the table";
                continue;
            }
            cells[static_cast<size_t>(cell.first)] = cell.second;
        }
        full.push_back(std::move(cells));
    }
    return TableText(creator, full);
}

// Puts a value into one cell of a table file as written (data row r is the file's line r + 2);
// fails the test when the file has no such cell.
inline void SetTableFileCell(const std::string& path, int dataRow, int column, const std::string& value)
{
    std::string text = ReadFile(path);
    size_t at = 0;
    for (int line = 0; line < dataRow + 2 && at != std::string::npos; ++line) {
        at = text.find("\r\n", at);
        at = at == std::string::npos ? at : at + 2;
    }
    for (int col = 0; col < column && at != std::string::npos; ++col) {
        const size_t tab = text.find_first_of("\t\r", at);
        at = tab == std::string::npos || text[tab] != '\t' ? std::string::npos : tab + 1;
    }
    ASSERT_NE(at, std::string::npos) << path << " row " << dataRow << " column " << column;
    text.replace(at, text.find_first_of("\t\r", at) - at, value);
    // A fresh file: one truncated in place is flushed by the file system when it is closed.
    std::remove(path.c_str());
    WriteFile(path, text);
}

}  // namespace znvtest
