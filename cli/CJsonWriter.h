#pragma once

// Writes one JSON document, indented by two spaces, for the --json output. Strings are
// taken as UTF-8: quotes, backslashes and control characters are escaped, and bytes that
// are not UTF-8 (a file name can hold any byte) become U+FFFD, so the output is always
// valid JSON.

#include <cstdint>
#include <string>

class CJsonWriter final
{
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member of the current object.
    void Key(const std::string& name);

    void String(const std::string& value);
    void Number(std::int64_t value);
    void Number(std::uint64_t value);
    void Number(int value) { Number(static_cast<std::int64_t>(value)); }
    // The shortest text that reads back as value; null for infinities and NaN, which JSON
    // cannot hold.
    void Number(double value);
    void Bool(bool value);
    void Null();

    // Key and value in one call; a C string is written as a string, never as a bool.
    void Member(const std::string& name, const std::string& value);
    void Member(const std::string& name, const char* value) { Member(name, std::string(value)); }
    void Member(const std::string& name, bool value);
    void Member(const std::string& name, std::int64_t value);
    void Member(const std::string& name, std::uint64_t value);
    void Member(const std::string& name, int value) { Member(name, static_cast<std::int64_t>(value)); }

    // The document, ending in a line end once the outermost value is complete.
    const std::string& GetText() const { return m_strText; }

    // value as a JSON string literal, quotes included.
    static std::string Quote(const std::string& value);

private:
    void BeforeValue();
    void NewLine();

    std::string m_strText;
    int m_nDepth = 0;
    bool m_bFirst = true; // no member or element yet at this depth
    bool m_bAfterKey = false;
};
