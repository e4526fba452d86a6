#include "core/data/CADODatabase.h"

bool CADODatabase::OpenFile(const std::string&)
{
    return false;
}

void CADODatabase::Close()
{
}

bool CADODatabase::IsOpen() const
{
    return false;
}
