// The text of a table file over a creator's columns, as the game's tables are written: the column
// names, the update-flags row, then the data rows; cells apart by tabs, lines ended by CR LF.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/core/tab_config.h"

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

}  // namespace znvtest
