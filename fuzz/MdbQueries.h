#pragma once

// The statements the database fuzz targets run on every file that opens: the program's
// lookups in the suite's tables, scans in both orders, and the system catalogue.

#include "core/data/IDatabaseEngine.h"

#include <string>
#include <vector>

inline std::vector<SelectStatement> FuzzStatements()
{
    std::vector<SelectStatement> statements;
    auto lookup = [&](const char* table, std::int64_t id) {
        SelectStatement s;
        s.strTable = table;
        s.whereColumn = "ID";
        s.nWhereValue = id;
        s.orderColumn = "ID";
        statements.push_back(s);
    };
    auto scan = [&](const char* table, const char* order, bool bDescending) {
        SelectStatement s;
        s.strTable = table;
        if (order)
            s.orderColumn = order;
        s.bDescending = bDescending;
        statements.push_back(s);
    };
    lookup("T7SYS", 8001);
    lookup("T7SYS", 90001);
    lookup("CommonSTR", 1003);
    lookup("CommonSTR", 19002);
    lookup("constSTR", 10101);
    scan("T7SYS", "V1", true);
    scan("CommonSTR", nullptr, false);
    scan("constSTR", "ID", false);
    scan("MSysObjects", "Name", false);
    return statements;
}
