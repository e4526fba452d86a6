#include "DatabaseLanguages.h"

#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"

#include <algorithm>

namespace {

// The categories whose texts the programs look up: Common and const.
constexpr int kTextCategories[] = { 1, 9 };
// Position of the text in language 0.
constexpr int kFirstTextPosition = 2;

} // namespace

std::optional<int> CountDatabaseLanguages(CADODatabase& database)
{
    const std::shared_ptr<CADOConnection> connection = database.GetActiveConnection();
    if (!connection || !database.IsOpen())
        return std::nullopt;
    std::optional<int> count;
    for (const int category : kTextCategories) {
        // The columns come with the answer whatever rows it has: ID 0 is no text's.
        SelectStatement statement;
        statement.strTable = std::string(CTextLookup::GetCategoryPrefix(category)) + "STR";
        statement.whereColumn = "ID";
        statement.nWhereValue = 0;
        EngineResult result;
        EngineError error;
        if (!connection->Select(statement, result, error))
            continue;
        const int languages = std::max(0, static_cast<int>(result.columns.size()) - kFirstTextPosition);
        count = count ? std::min(*count, languages) : languages;
    }
    return count;
}
