// Image saving, trailer preparation and thumbnails.
#include "foundation/io/QuorMemory.h"
#include "imagemodel/image/Image.h"
#include "imagemodel/image/ImageFormats.h"
#include "imagemodel/trailers/FileCap.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/encode/SaveImageToStream.h"

#include <algorithm>
#include <memory>

namespace QVTImaging {

using TrailerQuorvantelInternalOnly::FileCapIndirect;
using TrailerQuorvantelInternalOnly::ImageTrailer;
using TrailerQuorvantelInternalOnly::ImageTrailerWorldFile;
using TrailerQuorvantelInternalOnly::ImageTrailerWorldFileKindMask;
using TrailerQuorvantelInternalOnly::ThumbnailTrailer;

namespace {

// The bounds a thumbnail is fitted into.
constexpr double ThumbnailMaxWidth = 128.0;
constexpr double ThumbnailMaxHeight = 100.0;

// limit / (side + limit - 1), the sum taken as the unsigned 32-bit value; a sum of 0 gives 1.
double ThumbnailTerm(unsigned side, unsigned limit) {
    const unsigned sum = side + (limit - 1);
    return sum == 0 ? 1.0 : static_cast<double>(limit) / static_cast<double>(sum);
}

// The scale that fits a w x h image into the thumbnail bounds.
double ThumbnailScale(const XYPair<unsigned>& size) {
    return std::min(ThumbnailTerm(size.x, static_cast<unsigned>(ThumbnailMaxWidth)),
                    ThumbnailTerm(size.y, static_cast<unsigned>(ThumbnailMaxHeight)));
}

double Extent(double min, double max) {
    return max - min + 1.0;
}

// Whether a loaded rectangle is wider or higher than a thumbnail.
bool ExceedsThumbnail(const ImageRectangle& rectangle) {
    return Extent(rectangle.min.x, rectangle.max.x) > ThumbnailMaxWidth ||
           Extent(rectangle.min.y, rectangle.max.y) > ThumbnailMaxHeight;
}

// The thumbnail record stores 24-bit pixels: a bitmap of 4 bytes per pixel (32-bit loaders,
// TIFF among them) is copied into a new 24-bit bitmap, dropping the fourth byte.
ReturnStatusPoolPtr ToTwentyFourBit(ImageBitmap& bitmap) {
    if (bitmap.BitCount() == 24 || bitmap.Bits() == nullptr)
        return SuccessStatus();
    const LONG width = bitmap.Width();
    const LONG height = bitmap.Height();
    if (width <= 0 || height <= 0)
        return Failure(InvalidParameter);
    ImageBitmap converted;
    ReturnStatusPoolPtr status =
        converted.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1);
    if (!status.IsSuccess())
        return status;
    const auto columns = static_cast<std::uint32_t>(width);
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(height); ++row) {
        const BYTE* from = bitmap.PixelSpan(row, 0, columns);
        BYTE* to = converted.PixelSpan(row, 0, columns);
        if (from == nullptr || to == nullptr)
            return Failure(InvalidParameter);
        for (std::uint32_t column = 0; column < columns; ++column, from += 4, to += 3)
            std::copy(from, from + 3, to);
    }
    bitmap.Assign(converted);
    return SuccessStatus();
}

// The staged bytes from start on replace the target's from start on; the target ends with them.
ReturnStatusPoolPtr ReplaceFrom(QuorIO::QuorIOBase& target, std::uint32_t start,
                                QuorIO::QuorMemory& staged) {
    std::uint32_t end = 0;
    ReturnStatusPoolPtr status = staged.GetSize(end);
    if (!status.IsSuccess())
        return status;
    const std::uint32_t count = end - start;
    status = target.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(start));
    std::uint32_t put = 0;
    if (status.IsSuccess() && count > 0)
        status = target.Write(staged.GetData() + start, count, put);
    if (status.IsSuccess() && put != count)
        status = Failure(ResourceWriteFailed);
    if (status.IsSuccess())
        status = target.SetSize(end);
    if (status.IsSuccess())
        status = target.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(end));
    return status;
}

