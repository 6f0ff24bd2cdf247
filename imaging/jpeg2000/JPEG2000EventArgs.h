// The completion arguments of the JPEG 2000 module's request jobs: the outcome with the DIB of
// the DIB requests (types 1, 3 and 5), or with the bitmap handle of the bitmap requests
// (types 2, 4 and 6).
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/pool/EventArgs.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTJPEG2000 {

class JPEG2000TwoPartEventArgs : public QVTDelegation::EventArgs {
public:
    // Takes the status over; the caller's handle is left empty. The header is empty for the
    // refine and current-rendering requests.
    JPEG2000TwoPartEventArgs(ReturnStatusPoolPtr& status, std::shared_ptr<BITMAPINFO> header,
                             QVTImaging::PixelBuffer bits);
    ~JPEG2000TwoPartEventArgs() override;

    // Moves the outcome out: the first caller gets it, later callers an empty (successful)
    // handle.
    ReturnStatusPoolPtr GetStatus();
    const std::shared_ptr<BITMAPINFO>& Header() const { return header; }
    const QVTImaging::PixelBuffer& Bits() const { return bits; }

private:
    ReturnStatusPoolPtr status;
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
};

class JPEG2000EventArgs : public QVTDelegation::EventArgs {
public:
    // Takes the status over; the caller's handle is left empty.
    JPEG2000EventArgs(ReturnStatusPoolPtr& status, HBITMAP bitmap);
    ~JPEG2000EventArgs() override;

    ReturnStatusPoolPtr GetStatus();
    // Owned by the image: valid until the image renders anew or closes.
    HBITMAP Bitmap() const { return bitmap; }

private:
    ReturnStatusPoolPtr status;
    HBITMAP bitmap;
};

} // namespace QVTJPEG2000
