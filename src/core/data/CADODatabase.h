#pragma once

// The suite's database connection (placeholder until the database engine lands).

#include <string>

class CADODatabase
{
public:
    CADODatabase() = default;
    virtual ~CADODatabase() = default;

    bool OpenFile(const std::string& path);
    void Close();
    bool IsOpen() const;
};
