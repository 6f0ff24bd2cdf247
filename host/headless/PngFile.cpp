// PNG output over libpng's simplified write interface.
#include "host/headless/PngFile.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace headless {

// Returns false before any file is opened when a dimension is not positive or the pixel count is
// not width times height; a 4 by 3 image needs exactly 12 pixels.
bool WritePngFile(const std::string& path, const platform::WindowPixels& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return false;
    std::vector<png_byte> rgb(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t pixel = image.pixels[i];
        // Bits 16 to 23 of each pixel become red, 8 to 15 green and 0 to 7 blue, and the top byte
        // is dropped: 0x00FF8040 gives the bytes FF, 80, 40.
        rgb[3 * i] = static_cast<png_byte>(pixel >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(pixel >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(pixel);
    }
    png_image description;
    // libpng's simplified API expects the structure zeroed, with a null opaque pointer, apart from
    // the fields set below.
    std::memset(&description, 0, sizeof(description));
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(image.width);
    description.height = static_cast<png_uint_32>(image.height);
    description.format = PNG_FORMAT_RGB;
    // Rows are packed at width times 3 bytes, and RGB needs no colormap; the call returns nonzero
    // on success.
    const bool written = png_image_write_to_file(&description, path.c_str(), 0, rgb.data(),
                                                 image.width * 3, nullptr) != 0;
    // Frees whatever libpng kept in the description, whether or not the write succeeded.
    png_image_free(&description);
    return written;
}

} // namespace headless
