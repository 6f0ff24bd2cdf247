/*
 * Feeds the encoder one component line at a time from a DIB in a shared pixel buffer, copying each
 * DIB row into a row buffer the first time a slot of that row is asked for. A slot is the
 * component plus the tile column times the bytes per pixel, and a row buffer is found by the slot
 * it expects next, so requests for the components and tile columns of one row land on the same
 * copy. Once every column has been delivered for the last coded component, the buffer goes to the
 * free list for reuse. Initialize must run before GetLine.
 */
#include "imaging/jpeg2000/DIBIn.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QVTJPEG2000Internal {
namespace {

constexpr int kSamplePrecision = 8;
constexpr int kCodedComponents = 3;
constexpr int kRowSlack = 7; // pixels a row buffer holds beyond the row

// Int16 and Fixed16 share the shorts storage, so any kind but the two 32-bit ones tests shorts.
bool HasStorage(const SampleLine& line) {
    switch (line.kind) {
    case SampleLine::Kind::Int32:
        return line.ints != nullptr;
    case SampleLine::Kind::Float32:
        return line.floats != nullptr;
    default:
        return line.shorts != nullptr;
    }
}

} // namespace

// Grows the vector so that c is valid; existing records keep their values and new ones take the
// defaults.
SizParameters::Component& SizParameters::At(int c) {
    if (c >= static_cast<int>(perComponent.size()))
        perComponent.resize(static_cast<std::size_t>(c) + 1);
    return perComponent[static_cast<std::size_t>(c)];
}

bool DIBIn::Initialize(SizParameters& siz, const BITMAPINFOHEADER& header,
                       const QVTImaging::PixelBuffer& newBits) {
    if (header.biBitCount < 24)
        return false;
    bits = newBits;
    columns = header.biWidth;
    rows = header.biHeight;
    // Example: 24 bits give 3 bytes per pixel and 32 bits give 4; the fourth component is still
    // described in siz.
    components = header.biBitCount / 8;
    firstComponent = 0;
    // Rows are recycled after the last coded component, not after the unused fourth byte.
    lastComponent = std::min(components, kCodedComponents) - 1;
    for (int c = 0; c < components; ++c) {
        SizParameters::Component& component = siz.At(c);
        component.rows = rows;
        component.columns = columns;
        component.isSigned = false;
        component.precision = kSamplePrecision;
    }
    rowBytes = columns * components;
    unreadRows = rows;
    readOffset = 0;
    // DIB rows are padded to a multiple of 4 bytes. Example: 5 columns at 3 bytes are 15 bytes,
    // padding 1, stride 16.
    rowPadding = (4 - rowBytes % 4) % 4;
    return true;
}

std::list<DIBIn::RowBuffer>::iterator DIBIn::FindRow(int slot) {
    return std::find_if(incompleteRows.begin(), incompleteRows.end(),
                        [slot](const RowBuffer& row) { return row.nextSlot == slot; });
}

bool DIBIn::ReadNextRow() {
    // readOffset walks the buffer by the padded stride; reading stops when every row is read or
    // the buffer cannot hold the next row.
    if (unreadRows <= 0 || !bits.Covers(readOffset + static_cast<std::uint64_t>(rowBytes)))
        return false;
    if (freeRows.empty()) {
        RowBuffer made;
        // The buffer holds (columns + 7) pixels of components bytes each, zero-filled.
        const std::size_t size = static_cast<std::size_t>(columns + kRowSlack) * components;
        made.bytes.reset(new (std::nothrow) BYTE[size]());
        if (!made.bytes)
            return false;
        freeRows.push_back(std::move(made));
    }
    // splice moves the first free buffer, with its bytes, to the end of the incomplete list
    // without copying it.
    incompleteRows.splice(incompleteRows.end(), freeRows, freeRows.begin());
    RowBuffer& row = incompleteRows.back();
    std::memcpy(row.bytes.get(), bits.get() + readOffset, static_cast<std::size_t>(rowBytes));
    readOffset += static_cast<std::uint64_t>(rowBytes + rowPadding);
    --unreadRows;
    row.nextSlot = 0;
    row.samplesDelivered = 0;
    return true;
}

bool DIBIn::GetLine(int componentIndex, SampleLine& line, int tileColumn) {
    const int c = componentIndex - firstComponent;
    if (c < 0 || c >= components || tileColumn < 0)
        return false;
    if (line.width > 0 && !HasStorage(line))
        return false;
    // Example: at 3 bytes per pixel, component 1 of tile column 2 is slot 7.
    const int slot = c + tileColumn * components;
    // Once slotsPerRow is known, a slot at or past it belongs to no row and is answered true with
    // nothing written.
    if (slotsPerRow > 0 && slot >= slotsPerRow)
        return true;
    auto row = FindRow(slot);
    // A slot that no incomplete row is waiting for starts the next DIB row, whatever the slot's
    // number.
    if (row == incompleteRows.end()) {
        if (!ReadNextRow())
            return false;
        row = std::prev(incompleteRows.end());
    }
    // Never more samples than the row has left.
    const int count = std::clamp(line.width, 0, columns - row->samplesDelivered);
    WriteSamples(row->bytes.get() + std::size_t(row->samplesDelivered) * components, c, line,
                 count);
    row->nextSlot += 1;
    // Only the last coded component moves the column count on, so the earlier components of the
    // same tile column read the same pixels. Example: at 3 components, slots 0, 1 and 2 read from
    // the same samplesDelivered, which then grows by count.
    if (c == lastComponent)
        row->samplesDelivered += count;
    if (row->samplesDelivered >= columns) {
        // The first row to be used up fixes slotsPerRow at the number of slots it took.
        if (slotsPerRow == 0)
            slotsPerRow = row->nextSlot;
        freeRows.splice(freeRows.end(), incompleteRows, row);
    }
    return true;
}

void DIBIn::WriteSamples(const BYTE* row, int component, SampleLine& line, int count) const {
    // Red, green, blue from the DIB's blue, green, red; the fourth byte as it is.
    const int byteIndex = component < kCodedComponents ? kCodedComponents - 1 - component : 3;
    for (int i = 0; i < count; ++i) {
        const int value = row[std::size_t(i) * components + byteIndex];
        switch (line.kind) {
        case SampleLine::Kind::Int32:
            line.ints[i] = value - 128;
            break;
        case SampleLine::Kind::Float32:
            // Example: byte 200 gives 72 as an integer, 0.28125 as a float and 2304 as fixed
            // point.
            line.floats[i] = static_cast<float>(value) / 256.0f - 0.5f;
            break;
        case SampleLine::Kind::Int16:
            line.shorts[i] = static_cast<std::int16_t>(value - 128);
            break;
        case SampleLine::Kind::Fixed16:
            line.shorts[i] = static_cast<std::int16_t>((value - 128) * 32);
            break;
        }
    }
}

} // namespace QVTJPEG2000Internal
