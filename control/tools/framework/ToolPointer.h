// Where a dragged pointer is measured when it leaves the window.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "platform/gdi.h"

namespace UITypes {

// A point inside the client rectangle (x in left .. right - 1, y in top .. bottom - 1) stays as
// it is. A point outside is moved back along the line towards the anchor (the start point's
// view position) to the last whole pixel inside; when the anchor itself lies outside, each
// coordinate is held to the rectangle. An empty rectangle answers the point unchanged.
XYPair<int> LimitPointerToClient(const XYPair<int>& point, const XYPair<int>& anchor,
                                 const RECT& client);

} // namespace UITypes
