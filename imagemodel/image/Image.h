// Image: one opened image file: its pixel loader, its trailer chain and file cap, the facts
// taken from the trailers (times, pixel format, world file), its thumbnail, its coordinate
// system and the image data (georeferencing model) that its subclass owns.
//
// Opening has two phases. Initialize reads what lies behind the pixels of an open stream (the
// trailer chain, or in older files the legacy footer and header block) and attaches a pixel
// loader; the loader decodes the pixels, whole, by region or tile by tile. An image whose
// pixels lie in the opened file is loaded whole while it is opened from a path. An image with
// trailers only set reads its trailers and attaches no loader, so nothing of the pixels is
// read. Indirect images get their pixels later (OpenPixelStream, OpenPixelFileByName).
//
// Only the oblique and ortho subclasses are made by the system; they point the image-data
// field at their own model. Every operation runs on the owner's thread.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geodesy/GeoCoordSysInterface.h"
#include "foundation/geometry/ImageResolution.h"
#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "imagemodel/legacy/OldTrailer.h"
#include "imagemodel/trailers/ImageFileFormat.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/loaders/ImageLoader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QuorIO {
class QuorFile;
}

namespace QVTImaging {

// The kind of an image; the control tells oblique from ortho by it, and saving writes it into
// the file cap.
enum ImageKind : int {
    ImageKindPlain = 0,
    ImageKindOrtho = 100,
    ImageKindOblique = 101,
};

// Makes the loader of a tiled image from its tile type and image size.
using TiledLoaderCreator = std::shared_ptr<ImageLoader> (*)(ImageTypes tileType,
                                                            XYPair<unsigned> imageSize);

// The default creator: a new TiledImageLoader; empty when it cannot be made.
std::shared_ptr<ImageLoader> CreateTiledImageLoader(ImageTypes tileType,
                                                    XYPair<unsigned> imageSize);

// Selects the interface's lat/lon system in the coordinate system; the failure of the code
// lookup or of the selection, unwrapped.
ReturnStatusPoolPtr SelectLatLonCoordSys(GeoCoordSysInterface& coordSysInterface,
                                         GeoCoordSys& coordSys);

// Image facts into image data: size from the trailer's columns and rows, footprint from its
// polygon.
void ImageTrailerToImageData(const TrailerQuorvantelInternalOnly::ImageTrailer& trailer,
                             QuorvantelInternalUseOnlyTypes::ImageData& data);
// Image data into image facts: columns, rows (and the canvas's) from the size, truncated;
// polygon from the footprint.
void ImageDataToImageTrailer(const QuorvantelInternalUseOnlyTypes::ImageData& data,
                             TrailerQuorvantelInternalOnly::ImageTrailer& trailer);

class Image {
public:
    // The encoder quality used when an image is saved.
    static constexpr int DefaultQuality = 100;

    Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // The directory part of a path.
    virtual std::wstring GetDirectory(const std::wstring& path);
    virtual void SetTileFolder(const std::wstring& folder);
    virtual const std::wstring& GetTileFolder();
    // Reads the trailers (or the legacy footer) of an open stream and attaches a loader. A
    // non-zero format override replaces the format. Sets indirect when the trailers say the
    // pixels lie in a sibling file (then no loader is attached). Failures: 22014 (footer,
    // chain or seek, or the loader refused the stream), 22016 (no format), 22017 (format
    // without loader), 22001 (no loader made), 22019 (coordinate system), 22002 (an exception,
    // with the step text as argument1 and any failure held as the cause).
    virtual ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream,
                                           GeoCoordSysInterface& coordSysInterface,
                                           std::uint32_t formatOverride, bool& indirect);
    virtual ReturnStatusPoolPtr InitializeDefault(QuorIO::QuorIOBase& stream,
                                                  GeoCoordSysInterface& coordSysInterface,
                                                  bool& indirect);
    // Opens the file read-only (22013 when it cannot be), runs Initialize on it and then loads
    // the whole image; the loader opens the file by its name.
    virtual ReturnStatusPoolPtr InitializeFromFile(const std::wstring& path,
                                                   GeoCoordSysInterface& coordSysInterface,
                                                   std::uint32_t formatOverride, bool& indirect);
    virtual ReturnStatusPoolPtr InitializeFromFileDefault(const std::wstring& path,
                                                          GeoCoordSysInterface& coordSysInterface,
                                                          bool& indirect);
    // Attaches a loader for the format (a tiled loader for a tiled image) and hands it the
    // file name when the image was opened by name, else the stream. Nothing when one is
    // attached already.
    virtual ReturnStatusPoolPtr AttachPixelLoader(QuorIO::QuorIOBase& stream);
    // Attaches the loader of an indirect image's pixel file, opened here (22013).
    virtual ReturnStatusPoolPtr OpenPixelStream(const std::wstring& path);
    // The same, the loader opening the file by its name.
    virtual ReturnStatusPoolPtr OpenPixelFileByName(const std::wstring& path);
    // Copies the facts, the shared loader, the coordinate system, the legacy header block and
    // the thumbnail's pixels; not the tile folder, the trailers or the image-data pointer.
    virtual Image* Assign(const Image& other);
    // (0, 0) in the base.
    virtual Location PixelToGround(const XYPair<double>& pixel);
    // Clears notVisible, then GroundToPixel.
    virtual XYPair<double> GroundToPixelChecked(const Location& point, bool& notVisible);
    // (0, 0) in the base.
    virtual XYPair<double> GroundToPixel(const Location& point);