// Encodes the bitmap from the stream's position and leaves the stream at the end of the
// encoded image. An encoder may move back to patch what it wrote (the TIFF encoder ends inside
// the file), so the stream is first cut at the start position and then moved to its end;
// nothing of an earlier, longer content stays behind the image either.
ReturnStatusPoolPtr WritePixels(QuorIO::QuorIOBase& stream, const ImageBitmap& bitmap, int quality,
                                ImageTypes type) {
    std::uint32_t start = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(start);
    if (status.IsSuccess())
        status = stream.SetSize(start);
    if (status.IsSuccess())
        status = SaveImageToStream(stream, bitmap, quality, type);
    if (status.IsSuccess())
        status = stream.Seek(QuorIO::SeekEnd, 0);
    return status;
}

} // namespace

// Everything is first written to memory, at the positions it takes in the target, and the
// target changes only once all of it was written: a failure leaves the target as it was.
ReturnStatusPoolPtr Image::Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) {
    if (!loader)
        return Failure(NotInitialized);
    std::uint32_t start = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(start);
    QuorIO::QuorMemory staged;
    if (status.IsSuccess())
        status = staged.SetSize(start);
    if (status.IsSuccess())
        status = staged.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(start));
    if (!status.IsSuccess())
        return Failure(ImageSaveFailed, status);
    status = WriteSave(staged, indirect, pixelsOnly);
    if (!status.IsSuccess())
        return status;
    status = ReplaceFrom(stream, start, staged);
    if (!status.IsSuccess()) {
        ReturnStatusPoolPtr cause = Failure(ResourceWriteFailed, status);
        return Failure(ImageSaveFailed, cause);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr Image::WriteSave(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) {
    if (!indirect || pixelsOnly) {
        ReturnStatusPoolPtr status = LoadWhole();
        if (!status.IsSuccess())
            return status;
        ImageBitmap bitmap;
        ImageRectangle whole;
        XYPair<int> offset(0, 0);
        ImageResolution resolution;
        resolution.SetScale(1.0);
        resolution.SetLevel(-1);
        status = GetLoadedBitmap(bitmap, whole, offset, resolution);
        if (!status.IsSuccess())
            return status;
        status = WritePixels(stream, bitmap, quality, ImageFormatToLoaderType(format));
        if (!status.IsSuccess())
            return Failure(ImageSaveFailed, status);
        if (pixelsOnly && !indirect)
            return SuccessStatus();
    }

    const bool pixelsElsewhere = indirect && !pixelsOnly;
    if (pixelsElsewhere)
        trailers.SetIndirect(true);

    // The indirect mark set above is kept: a reader finds the pixels by it. The tiled mark and
    // every other bit are cleared.
    auto& cap = trailers.GetFileCap();
    cap.imageKind = static_cast<std::uint32_t>(kind);
    cap.flags = pixelsElsewhere ? FileCapIndirect : 0;

    ReturnStatusPoolPtr status = trailers.WriteAll(stream);
    std::uint32_t end = 0;
    if (status.IsSuccess())
        status = stream.GetPosition(end);
    if (status.IsSuccess())
        status = stream.SetSize(end);
    if (!status.IsSuccess())
        return Failure(ImageSaveFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr Image::SaveWithTrailers(QuorIO::QuorIOBase& stream, bool indirect,
                                            bool pixelsOnly) {
    if (ReturnStatusPoolPtr status = PrepareTrailersForSave(true); !status.IsSuccess())
        return Failure(ImageSaveFailed, status);
    return Image::Save(stream, indirect, pixelsOnly);
}

ReturnStatusPoolPtr Image::SaveDefault(QuorIO::QuorIOBase& stream) {
    return Save(stream, false, false);
}

ReturnStatusPoolPtr Image::PrepareTrailersForSave(bool) {
    std::shared_ptr<ImageTrailer> facts;
    for (auto trailer = trailers.FindFirst(QVTTrailer::Types::ImageTrailerIdentity);
         trailer && !facts; trailer = trailers.FindNext(trailer)) {
        auto candidate = std::dynamic_pointer_cast<ImageTrailer>(trailer);
        if (candidate && !candidate->IsPassedOver())
            facts = candidate;
    }
    if (!facts) {
        facts = std::make_shared<ImageTrailer>();
        trailers.Add(facts);
    }

    if (imageData != nullptr)
        ImageDataToImageTrailer(*imageData, *facts);
    facts->createdTime = static_cast<std::uint32_t>(createdTime);
    facts->modifiedTime = static_cast<std::uint32_t>(modifiedTime);
    facts->format = ImageFormatToStoredFormat(format & 0xFF);
    facts->bands = loader ? static_cast<std::uint32_t>(loader->GetBitsPerPixel() / 8) : 0;
    facts->flags &= ~(ImageTrailerWorldFile | ImageTrailerWorldFileKindMask);
    if (worldFile)
        facts->flags |= ImageTrailerWorldFile;
    facts->flags |= static_cast<std::uint32_t>(worldFileKind) & ImageTrailerWorldFileKindMask;
    if (facts->format == ImageFormatNotSet)
        facts->format = ImageFormatJPEG;
    trailers.SetImageType(facts->format);

    auto holder =
        trailers.FindFirstOf<ThumbnailTrailer>(QVTTrailer::Types::ThumbnailTrailerIdentity);
    if (!holder) {
        holder = std::make_shared<ThumbnailTrailer>();
        trailers.Add(holder);
    }
    if (thumbnail) {
        if (thumbnail == holder->GetThumbnail())
            return SuccessStatus();
        (void)holder->SetThumbnail(*thumbnail); // what it took is read back below
        if (holder->GetThumbnail())
            thumbnail->Assign(*holder->GetThumbnail());
    } else if (holder->GetThumbnail()) {
        thumbnail = std::make_shared<QVTTypes::Thumbnail>();
        thumbnail->Assign(*holder->GetThumbnail());
    } else {
        (void)MakeThumbnail(); // an image without a thumbnail saves without one
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr Image::MakeThumbnail() {
    if (!loader)
        return Failure(NotInitialized);

    const XYPair<unsigned> size = loader->GetImageSize();
    const double scale = ThumbnailScale(size);
    const XYPair<double> fit(GetWidth() * scale, GetHeight() * scale);
    ImageResolution resolution;
    resolution.SetScale(scale);
    resolution.SetLevel(-1);
    ImageBitmap bitmap;
    // The whole image as a whole-image load gives it.
    ImageRectangle rectangle(
        XYBox<XYPair<double>>(XYPair<double>(0.0, 0.0), XYPair<double>(size.x, size.y)));
    XYPair<int> offset(0, 0);
    // Where the loader decodes the kept pixels alone, the whole image is never decoded for the
    // thumbnail; else its whole decode is shrunk.
    ReturnStatusPoolPtr status;
    if (!ExceedsThumbnail(rectangle) || !loader->DecodeShrunkToFit(fit, bitmap).IsSuccess()) {
        status = loader->LoadImage(resolution);
        if (status.IsSuccess())
            status = loader->GetBitmap(bitmap, rectangle, offset, resolution);
        if (status.IsSuccess() && ExceedsThumbnail(rectangle))
            status = ShrinkBitmapToFit(bitmap, fit);
    }
    if (status.IsSuccess())
        status = ToTwentyFourBit(bitmap);
    if (!status.IsSuccess())
        return Failure(ImageCreateFailed, status);

    auto made = std::make_shared<QVTTypes::Thumbnail>();
    made->Assign(bitmap);
    return SetThumbnail(made);
}

ReturnStatusPoolPtr Image::SetThumbnail(const std::shared_ptr<QVTTypes::Thumbnail>& value) {
    if (!loader)
        return Failure(NotInitialized);
    thumbnail = value;
    if (!thumbnail)
        return SuccessStatus();
    auto holder =
        trailers.FindFirstOf<ThumbnailTrailer>(QVTTrailer::Types::ThumbnailTrailerIdentity);
    if (!holder) {
        holder = std::make_shared<ThumbnailTrailer>();
        trailers.Add(holder);
    }
    (void)holder->SetThumbnail(*thumbnail); // an image without a thumbnail saves without one
    return SuccessStatus();
}

} // namespace QVTImaging
