/*
 * Tells an ETag from a date by its first characters and words the conditional header to match.
 */
#include "core/download/ServerAnswer.h"

#include "core/text/Ascii.h"

bool IsETagValidator(std::string_view validator)
{
    // A date beginning "Wed," has no slash after its W.
    return !validator.empty() && (validator.front() == '"' || ascii::StartsWithNoCase(validator, "W/"));
}

std::string ConditionalHeader(const std::string& validator)
{
    if (validator.empty())
        return {};
    if (IsETagValidator(validator))
        return "If-None-Match: " + validator;
    return "If-Modified-Since: " + validator;
}