    // Writes the image to a writable stream: the pixels (encoded in the image's format at its
    // quality) unless the image is indirect, then the trailer chain and the file cap, and ends
    // the stream there. Pixels only writes the encoded pixels alone. Failures: 22009 without a
    // loader, the loader's own failure, 22006 around an encoder, trailer or truncation failure.
    virtual ReturnStatusPoolPtr Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly);
    // Save with both flags false.
    ReturnStatusPoolPtr SaveDefault(QuorIO::QuorIOBase& stream);
    // Brings the image-facts and thumbnail trailers up to date from the image (adding them when
    // missing; a thumbnail is made when neither the image nor the trailer has one). The flag
    // changes nothing. A failure leaves trailers that must not be written.
    virtual ReturnStatusPoolPtr PrepareTrailersForSave(bool forSave);
    // A thumbnail of at most 128 x 100 pixels made from the loader's pixels: 22009 without a
    // loader, 22018 around a load or shrink failure.
    ReturnStatusPoolPtr MakeThumbnail();
    // The image's thumbnail, copied into the thumbnail trailer; 22009 without a loader.
    ReturnStatusPoolPtr SetThumbnail(const std::shared_ptr<QVTTypes::Thumbnail>& value);

    // The loader's operations; 22009 without a loader, 22019 around the loader's failure.
    ReturnStatusPoolPtr LoadWhole();
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region, const ImageResolution& resolution);
    ReturnStatusPoolPtr GetLoadedBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                        XYPair<int>& offset, ImageResolution& resolution);

    // The loader's size when it knows one, else the image data's, else (0, 0).
    XYPair<unsigned> GetSize();
    // The same sources, halved.
    XYPair<unsigned> GetHalfSize();
    // The loader's width or height whenever there is a loader, else the image data's.
    unsigned GetWidth();
    unsigned GetHeight();

    // Null restores CreateTiledImageLoader.
    void SetTiledLoaderCreator(TiledLoaderCreator creator);
    void SetCreatedTime(std::int32_t value) { createdTime = value; }
    void SetModifiedTime(std::int32_t value) { modifiedTime = value; }
    // Takes the thumbnail, the coordinate system and the facts out of the loaded trailers.
    ReturnStatusPoolPtr ProcessLoadedTrailers(GeoCoordSysInterface& coordSysInterface);

    QuorvantelInternalUseOnlyTypes::ImageData* GetImageData() const { return imageData; }
    const GeoCoordSys& GetCoordSys() const { return coordSys; }
    std::int32_t GetCreatedTime() const { return createdTime; }
    std::int32_t GetModifiedTime() const { return modifiedTime; }
    TrailerQuorvantelInternalOnly::TrailerCollection& GetTrailers() { return trailers; }
    const TrailerQuorvantelInternalOnly::TrailerCollection& GetTrailers() const { return trailers; }
    // The pixel loader (a TiledImageLoader for a tiled image); empty before one is attached.
    const std::shared_ptr<ImageLoader>& GetLoader() const { return loader; }
    const std::shared_ptr<QVTTypes::Thumbnail>& GetThumbnail() const { return thumbnail; }
    std::uint32_t GetFormat() const { return format; }
    void SetFormat(std::uint32_t value) { format = value; }
    const std::wstring& GetFileName() const { return fileName; }
    bool IsOpenedByName() const { return openedByName; }
    bool GetTrailersOnly() const { return trailersOnly; }
    // Set before Initialize: read the trailers and attach no pixels.
    void SetTrailersOnly(bool value) { trailersOnly = value; }
    bool IsIndirectFound() const { return indirectFound; }
    ImageKind GetKind() const { return kind; }
    bool HasWorldFile() const { return worldFile; }
    int GetWorldFileKind() const { return worldFileKind; }
    int GetQuality() const { return quality; }
    std::uint32_t GetLegacyHeaderLength() const { return legacyHeaderLength; }
    const std::shared_ptr<std::uint8_t[]>& GetLegacyHeaderBlock() const {
        return legacyHeaderBlock;
    }
    TiledLoaderCreator GetTiledLoaderCreator() const { return tiledLoaderCreator; }

