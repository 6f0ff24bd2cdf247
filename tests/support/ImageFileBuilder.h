// Builds image files for the image-model tests and benchmarks, in memory or on disk: pixel
// data (encoded by the project's own encoders, or any bytes), the terminator, trailer blocks
// in file order and the file cap, written with the project's record functions.
//
// A block is a trailer object (written by its own Write), or raw bytes under any identity,
// which is how kinds not built yet (camera model, ground plane, ortho, elevation, metadata)
// are added. Each block's header may carry a forged size, and the cap may be short, long,
// forged or missing, so that broken files are as easy to make as good ones.
//
// Needs the imagemodel library (and through it imaging and foundation).
#pragma once

#include "foundation/io/QuorMemory.h"
#include "imagemodel/trailers/FileCap.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/Trailer.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/encode/SaveImageToStream.h"
#include "imaging/loaders/ImageLoader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagefiletest {

using Bytes = std::vector<std::uint8_t>;
namespace tr = TrailerQuorvantelInternalOnly;

// The bytes held by a memory stream.
inline Bytes StreamBytes(QuorIO::QuorMemory& stream) {
    std::uint32_t size = 0;
    if (!stream.GetSize(size).IsSuccess() || stream.GetData() == nullptr)
        return {};
    return Bytes(stream.GetData(), stream.GetData() + size);
}

// A 24-bit bitmap whose pixels follow a smooth gradient (easy for every encoder).
inline QVTImaging::ImageBitmap GradientBitmap(std::uint32_t width, std::uint32_t height) {
    QVTImaging::ImageBitmap bitmap;
    if (!bitmap.Create(width, height, 1).IsSuccess())
        throw std::runtime_error("gradient bitmap");
    for (std::uint32_t row = 0; row < height; ++row) {
        BYTE* pixel = bitmap.PixelSpan(row, 0, width);
        for (std::uint32_t column = 0; column < width; ++column, pixel += 3) {
            pixel[0] = static_cast<BYTE>(column * 255 / (width > 1 ? width - 1 : 1));
            pixel[1] = static_cast<BYTE>(row * 255 / (height > 1 ? height - 1 : 1));
            pixel[2] = 128;
        }
    }
    return bitmap;
}

// The file form of a bitmap as the project's encoder writes it.
inline Bytes EncodeBitmap(const QVTImaging::ImageBitmap& bitmap, QVTImaging::ImageTypes format,
                          int quality = 90) {
    QuorIO::QuorMemory stream;
    if (!QVTImaging::SaveImageToStream(stream, bitmap, quality, format).IsSuccess())
        throw std::runtime_error("encoding the pixels");
    return StreamBytes(stream);
}

// The block data a trailer writes.
inline Bytes TrailerData(tr::Trailer& trailer) {
    QuorIO::QuorMemory stream;
    if (!trailer.Write(stream).IsSuccess())
        throw std::runtime_error("writing a trailer");
    return StreamBytes(stream);
}

// Image facts with a footprint around a point, for the common case.
inline std::shared_ptr<tr::ImageTrailer> MakeFacts(std::uint32_t format, std::uint32_t width,
                                                   std::uint32_t height) {
    auto facts = std::make_shared<tr::ImageTrailer>();
    facts->format = format;
    facts->numberOfColumns = width;
    facts->numberOfRows = height;
    facts->canvasColumns = width;
    facts->canvasRows = height;
    facts->bands = 3;
    facts->createdTime = 1167652800; // 2007-01-01 12:00 UTC
    facts->modifiedTime = 1167739200;
    const Location corners[4] = {{-1.3, 0.70}, {-1.29, 0.70}, {-1.29, 0.69}, {-1.3, 0.69}};
    for (int i = 0; i < 4; ++i) {
        ReturnStatusPoolPtr ignored;
        facts->polygon.SetVertex(ignored, i, corners[i]);
    }
    return facts;
}

// A thumbnail trailer holding a gradient thumbnail of the given size.
inline std::shared_ptr<tr::ThumbnailTrailer> MakeThumbnailTrailer(std::uint32_t width,
                                                                  std::uint32_t height) {
    auto trailer = std::make_shared<tr::ThumbnailTrailer>();
    if (!trailer->SetThumbnail(GradientBitmap(width, height)).IsSuccess())
        throw std::runtime_error("thumbnail");
    return trailer;
}

class ImageFileBuilder {
public:
    struct Block {
        std::uint32_t identity = 0;
        Bytes data;
        std::optional<std::uint32_t> forgedSize;
    };

