// The score by which the viewer chooses the hit to load.
//
// With cardinal sorting every south view outranks every north view, which outranks west, then
// east (terms of 40000, 30000, 20000, 10000); within a direction neighbourhood images outrank
// community images by 1000 and oblique images outrank others by 100. The rest is decided by the
// searched place in a frame of 2032 by 3056 pixels: for oblique hits nearness to (1016, 1018)
// and to the middle row band; for ortho hits that are sector tiles or unnamed ("OM" type codes)
// the resolution, finer first; for other hits nearness to the frame centre (1016, 1528); and
// for every hit up to 5 for a place away from the frame's edges.
#pragma once

#include "search/hits/WarehouseHitData.h"

// The score of a hit. Crosshair fractions that are not finite count as 0; integer pixel
// positions are held to the 32-bit range and their squares summed in 64 bits.
double ComputeHitScore(const WarehouseHitData& hit, bool cardinal);