protected:
    // Set up by the constructor of an image class: its own model as the image data, its kind,
    // and a copy of the coordinate system (a failure is dropped).
    void AdoptModel(QuorvantelInternalUseOnlyTypes::ImageData& model, ImageKind imageKind,
                    const GeoCoordSys& system) {
        imageData = &model;
        kind = imageKind;
        // A failed copy leaves no functions; the measures say so.
        (void)coordSys.CopyCoordSystem(system);
    }
    // What Save writes, from the stream's position: the pixels, then the chain and the cap.
    ReturnStatusPoolPtr WriteSave(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly);
    // The Save of the oblique and ortho images: the trailers brought up to date, then Save.
    ReturnStatusPoolPtr SaveWithTrailers(QuorIO::QuorIOBase& stream, bool indirect,
                                         bool pixelsOnly);
    // The Assign of an image class that owns its model: from another image of the same class,
    // the model and then the image part (nothing on self-assignment); the other image seen as
    // this class, or null, copying nothing, for an image of another class.
    template <class Derived, class Model>
    static Derived* AssignWithinClass(Derived& self, const Image& other, Model Derived::*model) {
        const auto* same = dynamic_cast<const Derived*>(&other);
        if (same == nullptr)
            return nullptr;
        if (same != &self) {
            (self.*model).Assign(same->*model);
            self.Image::Assign(other);
        }
        return const_cast<Derived*>(same);
    }

    ReturnStatusPoolPtr InitializeSteps(QuorIO::QuorIOBase& stream,
                                        GeoCoordSysInterface& coordSysInterface,
                                        std::uint32_t formatOverride, bool& indirect,
                                        const wchar_t*& step, ReturnStatusPoolPtr& held);
    // The last bytes of the stream, read once for the legacy footer (its last 16 bytes), the
    // cap and the chain.
    ReturnStatusPoolPtr ReadLegacyFooter(QuorIO::QuorIOBase& stream,
                                         TrailerQuorvantelInternalOnly::StreamTail& tail,
                                         std::uint8_t (&footer)[OldTrailerFooterLength]);
    ReturnStatusPoolPtr ProcessOldTrailer(QuorIO::QuorIOBase& stream,
                                          std::uint8_t (&footer)[OldTrailerFooterLength],
                                          std::uint32_t formatOverride);
    void TakeFacts(TrailerQuorvantelInternalOnly::ImageTrailer& facts);
    ReturnStatusPoolPtr MakeLoader(ImageTypes loaderType);
    ReturnStatusPoolPtr HandPixelsToLoader(QuorIO::QuorIOBase& stream);

    // The file InitializeFromFile has opened, while Initialize reads it: its tail is read by
    // the size its open saw, and it is closed unread afterwards (the loader opens the file by
    // its name), so it is not moved back to its start.
    const QuorIO::QuorFile* openedFile = nullptr;
    std::wstring fileName;
    std::wstring tileFolder;
    bool openedByName = false;
    std::shared_ptr<ImageLoader> loader;
    std::shared_ptr<std::uint8_t[]> legacyHeaderBlock;
    std::shared_ptr<QVTTypes::Thumbnail> thumbnail;
    std::int32_t createdTime = 0;
    std::int32_t modifiedTime = 0;
    std::uint32_t format = ImageFormatNotSet;
    std::uint32_t legacyHeaderLength = 0;
    bool worldFile = false;
    int quality = DefaultQuality;
    bool indirectFound = false;
    bool trailersOnly = false;
    GeoCoordSys coordSys;
    TiledLoaderCreator tiledLoaderCreator = &CreateTiledImageLoader;
    ImageKind kind = ImageKindPlain;
    TrailerQuorvantelInternalOnly::TrailerCollection trailers;
    QuorvantelInternalUseOnlyTypes::ImageData* imageData = nullptr;
    int worldFileKind = 0;
};

} // namespace QVTImaging
