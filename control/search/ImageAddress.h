// The address under which a network warehouse delivers an image.
#pragma once

#include <string>

namespace ViewerSearch {

// The text with '%', '&', '#', '+', '?', '=', the space, control characters and every
// character beyond ASCII (as its UTF-8 bytes) written as "%XX"; every other character as it
// is.
std::wstring PercentEncodeQueryValue(const std::wstring& text);

// "<path>/LoadImage.aspx?Command=LoadImage&Warehouse=<name>[&Tiled=true]&Key=<key>" with the
// name and the key percent-encoded.
std::wstring MakeLoadImageUrl(const std::wstring& warehousePath, const std::wstring& warehouseName,
                              bool tiled, const std::wstring& key);

} // namespace ViewerSearch
