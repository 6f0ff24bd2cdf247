// The completion arguments of a format module's load job (BMPEventArgs, JPEGEventArgs,
// TIFFEventArgs): the job's outcome and the decoded header and pixels, shared with the job.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/pool/EventArgs.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTImaging {

// A copy of a whole result chain (code, message, arguments and every inner record).
ReturnStatusPoolPtr CopyStatus(const ReturnStatusPoolPtr& status);

// Module only gives each module its own type, so a handler can tell whose arguments it got.
template <class Module> class FormatEventArgs : public QVTDelegation::EventArgs {
public:
    // Takes the status over; the caller's handle is left empty.
    FormatEventArgs(std::shared_ptr<BITMAPINFO> header, PixelBuffer bits,
                    ReturnStatusPoolPtr& status)
        : status(std::move(status)), header(std::move(header)), bits(std::move(bits)) {}

    // A copy of the outcome; every handler that asks gets the whole chain.
    ReturnStatusPoolPtr GetStatus() const { return CopyStatus(status); }
    const std::shared_ptr<BITMAPINFO>& Header() const { return header; }
    const PixelBuffer& Bits() const { return bits; }

private:
    ReturnStatusPoolPtr status;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

} // namespace QVTImaging
