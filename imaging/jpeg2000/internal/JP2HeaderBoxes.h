// A look at the boxes of a JP2 file's header for what changes decoded samples beyond the
// code-stream: a palette ("pclr") maps one component to several, channel definitions ("cdef")
// reorder them.
#pragma once

#include "imaging/jpeg2000/CompressedSource.h"

namespace QVTJPEG2000Internal {

// False only when the header box ("jp2h") was found and read whole and holds neither a palette
// nor channel definitions; true when it holds one or cannot be read. The source's position
// is left anywhere.
bool MayTransformChannels(CompressedSource& source);

} // namespace QVTJPEG2000Internal
