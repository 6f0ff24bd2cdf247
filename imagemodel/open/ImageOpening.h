// Turning a name into an opened image: a local file, an image downloaded over HTTP, and the
// sibling pixel file of an indirect image. The class is chosen by the extension, without
// regard to case: "KVQ" an oblique image, "KVO" an ortho image.
#pragma once

#include "foundation/geodesy/GeoCoordSysInterface.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/image/Image.h"

#include <memory>
#include <string>

namespace QVTImaging {

// Opens a local image file. The image is handed out as soon as it is made and kept also when
// a later step fails. A tiled image gets its loader from the creator when one is given, an
// indirect image its sibling pixel file. Failures: 22003 (a path shorter than 4 characters or
// another extension), 22005 around a coordinate-system or Initialize failure, 22001 (no
// memory for the image), 22022 (the pixels of an indirect image not found or not opened).
ReturnStatusPoolPtr OpenImageFile(const std::wstring& path, GeoCoordSysInterface& coordSysInterface,
                                  bool trailersOnly, std::shared_ptr<Image>& image,
                                  TiledLoaderCreator creator);

// Downloads an "http:" image whole into memory and opens it from there; a tiled image reads
// its tiles over the network. False with the status untouched when the URL is not "http:" or
// the extension's first three characters are neither "KVQ" nor "KVO". False with 22005 around
// the reason when the download fails (refused, any status outside 2xx, a cut body, a body over
// the size cap, nothing received for the idle time-out, an answer the memory stream cannot
// hold: the client's error code with its description, or the stream's failure); false with the
// failure in the status when the coordinate system, Initialize or the indirect pixels fail, and
// with 22001 when there is no memory for the image.
bool LoadImageFromUrl(const std::wstring& url, GeoCoordSysInterface& coordSysInterface,
                      bool trailersOnly, std::shared_ptr<Image>& image,
                      ReturnStatusPoolPtr& status);

// Finds and opens the sibling pixel file of an indirect image: by its format when known, else
// the first of "JPG", "TIF", "BMP", "JP2" that exists. 22003 without an image, 22022 when no
// sibling exists, 22005 around a failure to open it. Nothing when a loader is attached.
ReturnStatusPoolPtr ProbeIndirectImage(const std::shared_ptr<Image>& image);

} // namespace QVTImaging
