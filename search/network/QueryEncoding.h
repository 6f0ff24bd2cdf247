// Values in the texts sent to a network warehouse: the search body and the image address
// carry the warehouse name and the image key encoded the same way, so that a server that
// decodes its form fields and query values reads both as they were written.
#pragma once

#include <string>

// The text with '%', '&', '#', '+', '?', '=', the space, control characters and every
// character beyond ASCII (as its UTF-8 bytes) written as "%XX"; every other character as it
// is. A form decoder gives the text back, whether it reads '+' as a space or not.
std::wstring PercentEncodeQueryValue(const std::wstring& text);
