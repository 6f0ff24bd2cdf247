// Message tables: one per module, row i holding code base + i and its text; row 0 holds the
// module's base code and name.
#pragma once

#include <cstdint>
#include <string>

struct MessageTableRow {
    std::int32_t code;
    const wchar_t* text;
};

// The text of a code in a table with the given base, or an empty string when the code lies
// outside the table. Lookup goes by position; the row's stored code is not compared.
std::wstring LookupMessageText(const MessageTableRow* rows, std::int32_t rowCount,
                               std::int32_t base, std::int32_t code);

template <std::size_t N>
std::wstring LookupMessageText(const MessageTableRow (&rows)[N], std::int32_t code) {
    return LookupMessageText(rows, static_cast<std::int32_t>(N), rows[0].code, code);
}
