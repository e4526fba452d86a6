#pragma once

// What the readers of a help file look for among its objects: its pages, and the contents
// or index file when #SYSTEM names none.

#include "core/help/ChmHost.h"

#include <string>
#include <string_view>
#include <vector>

// ".htm" or ".html", in any case.
bool IsChmPage(std::string_view strPath);
// The first path in path order that ends with strSuffix (".hhc"), ignoring case, so that
// every reader picks the same one of several; empty when none does.
std::string FindChmObject(const std::vector<ChmObject>& objects, std::string_view strSuffix);
