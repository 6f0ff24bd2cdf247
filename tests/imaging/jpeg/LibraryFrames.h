// Stand-ins for some libjpeg entry points in this test program. Each calls the library's own
// function from a frame that no C++ exception may leave, as no exception may cross the
// library's C frames: an error that leaves the library as an exception ends the program.
// The scanline reader can also be told to hand back no row, as the library does for a source
// that suspends.
#pragma once

#include <cstdint>

namespace jpegframes {

// While it lives, jpeg_read_scanlines answers 0 rows once `rows` scanlines have been read.
class ScanlinesStopAfter {
public:
    explicit ScanlinesStopAfter(std::uint32_t rows);
    ~ScanlinesStopAfter();
    ScanlinesStopAfter(const ScanlinesStopAfter&) = delete;
    ScanlinesStopAfter& operator=(const ScanlinesStopAfter&) = delete;
};

} // namespace jpegframes
