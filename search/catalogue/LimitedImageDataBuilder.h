// The light image data of a catalogue record: a temporary georeferencing model made from the
// record's fields, with the searched location projected through it.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/hits/LimitedImageData.h"
#include "search/catalogue/ImageCatalogRecord.h"

namespace QuorvantelInternalUseOnlyTypes {
class QuorvImageData;
class OrthoImageData;
} // namespace QuorvantelInternalUseOnlyTypes

// The camera model of an oblique record ("KVQ" image names).
void FillObliqueModel(const ImageCatalogRecord& record,
                      QuorvantelInternalUseOnlyTypes::QuorvImageData& model);

// The georeference of an ortho record ("KVO" image names).
void FillOrthoModel(const ImageCatalogRecord& record,
                    QuorvantelInternalUseOnlyTypes::OrthoImageData& model);

// Fills out from the record's model at the location (given in system): an image name ending in
// "KVQ" makes an oblique camera model, "KVO" an ortho georeference (case ignored); anything
// else answers 22003. A failed projection answers 22005 around it. out changes only on success.
ReturnStatusPoolPtr BuildLimitedImageData(const ImageCatalogRecord& record,
                                          const Location& location, const GeoCoordSys& system,
                                          QVTImaging::LimitedImageData& out);
