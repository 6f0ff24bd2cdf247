// The completion handler records of the format modules (BMPHandlerArgs, JPEGHandlerArgs,
// TIFFHandlerArgs): a handler function and the loader it acts on. Two records are equal when
// both the function and the loader are.
#pragma once

#include "imaging/pool/DelegateWithHandlerArgs.h"
#include "imaging/pool/EventArgs.h"
#include "imaging/pool/HandlerArgs.h"

namespace QVTImaging {

class ImageLoader;

// Module only gives each module its own record type.
template <class Module>
class FormatHandlerArgs
    : public QVTDelegation::TargetHandlerArgs<FormatHandlerArgs<Module>, ImageLoader> {
public:
    using Base = QVTDelegation::TargetHandlerArgs<FormatHandlerArgs<Module>, ImageLoader>;
    using typename Base::Handler;

    FormatHandlerArgs() = default;
    FormatHandlerArgs(Handler function, ImageLoader* target) : Base(function, target) {}
};

// The list of a module's completion handlers.
template <class Module>
using FormatHandlers =
    QVTDelegation::DelegateWithHandlerArgs<typename FormatHandlerArgs<Module>::Handler,
                                           FormatHandlerArgs<Module>, QVTDelegation::EventArgs>;

} // namespace QVTImaging
