/*
 * Looks up a message by its offset from the table's base, computed in 64 bits so the subtraction
 * cannot overflow.
 */
#include "foundation/status/MessageTable.h"

std::wstring LookupMessageText(const MessageTableRow* rows, std::int32_t rowCount,
                               std::int32_t base, std::int32_t code) {
    const std::int64_t index = std::int64_t{code} - base;
    if (rows == nullptr || index < 0 || index >= rowCount || rows[index].text == nullptr)
        return std::wstring();
    return rows[index].text;
}
