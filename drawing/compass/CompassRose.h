// The compass rose the control shows at the top right of the view: a grey disc with a light
// grey inner disc, sixteen ticks, a red marker at the top and the four direction letters, all
// turned by the bearing of the direction shown at the top of the view. It is painted on the
// key colour 0x7F7F7F, so that blending it at level 100 leaves the background almost alone.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"
#include "platform/gdi.h"

#include <string>

namespace QVTDrawing {

// Paints the rose into out (24 bits per pixel). angle: radians clockwise from north (null,
// NaN or infinite: 0); letters: north, east, south and west. 26003 for a zero size or fewer
// than four letters, 26005 when the temporary surface cannot be sized or drawn on, 26010 around a
// failed copy into out.
ReturnStatusPoolPtr RenderCompassRose(HDC referenceDC, const double* angle, unsigned width,
                                      unsigned height, const std::wstring& letters,
                                      QVTImaging::ImageBitmap& out);

// The rose at 100 x 100 pixels.
ReturnStatusPoolPtr RenderCompass(HDC referenceDC, const double* angle, const std::wstring& letters,
                                  QVTImaging::ImageBitmap& out);

} // namespace QVTDrawing
