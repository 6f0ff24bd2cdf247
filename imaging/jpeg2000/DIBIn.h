// The encoder's source of sample lines: rows of a 24- or 32-bit bottom-up DIB, read in place,
// delivered one component at a time (red, green, blue from the DIB's blue, green, red order).
#pragma once

#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace QVTJPEG2000Internal {

// What the encoder is told about the image's geometry and samples.
struct SizParameters {
    struct Component {
        int samplingY = 1; // "Ssampling", vertical first
        int samplingX = 1;
        std::int64_t rows = 0; // "Sdims"
        std::int64_t columns = 0;
        bool isSigned = false; // "Ssigned"
        int precision = 0;     // "Sprecision"
    };

    int components = 0;      // "Scomponents"
    std::int64_t height = 0; // "Ssize"
    std::int64_t width = 0;
    std::int64_t originY = 0; // "Sorigin"
    std::int64_t originX = 0;
    std::vector<Component> perComponent;

    // The record of component c, made when it does not exist yet.
    Component& At(int c);
};

// One line of samples as the encoder takes it: 32-bit integers or floats, or 16-bit integers
// or fixed-point values; the samples live in storage of the caller.
struct SampleLine {
    enum class Kind { Int32, Float32, Int16, Fixed16 };

    Kind kind = Kind::Int32;
    int width = 0;
    std::int32_t* ints = nullptr;   // Int32
    float* floats = nullptr;        // Float32
    std::int16_t* shorts = nullptr; // Int16 and Fixed16
};

class DIBIn {
public:
    DIBIn() = default;
    DIBIn(const DIBIn&) = delete;
    DIBIn& operator=(const DIBIn&) = delete;
    // Frees the row buffers and releases the share of the bits.
    virtual ~DIBIn() = default;

    // Takes the image's size from the header and a share of the bits, and describes each
    // component (8-bit unsigned samples) in siz. False for fewer than 24 bits per pixel.
    bool Initialize(SizParameters& siz, const BITMAPINFOHEADER& header,
                    const QVTImaging::PixelBuffer& bits);
    // The next line of a component, in the order the DIB stores its rows (the bottom image row
    // first). Samples are centred on 0: byte - 128 (integers), byte / 256 - 0.5 (floats),
    // (byte - 128) x 32 (fixed point). False when no row is left or memory is short.
    virtual bool GetLine(int componentIndex, SampleLine& line, int tileColumn);

private:
    struct RowBuffer {
        std::unique_ptr<BYTE[]> bytes;
        int nextSlot = 0;
        int samplesDelivered = 0;
    };

    std::list<RowBuffer>::iterator FindRow(int slot);
    bool ReadNextRow();
    void WriteSamples(const BYTE* row, int component, SampleLine& line, int count) const;

    int firstComponent = 0;
    int components = 0;    // bytes per pixel
    int lastComponent = 0; // the last component the encoder codes
    int rows = 0;
    int columns = 0;
    int rowBytes = 0;
    int rowPadding = 0;
    std::list<RowBuffer> incompleteRows;
    std::list<RowBuffer> freeRows;
    int unreadRows = 0;
    int slotsPerRow = 0; // learned when the first row buffer is used up
    std::uint64_t readOffset = 0;
    QVTImaging::PixelBuffer bits;
};

} // namespace QVTJPEG2000Internal
