/*
 * Sets up the library's module object and its start-up. The constructor installs the control's
 * resources. InitInstance runs only after the base module starts: it registers the trailer kinds,
 * the image loaders and the geometry types, then selects the standard geographic system. A failed
 * base start-up is handed back unchanged, with none of these steps run. TheLumivane30App gives out
 * the one static instance.
 */
#include "control/module/Lumivane30App.h"

#include "control/resources/Resources.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/shapes/GeoObjectFactory.h"
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/MetaDataTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"

namespace {

// The parameters of the standard geographic system.
constexpr int StandardSystemParameters[4] = {1000000, 100000, 10400, 816};

// Static, so its constructor, and with it the resource installation, runs during static
// initialisation, before any call to InitInstance on it.
CLumivane30App theApp;

void RegisterTrailerKinds() {
    using namespace TrailerQuorvantelInternalOnly;
    RegisterElevationTrailer();
    RegisterGroundPlaneTrailer();
    RegisterImageTrailer();
    RegisterMetaDataTrailer();
    RegisterOrthoTrailer();
    RegisterQuorvTrailer();
    RegisterThumbnailTrailer();
    RegisterNullTrailer();
}

void RegisterImageLoaders() {
    QVTImaging::RegisterBMPImageLoader();
    QVTImaging::RegisterJPEGImageLoader();
    QVTImaging::RegisterJPEG2000ImageLoader();
    QVTImaging::RegisterTIFFImageLoader();
}

// A failure, of the code's query or of its selection, leaves the global system as it was
// (a failed selection keeps the system selected before); at start-up there is no one to tell.
void SelectStandardCoordSystem() {
    int code = 0;
    const auto& p = StandardSystemParameters;
    // A failed lookup returns before the selection, so the initial 0 in code is never passed on.
    ReturnStatusPoolPtr found = GetCoordSysCode(p[0], p[1], p[2], p[3], code);
    if (!found.IsSuccess())
        return;
    (void)GlobalCoordSys().SelectCoordSystem(code);
}

} // namespace

CLumivane30App::CLumivane30App() : COleControlModule(L"Lumivane30") {
    ControlResources::InstallResources();
}

BOOL CLumivane30App::InitInstance() {
    const BOOL started = COleControlModule::InitInstance();
    if (!started)
        return started;
    RegisterTrailerKinds();
    RegisterImageLoaders();
    RegisterGeoObjectTypes();
    SelectStandardCoordSystem();
    // The selection's outcome plays no part in the result: start-up succeeds whenever the base
    // did.
    return started;
}

int CLumivane30App::ExitInstance() {
    return COleControlModule::ExitInstance();
}

CLumivane30App& TheLumivane30App() {
    return theApp;
}
