// What an open TIFF image record keeps of libtiff: the handle over the record's file and the
// RGBA reading state the start step begins.
#pragma once

#include "imaging/tiff/internal/TIFFLibrary.h"

#include <tiffio.h>

namespace QVTTIFF {

struct TiffReadState {
    TiffHandle tiff;
    TIFFRGBAImage rgba{};
    bool rgbaBegun = false;
};

} // namespace QVTTIFF
