// The address under which a network warehouse delivers an image.
#pragma once

#include <string>

namespace ViewerSearch {

// "<path>/LoadImage.aspx?Command=LoadImage&Warehouse=<name>[&Tiled=true]&Key=<key>" with the
// name and the key encoded as the search body encodes them (PercentEncodeQueryValue).
std::wstring MakeLoadImageUrl(const std::wstring& warehousePath, const std::wstring& warehouseName,
                              bool tiled, const std::wstring& key);

} // namespace ViewerSearch
