/*
 * Builds the address from which a network warehouse delivers an image: the warehouse path, a fixed
 * LoadImage query, the encoded warehouse name, an optional tiled flag and the encoded key.
 */
#include "control/search/ImageAddress.h"

#include "search/network/QueryEncoding.h"

namespace ViewerSearch {

std::wstring MakeLoadImageUrl(const std::wstring& warehousePath, const std::wstring& warehouseName,
                              bool tiled, const std::wstring& key) {
    // The path is used unencoded. Only the name and the key are percent-encoded.
    std::wstring url = warehousePath;
    url += L"/LoadImage.aspx?Command=LoadImage&Warehouse=";
    url += PercentEncodeQueryValue(warehouseName);
    if (tiled)
        url += L"&Tiled=true";
    url += L"&Key=";
    url += PercentEncodeQueryValue(key);
    return url;
}

} // namespace ViewerSearch
