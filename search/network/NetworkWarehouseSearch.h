// The search of a network warehouse: a search service reached over HTTP that answers a point
// query with blocks of 18 lines, one block per image.
#pragma once

#include "platform/types.h"
#include "search/hits/WarehouseHitData.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Limits of one search.
struct NetworkSearchLimits {
    // The whole request and answer, in milliseconds; 0 keeps the HTTP session's own limit. The
    // session's limit holds when it is shorter.
    DWORD answerTimeoutMs = 60000;
    // More hits than this fail the search: far above any real answer, it keeps a hostile
    // answer of tiny blocks from filling memory within the HTTP session's byte cap.
    std::size_t maxHits = 200000;
};

// The query text of a point search:
// "Command=LocationSearch&Warehouse=%s&Lat=%f&Lon=%f&LRLat=%f&LRLon=%f" with the warehouse name
// form-encoded (PercentEncodeQueryValue, as the image address carries it), the latitude and
// longitude in radians with six decimals, and the same point again as the lower-right corner
// of a box of zero size.
std::wstring FormatLocationSearchQuery(const std::wstring& warehouse, double latitude,
                                       double longitude);

// Empties hits, posts the query (as 8-bit text in the thread's ANSI code page, '?' for a
// character it lacks) to baseAddress + "/SearchImages.aspx" with the agent "ZKW Search", without
// following a redirection, and appends one hit per block of the answer in answer order. A first
// line containing "html" ends the answer; a short last block leaves its missing fields empty
// or 0. True when the request was sent and the answer read to its end or an "html" line; false,
// with hits empty, when no connection, request or sending was possible or the answer failed
// (cut, too slow, too large, more hits than the cap) while it was read.
bool SearchNetworkWarehouse(const std::wstring& baseAddress, const std::wstring& query,
                            std::vector<std::shared_ptr<WarehouseHitData>>& hits,
                            const NetworkSearchLimits& limits = {});
