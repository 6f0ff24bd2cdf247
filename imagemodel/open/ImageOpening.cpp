#include "imagemodel/open/ImageOpening.h"

#include "imaging/core/ImagingMessages.h"

namespace QVTImaging {

ReturnStatusPoolPtr OpenImageFile(const std::wstring&, GeoCoordSysInterface&, bool,
                                  std::shared_ptr<Image>&, TiledLoaderCreator) {
    return Failure(InvalidParameter);
}

bool LoadImageFromUrl(const std::wstring&, GeoCoordSysInterface&, bool, std::shared_ptr<Image>&,
                      ReturnStatusPoolPtr&) {
    return false;
}

ReturnStatusPoolPtr ProbeIndirectImage(const std::shared_ptr<Image>&) {
    return Failure(InvalidParameter);
}

} // namespace QVTImaging