    // Pixels of a gradient image encoded in the format (JPEG, JPEG 2000, TIFF or BMP).
    ImageFileBuilder& Pixels(QVTImaging::ImageTypes format, std::uint32_t width,
                             std::uint32_t height, int quality = 90) {
        pixels = EncodeBitmap(GradientBitmap(width, height), format, quality);
        return *this;
    }
    ImageFileBuilder& PixelBytes(Bytes bytes) {
        pixels = std::move(bytes);
        return *this;
    }
    ImageFileBuilder& WithoutTerminator() {
        terminator = false;
        return *this;
    }
    // Blocks are added in file order: the first one lies right after the terminator.
    ImageFileBuilder& Add(tr::Trailer& trailer) {
        return RawBlock(trailer.GetIdentity(), TrailerData(trailer));
    }
    ImageFileBuilder& RawBlock(std::uint32_t identity, Bytes data) {
        blocks.push_back({identity, std::move(data), std::nullopt});
        return *this;
    }
    // A block of length bytes counting up from a seed.
    ImageFileBuilder& RawBlock(std::uint32_t identity, std::size_t length, std::uint8_t seed = 0) {
        Bytes data(length);
        for (std::size_t i = 0; i < length; ++i)
            data[i] = static_cast<std::uint8_t>(seed + i);
        return RawBlock(identity, std::move(data));
    }
    // A block whose header gives the size instead of data length + 8.
    ImageFileBuilder& ForgedBlock(std::uint32_t identity, Bytes data, std::uint32_t size) {
        blocks.push_back({identity, std::move(data), size});
        return *this;
    }
    ImageFileBuilder& ShortCap(std::uint32_t flags = 0, std::uint32_t version = 191,
                               std::uint32_t imageKind = 101) {
        capForm = CapForm::Short;
        cap.flags = flags;
        cap.version = version;
        cap.imageKind = imageKind;
        return *this;
    }
    // A long cap; chain start and image format as given (the writer stores them as held).
    ImageFileBuilder& LongCap(const tr::FileCap& fields) {
        capForm = CapForm::Long;
        cap = fields;
        return *this;
    }
    // Any 48 or 24 bytes in place of the cap.
    ImageFileBuilder& RawCap(Bytes bytes) {
        capForm = CapForm::Raw;
        rawCap = std::move(bytes);
        return *this;
    }
    ImageFileBuilder& NoCap() {
        capForm = CapForm::None;
        return *this;
    }

    // The offset of the terminator header (the pixel data's length).
    std::uint32_t ChainStart() const { return static_cast<std::uint32_t>(pixels.size()); }

    Bytes Build() const {
        QuorIO::QuorMemory stream;
        Write(stream, pixels);
        if (terminator)
            Check(tr::WriteTrailerTerminator(stream));
        for (const Block& block : blocks) {
            Write(stream, block.data);
            const auto size = block.forgedSize.value_or(
                static_cast<std::uint32_t>(block.data.size() + tr::TrailerHeaderLength));
            Check(tr::WriteTrailerHeader(stream, size,
                                         static_cast<tr::FileIdentity>(block.identity)));
        }
        WriteCap(stream);
        return StreamBytes(stream);
    }
    std::string BuildString() const {
        const Bytes bytes = Build();
        return std::string(bytes.begin(), bytes.end());
    }
    void WriteTo(const std::filesystem::path& path) const {
        const Bytes bytes = Build();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("writing " + path.string());
    }

private:
    enum class CapForm { Short, Long, Raw, None };

    static void Check(const ReturnStatusPoolPtr& status) {
        if (!status.IsSuccess())
            throw std::runtime_error("building an image file");
    }
    static void Write(QuorIO::QuorMemory& stream, const Bytes& bytes) {
        if (bytes.empty())
            return;
        std::uint32_t count = static_cast<std::uint32_t>(bytes.size());
        Check(stream.WriteValue(bytes.data(), count));
    }
    void WriteCap(QuorIO::QuorMemory& stream) const {
        switch (capForm) {
        case CapForm::Short:
            Check(tr::WriteFileCap(stream, cap, false));
            break;
        case CapForm::Long:
            Check(tr::WriteFileCap(stream, cap, true));
            break;
        case CapForm::Raw:
            Write(stream, rawCap);
            break;
        case CapForm::None:
            break;
        }
    }

    Bytes pixels;
    bool terminator = true;
    std::vector<Block> blocks;
    CapForm capForm = CapForm::Short;
    tr::FileCap cap = ShortDefaults();
    Bytes rawCap;

    static tr::FileCap ShortDefaults() {
        tr::FileCap fields;
        fields.version = 191;
        fields.imageKind = 101;
        return fields;
    }
};

// A read-only memory stream over bytes that the caller keeps alive.
inline std::unique_ptr<QuorIO::QuorMemory> ReadStreamOver(Bytes& bytes) {
    auto stream = std::make_unique<QuorIO::QuorMemory>(bytes.data(),
                                                       static_cast<std::uint32_t>(bytes.size()));
    (void)stream->SetAccess(0);
    return stream;
}

} // namespace imagefiletest
