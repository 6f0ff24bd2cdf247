// The completion handler record of the JPEG 2000 module: a handler function and the loader it
// acts on. Two records are equal when both the function and the loader are.
#pragma once

#include "imaging/pool/DelegateWithHandlerArgs.h"
#include "imaging/pool/EventArgs.h"
#include "imaging/pool/HandlerArgs.h"

namespace QVTImaging {
class ImageLoader;
}

namespace QVTJPEG2000 {

class JPEG2000HandlerArgs
    : public QVTDelegation::TargetHandlerArgs<JPEG2000HandlerArgs, QVTImaging::ImageLoader> {
public:
    using Base = QVTDelegation::TargetHandlerArgs<JPEG2000HandlerArgs, QVTImaging::ImageLoader>;
    using typename Base::Handler;

    JPEG2000HandlerArgs() = default;
    JPEG2000HandlerArgs(Handler function, QVTImaging::ImageLoader* target)
        : Base(function, target) {}
};

// The list of completion handlers of a reader and of each of its jobs.
using JPEG2000Handlers =
    QVTDelegation::DelegateWithHandlerArgs<JPEG2000HandlerArgs::Handler, JPEG2000HandlerArgs,
                                           QVTDelegation::EventArgs>;

} // namespace QVTJPEG2000
