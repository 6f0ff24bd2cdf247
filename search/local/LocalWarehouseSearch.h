// The point search of a local warehouse for the viewer: every image record of a metadata index
// (and its nested index files) whose footprint holds the point, as warehouse hits.
#pragma once

#include "search/hits/WarehouseHitData.h"

#include <memory>
#include <string>
#include <vector>

// Appends a hit for each image record at (longitude, latitude), in radians, with its key,
// folder, level, size, type, date, resolution and, where the record's model can be built, its
// shot azimuth and crosshair. False only when the index cannot be opened.
bool SearchLocalWarehouse(const std::wstring& indexPath, double latitude, double longitude,
                          std::vector<std::shared_ptr<WarehouseHitData>>& hits);
