// Writing pixels as a PNG file through libpng.
#pragma once

#include "platform/window.h"

#include <string>

namespace headless {

// Writes 8-bit RGB rows from B, G, R, x pixels; false when the file cannot be written.
bool WritePngFile(const std::string& path, const platform::WindowPixels& image);

} // namespace headless
