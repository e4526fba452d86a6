#pragma once

// A help file's context ids: the numbers an application passes to the help host to show
// a topic (the [MAP] and [ALIAS] sections of the help project). The compiler stores them
// in #IVB (a 32-bit byte count, then pairs of a 32-bit id and an offset into #STRINGS) and
// the topic names in #STRINGS, NUL-terminated. The names are written as the compiler saw
// them: relative with backslashes by some, as absolute paths of the compiling machine by
// others (chmcmd), so a name is matched against the help file's own objects by the
// longest run of its last steps that names one, ignoring case. Both records are outside
// input: every count and offset is checked against the bytes there.

#include "core/help/ChmHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ChmContextId
{
    std::uint32_t nId = 0;
    std::string strName; // as stored in #STRINGS; empty when the offset leads nowhere
};

// In the order stored; pairs cut short by the end of #IVB are left out.
std::vector<ChmContextId> ParseChmContextIds(std::string_view ivb, std::string_view strings);

// The first name stored for nId (the help host takes the first), absent when none is.
std::optional<std::string> FindChmContextName(const std::vector<ChmContextId>& ids, std::uint32_t nId);

struct ChmTopicMatch
{
    std::string strPath; // an object of the file, as stored: "/sub/page.htm"
    std::string strFragment; // what followed '#' in the name, without it
};

// The object that a stored topic name names: "C:\proj\Sub\Page.htm#a" and
// "/home/me/proj/sub/page.htm" both find "/sub/page.htm". Absent when no run of the
// name's last steps is an object of the file.
std::optional<ChmTopicMatch> MatchChmTopicName(std::string_view strName, const std::vector<ChmObject>& objects);
